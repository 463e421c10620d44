// The process runner, the archives and the BIOS batch files, with stand-ins for the external
// programs that record how they were started.
#include "settings/archive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/process_runner.h"
#include "settings/tests/fake_engine.h"
#include "settings/tests/test_files.h"
#include "settings/tool_backups.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using settings_test::put;
using settings_test::slurp;

// Uses lstat, so a symbolic link counts as itself, whether or not its target is there.
bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// An empty line stays as an empty element, which lets a recorded empty argument be seen, and the
// final newline adds none: "a\n\n" gives "a" and "".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A program folder with a working folder and stand-ins that write each argument on a line of
// "<name>.args" and their working folder to "<name>.pwd", then run body.
class ProgramFolder {
 public:
  // The blank, the semicolon and the $(x) in the folder name would split or expand if any path
  // went through a shell unquoted, so every test that uses the folder checks this as well.
  ProgramFolder() : dir_(root_.file("Program Files; $(x)")) {
    // Creates the program folder too, as the parent of temp, which the archive programs run in.
    platform::files::make_dirs(dir_ + "/temp", 0755);
  }
  const std::string& dir() const { return dir_; }
  std::string temp(const std::string& name = {}) const {
    return name.empty() ? dir_ + "/temp" : dir_ + "/temp/" + name;
  }
  void program(const std::string& name, const std::string& body) const {
    const std::string path = dir_ + "/" + name;
    // Each run overwrites the records, so after an unpack that starts the program twice only the
    // second start is seen. They lie outside the program folder, where packing cannot pick them
    // up.
    put(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record(name) +
                  ".args\"\npwd > \"" + record(name) + ".pwd\"\n" + body + "\n");
    chmod(path.c_str(), 0755);
  }
  std::string record(const std::string& name) const { return root_.file(name); }
  std::vector<std::string> args(const std::string& name) const {
    return lines_of(slurp(record(name) + ".args"));
  }
  std::string pwd(const std::string& name) const {
    std::string text = slurp(record(name) + ".pwd");
    return text.substr(0, text.find('\n'));
  }
  std::string root(const std::string& name) const { return root_.file(name); }

 private:
  testing_support::TempSysroot root_;
  std::string dir_;
};

TEST(ProcessRunner, ResultsAndArguments) {
  settings_test::FakeEngine engine;
  ProgramFolder folder;
  folder.program("tool", "exit 3");
  const std::string tool = folder.dir() + "/tool";

  // An array rather than a literal, because execute_process() takes a modifiable line. It splits
  // into five words, the last one empty, and $(id) must arrive as plain text.
  char line[] = " plain \"with blank\" ;touch_x $(id) \"\"";
  EXPECT_EQ(execute_process(tool.c_str(), line, folder.temp().c_str()), 3);
  EXPECT_THAT(folder.args("tool"), ElementsAre("plain", "with blank", ";touch_x", "$(id)", ""));
  EXPECT_EQ(folder.pwd("tool"), folder.temp());
  // The log joins the words with blanks and without quotes; the empty fifth word leaves the blank
  // at the end.
  EXPECT_TRUE(engine.logged("Execute Process : " + tool + " plain with blank ;touch_x $(id) "));

  // Without a program the first word names it.
  std::string own = "\"" + tool + "\" first";
  EXPECT_EQ(execute_process(nullptr, own.data(), folder.dir().c_str()), 3);
  EXPECT_THAT(folder.args("tool"), ElementsAre("first"));

  char none[] = "";
  const std::string missing = folder.dir() + "/missing.exe";
  // -2 means that the process could not be started, be it for a missing program or, below, a
  // missing working folder.
  EXPECT_EQ(execute_process(missing.c_str(), none, folder.dir().c_str()), -2);
  EXPECT_THAT(engine.log_text(), HasSubstr("Failed to Create Process("));
  EXPECT_EQ(execute_process(tool.c_str(), none, (folder.dir() + "/no such folder").c_str()), -2);

  // The script kills itself, so there is no exit status to pass on and the runner reports -3.
  folder.program("killed", "kill -9 $$");
  EXPECT_EQ(settings::run_process(folder.dir() + "/killed", {}, {}), -3);
}

