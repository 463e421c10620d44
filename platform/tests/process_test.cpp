/*
 * Runs small shell scripts through process::run and checks what reached them and how their end is
 * reported. The fixture keeps the scripts in a folder whose name is full of shell syntax; each
 * script writes its working folder and arguments to a record file, which the test reads back after
 * the run. Text that a shell had expanded would show up as a changed record or as a stray marker
 * file.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/testing/temp_sysroot.h"

namespace process = platform::process;
namespace fs = std::filesystem;

namespace {

// A file that was never written reads as empty, so a program that did not run fails the
// comparison.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder whose name a shell would take apart.
    folder = root.file("dir with space; $(touch marker) 'q\"");
    ASSERT_TRUE(platform::files::make_dirs(folder, 0755));
    record = root.file("record");
  }

  // A program that writes its folder and then each argument on a line of its own.
  std::string write_recorder(const std::string& name, bool executable,
                             const std::string& tail = "") {
    const std::string path = folder + "/" + name;
    std::ofstream out(path);
    // The first redirection truncates the record and the later ones append, so each run starts it
    // afresh. The record's path sits in single quotes and must not contain one itself.
    out << "#!/bin/sh\n"
        << "pwd > '" << record << "'\n"
        << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record << "'; done\n"
        << tail;
    out.close();
    chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }

  std::string recorded() { return slurp(record); }

  testing_support::TempSysroot root;
  std::string folder;
  std::string record;
};

TEST_F(ProcessTest, ArgumentsReachTheProgramWholeAndNothingElseRuns) {
  const std::string program = write_recorder("rec $(touch marker).sh", true, "exit 3\n");
  // The empty argument must arrive as an argument too: it shows up as a blank line in the record.
  const std::vector<std::string> args = {
      "C:\\Program Files\\x; $(touch marker) `touch marker2` && touch marker3 | cat",
      "",
      "\"quoted\" 'single'",
  };
  const process::Result r =
      process::run(program, args, {.work_folder = root.path(), .hidden = true});
  ASSERT_EQ(r.status, process::Status::Ok) << r.error;
  EXPECT_EQ(r.exit_code, 3);
  std::string want = root.path() + "\n";
  for (const std::string& a : args) want += a + "\n";
  EXPECT_EQ(recorded(), want);
  // A relative touch lands in the current folder, so both the work folder and the program's folder
  // are searched.
  for (const char* marker : {"marker", "marker2", "marker3"}) {
    EXPECT_FALSE(fs::exists(root.file(marker))) << marker;
    EXPECT_FALSE(fs::exists(folder + "/" + marker)) << marker;
  }
}

TEST_F(ProcessTest, BatchFilesRunThroughTheShellWithSeparateArguments) {
  // Without the execute bit the script cannot be started directly; Ok here means an interpreter
  // was handed the file.
  const std::string batch = write_recorder("restore nvram.BAT", false);
  const process::Result r =
      process::run(batch, {"a b", "$(touch marker)"}, {.work_folder = folder});
  ASSERT_EQ(r.status, process::Status::Ok) << r.error;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(recorded(), folder + "\na b\n$(touch marker)\n");
  EXPECT_FALSE(fs::exists(folder + "/marker"));
}

TEST_F(ProcessTest, FailuresAreToldApart) {
  process::Result r = process::run(folder + "/missing", {});
  EXPECT_EQ(r.status, process::Status::StartFailed);
  EXPECT_EQ(r.error, ENOENT);

  // The program itself can run, so only the missing work folder can make this start fail.
  const std::string program = write_recorder("ok.sh", true);
  r = process::run(program, {}, {.work_folder = root.file("no such folder")});
  EXPECT_EQ(r.status, process::Status::StartFailed);

  // The script kills its own shell with SIGKILL, so it started but ended by a signal and has no
  // exit code to give.
  const std::string killed = write_recorder("killed.sh", true, "kill -9 $$\n");
  r = process::run(killed, {});
  EXPECT_EQ(r.status, process::Status::NoExitCode);
}

}  // namespace