TEST(Archive, PackRunsTheZipProgramWithTheMarkerAndEveryFile) {
  settings_test::FakeEngine engine;
  ProgramFolder folder;
  folder.program("Zumbozip.exe", "exit 0");
  put(folder.dir() + "/version", "V1.2\n");

  // A shell that saw this name would run the touch and leave a file called pwned in the working
  // folder, which is looked for below.
  const std::string archive = folder.root("out dir/a \"b\"; $(touch pwned).zip");
  EXPECT_EQ(execute_zip(folder.dir().c_str(), archive.c_str(), 0), 0);
  EXPECT_THAT(folder.args("Zumbozip.exe"), ElementsAre("-o", archive, "_bmc_config_zip"));
  EXPECT_EQ(folder.pwd("Zumbozip.exe"), folder.temp());
  EXPECT_FALSE(exists(folder.temp("pwned")));
  // Modules not probed: neither is active.
  EXPECT_EQ(slurp(folder.temp("_bmc_config_zip")), "0\n0 0\nV1.2\n WIN");

  put(folder.temp("basic.json"), "{}");
  put(folder.temp("fru_uuid.dat"), "x");
  platform::files::make_dirs(folder.temp("sub"), 0755);
  // Without a version file the marker just lacks that line; the pack still succeeds and only logs
  // it.
  std::remove((folder.dir() + "/version").c_str());
  EXPECT_EQ(execute_zip(folder.dir().c_str(), archive.c_str(), 0), 0);
  std::vector<std::string> args = folder.args("Zumbozip.exe");
  // Two options, the marker and two files: the folder sub is left out, and the marker still lying
  // there from the first run is not listed twice. The size is asserted first because the sort
  // starts at the fourth argument.
  ASSERT_EQ(args.size(), 5u);
  // Folder listings come in no fixed order, so the file names are sorted while the first three
  // arguments keep their checked places.
  std::sort(args.begin() + 3, args.end());
  EXPECT_THAT(args, ElementsAre("-o", archive, "_bmc_config_zip", "basic.json", "fru_uuid.dat"));
  EXPECT_EQ(slurp(folder.temp("_bmc_config_zip")), "0\n0 0\n WIN");
  EXPECT_THAT(engine.log_text(), HasSubstr("Failed to open version file ("));

  folder.program("Zumbozip.exe", "exit 4");
  EXPECT_EQ(execute_zip(folder.dir().c_str(), archive.c_str(), 0), 4);
  EXPECT_TRUE(engine.logged("Failed to execute zip command"));
}

// Files named like options reach the archive programs as names: a stand-in that reads options
// as such (getopts) packs them and takes an archive named like an option, too.
TEST(Archive, NamesThatLookLikeOptionsAreNeverOptions) {
  settings_test::FakeEngine engine;
  ProgramFolder folder;
  // The exit status tells what went wrong: 7 for an unknown option, 8 for a name that still starts
  // with a dash, 9 for a name that does not exist, 6 for no archive. Option parsing stops at the
  // first plain name, so the names after the marker need the check of their own.
  const char* const kGetopts = R"(
OPTIND=1
while getopts xo: flag; do
  case "$flag" in o) archive="$OPTARG" ;; x) ;; *) exit 7 ;; esac
done
shift $((OPTIND - 1))
for name in "$@"; do
  case "$name" in -*) exit 8 ;; esac
  [ -e "$name" ] || [ "$name" = _bmc_config_zip ] || exit 9
done
[ -n "$archive" ] || exit 6
exit 0)";
  folder.program("Zumbozip.exe", kGetopts);
  // Leaves the marker behind before parsing, since unpacking goes on only when the marker turns
  // up.
  folder.program("Zumbounz.exe", "printf m > _bmc_config_zip;" + std::string(kGetopts));
  for (const char* name : {"-x", "-rf", "--", "plain.json"}) put(folder.temp(name), "x");

  EXPECT_EQ(execute_zip(folder.dir().c_str(), "-n.zip", 0), 0);
  std::vector<std::string> args = folder.args("Zumbozip.exe");
  ASSERT_EQ(args.size(), 7u);
  std::sort(args.begin() + 3, args.end());
  // Only names that start with a dash get the ./ in front; plain.json is passed as it is.
  EXPECT_THAT(args, ElementsAre("-o", "./-n.zip", "_bmc_config_zip", "./--", "./-rf", "./-x",
                                "plain.json"));
  EXPECT_EQ(execute_zip(folder.dir().c_str(), "-n.zip", 1), 0);
  EXPECT_THAT(folder.args("Zumbounz.exe"), ElementsAre("-x", "-o", "./-n.zip"));
}

TEST(Archive, PackingMoreFilesThanAnArchiveTakesFailsWithoutRunningTheProgram) {
  settings_test::FakeEngine engine;
  ProgramFolder folder;
  folder.program("Zumbozip.exe", "exit 0");
  // One more than the limit of 16.
  for (int i = 0; i < 17; ++i) put(folder.temp("f" + std::to_string(i)), "x");
  EXPECT_EQ(execute_zip(folder.dir().c_str(), "a.zip", 0), -1);
  EXPECT_FALSE(exists(folder.record("Zumbozip.exe") + ".args"));
  EXPECT_THAT(engine.log_text(), HasSubstr("Search File is over limit(16) : "));

  std::remove(folder.temp("f0").c_str());
  EXPECT_EQ(execute_zip(folder.dir().c_str(), "a.zip", 0), 0);
  // Exactly 16 files are accepted. The marker is passed in addition and does not count towards the
  // limit.
  EXPECT_EQ(folder.args("Zumbozip.exe").size(), 3u + 16u);
}

TEST(Archive, MarkerNamesTheActiveModules) {
  settings_test::FakeEngine engine;
  ProgramFolder folder;
  ASSERT_EQ(settings::make_bmc_config_zip(folder.dir().c_str()), 0);
  EXPECT_EQ(slurp(folder.temp("_bmc_config_zip")), "0\n0 0\n WIN");
  std::remove(folder.temp("_bmc_config_zip").c_str());
  // std::remove deletes only an empty folder, so the marker had to go first. Without temp the
  // marker cannot be opened, and the call fails.
  ASSERT_EQ(std::remove(folder.temp().c_str()), 0);
  EXPECT_EQ(settings::make_bmc_config_zip(folder.dir().c_str()), -1);
  EXPECT_THAT(engine.log_text(), HasSubstr("Failed to open _bmc_config_zip file ("));
}

// The unzip stand-in extracts the marker when the archive says "marker", and every file when
// it is asked for everything.
constexpr const char* kUnzip = R"(
archive="$3"
if [ "$#" = 4 ]; then
  grep -q marker "$archive" && printf 'm' > _bmc_config_zip
else
  printf 'all' > extracted.txt
fi
exit 0)";

TEST(Archive, UnpackAcceptsOnlyAnArchiveThatCarriesItsOwnMarker) {
  settings_test::FakeEngine engine;
  ProgramFolder folder;
  folder.program("Zumbounz.exe", kUnzip);
  const std::string good = folder.root("good; $(x).zip");
  const std::string foreign = folder.root("foreign.zip");
  put(good, "marker");
  put(foreign, "other");

  EXPECT_EQ(execute_zip(folder.dir().c_str(), good.c_str(), 1), 0);
  EXPECT_THAT(folder.args("Zumbounz.exe"), ElementsAre("-x", "-o", good));
  EXPECT_EQ(slurp(folder.temp("extracted.txt")), "all");
  EXPECT_EQ(folder.pwd("Zumbounz.exe"), folder.temp());

  // The marker left by the good archive does not make the foreign one acceptable.
  std::remove(folder.temp("extracted.txt").c_str());
  // Fetching the marker succeeded but produced no file, hence 15. The four arguments checked next
  // show that the full extraction never started.
  EXPECT_EQ(execute_zip(folder.dir().c_str(), foreign.c_str(), 1), 15);
  EXPECT_THAT(folder.args("Zumbounz.exe"), ElementsAre("-x", "-o", foreign, "_bmc_config_zip"));
  EXPECT_FALSE(exists(folder.temp("extracted.txt")));
  EXPECT_TRUE(engine.logged("_bmc_config_zip is none : " + folder.temp("_bmc_config_zip")));

  // Fails already while fetching the marker, and the status of the program is handed on.
  folder.program("Zumbounz.exe", "exit 9");
  EXPECT_EQ(execute_zip(folder.dir().c_str(), good.c_str(), 1), 9);
  EXPECT_TRUE(engine.logged("Failed to unzip _bmc_config_zip"));
  // Fetches the marker but fails the full extraction, which reaches the second error message.
  folder.program("Zumbounz.exe",
                 "[ \"$#\" = 4 ] && { printf m > _bmc_config_zip; exit 0; }; exit 5");
  EXPECT_EQ(execute_zip(folder.dir().c_str(), good.c_str(), 1), 5);
  EXPECT_TRUE(engine.logged("Failed to execute unzip command"));

  // An operation that is neither 0 (pack) nor 1 (unpack) returns 0.
  EXPECT_EQ(execute_zip(folder.dir().c_str(), good.c_str(), 2), 0);
  EXPECT_EQ(execute_zip((folder.dir() + "/elsewhere").c_str(), good.c_str(), 1), -2);
}

TEST(Archive, ClearingDeletesFilesAndKeepsFolders) {
  settings_test::FakeEngine engine;
  ProgramFolder folder;
  put(folder.temp("a.json"), "{}");
  put(folder.temp("_bmc_config_zip"), "m");
  platform::files::make_dirs(folder.temp("kept"), 0755);
  put(folder.temp("kept/inner"), "x");
  const std::string outside = folder.root("outside");
  put(outside, "keep");
  // Clearing has to delete the link and not follow it, so the file it points to must keep its
  // text.
  ASSERT_EQ(symlink(outside.c_str(), folder.temp("link").c_str()), 0);

  EXPECT_EQ(clearBackupFiles(folder.temp().c_str()), 0);
  EXPECT_FALSE(exists(folder.temp("a.json")));
  EXPECT_FALSE(exists(folder.temp("_bmc_config_zip")));
  EXPECT_FALSE(exists(folder.temp("link")));
  EXPECT_EQ(slurp(outside), "keep");
  EXPECT_EQ(slurp(folder.temp("kept/inner")), "x");
  EXPECT_TRUE(engine.logged("Delete File : " + folder.temp("a.json")));
  // A folder that does not exist counts as already cleared.
  EXPECT_EQ(clearBackupFiles(folder.root("no such folder").c_str()), 0);
}

TEST(BiosNvram, BatchFilesRunWithTheFolderAsOneArgument) {
  settings_test::FakeEngine engine;
  ProgramFolder folder;
  folder.program("backup_bios.bat", "printf img > \"$1/biosnvram.bin\"");
  folder.program("restore_bios.bat", "exit 0");
  const std::string out = folder.root("nv ram; $(touch pwned)") + "/";
  platform::files::make_dirs(out, 0755);

  EXPECT_EQ(execute_bios_backup(folder.dir().c_str(), out.c_str()), 0);
  EXPECT_THAT(folder.args("backup_bios.bat"), ElementsAre(out));
  // The batch files run in the program folder itself, not in temp like the archive programs, so a
  // stray pwned file would appear there.
  EXPECT_EQ(folder.pwd("backup_bios.bat"), folder.dir());
  EXPECT_EQ(slurp(out + "biosnvram.bin"), "img");
  EXPECT_FALSE(exists(folder.dir() + "/pwned"));

  EXPECT_EQ(execute_bios_restore(folder.dir().c_str(), out.c_str()), 0);
  EXPECT_THAT(folder.args("restore_bios.bat"), ElementsAre(out));

  // Without its trailing separator the image is looked for beside the folder.
  const std::string bare = out.substr(0, out.size() - 1);
  // The script adds its own slash and still succeeds; the failure comes from the check afterwards,
  // which appends biosnvram.bin directly to the folder name.
  EXPECT_EQ(execute_bios_backup(folder.dir().c_str(), bare.c_str()), -1);
  EXPECT_TRUE(engine.logged("Failed to open(" + bare + "biosnvram.bin)"));

  folder.program("backup_bios.bat", "exit 3");
  folder.program("restore_bios.bat", "exit 3");
  // The image from the first backup still exists, so only the exit status can report this failure.
  EXPECT_EQ(execute_bios_backup(folder.dir().c_str(), out.c_str()), 3);
  EXPECT_EQ(execute_bios_restore(folder.dir().c_str(), out.c_str()), 3);
  EXPECT_TRUE(engine.logged("Failed to execute dbg command"));
}

TEST(ProcessRunner, CommandLineWords) {
  // Blanks and tabs separate words, and quotes group text without ending a word, so a"b c"d is the
  // single word ab cd. An empty pair of quotes is an empty word, and an unclosed quote runs to the
  // end of the line.
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {" -o \"a b.zip\" x", {"-o", "a b.zip", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"x\t\"y", {"x", "y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(settings::split_command_line(c.line), c.words);
  }
}

}  // namespace
