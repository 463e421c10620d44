// Backup and restore of the settings groups against a stand-in engine: outcome lists, file
// handling, the restore's check and the folder records.
#include "settings/backup_restore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/tests/fake_engine.h"
#include "settings/tests/test_files.h"

namespace {

using settings_test::FakeEngine;
using ::testing::HasSubstr;

using settings_test::put;
using settings_test::slurp;

// The default body makes document("ECOCONFIG") the text { "ECOCONFIG" : { "A" : 1 } }. The top key
// alone ties such a text to a group, so a test gets another group's document just by passing
// another key.
std::string document(const char* topKey, const char* body = "\"A\" : 1") {
  return std::string("{ \"") + topKey + "\" : { " + body + " } }";
}

// Transfers of this kind fail (-1 for a read, 1, busy, for a write).
int g_failingKind = -1;
// Puts a copy of the block in *text before it decides the result, so a failing read also hands out
// allocated memory. The kind is recorded either way, which lets a test see that a failed group was
// at least asked for.
int fail_one_get(uint8_t kind, char** text) {
  FakeEngine& e = FakeEngine::current();
  ++e.get_calls;
  e.kinds_read.push_back(kind);
  *text = strdup(e.blocks[kind].c_str());
  // A uint8_t never equals -1 once promoted to int, so -1 in g_failingKind means that no transfer
  // fails.
  return kind == g_failingKind ? -1 : 0;
}
// Records the kind before it refuses, so kinds_written lists attempts and not successes. The
// stored block changes only on success.
int fail_one_set(uint8_t kind, const char* text) {
  FakeEngine& e = FakeEngine::current();
  e.kinds_written.push_back(kind);
  if (kind == g_failingKind) return 1;
  e.blocks[kind] = text;
  return 0;
}

// Each test gets its own folder, clock and engine. The zeroed request leaves all seven skip flags
// at 0, which selects every group. The three lists start empty, and each outcome is added as a
// line end followed by the file name, hence the leading "\n" in the expected texts.
class BackupRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine member is constructed before SetUp runs, so these two assignments come after its
    // constructor and are the ones in force during the test body.
    settings::engine().getBmcBackupData = fail_one_get;
    settings::engine().setBmcBackupData = fail_one_set;
    for (const settings::BackupFile& file : settings::kBackupFileSet) {
      // Every group carries a password, so that a log line quoting any group's text would show up
      // as "s3cret".
      engine.blocks[file.kind] = document(file.topKey, "\"PASSWORD\" : \"s3cret\"");
    }
    std::strcpy(request.folder, root.file("backup").c_str());
    platform::files::make_dirs(request.folder, 0755);
  }
  std::string file(const std::string& name) const {
    return std::string(request.folder) + "/" + name;
  }

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  FakeEngine engine;
  BackupTargetBlock request{};
  char failed[512] = "";
  char invalid[512] = "";
  char done[512] = "";
};

// The kinds behind the files are useraccount 1, network 2, alert 3, operation 4, basic 0, eco 6
// and battery 8. Groups are handled in that order, not by number, and one group's failure does not
// stop those after it.
TEST_F(BackupRestoreTest, BackupWritesEachSelectedGroupAndListsItsOutcome) {
  // The read of alert returns -1, so it lands in the failed list and no alert.json is created.
  g_failingKind = 3;
  engine.blocks[8] = "";  // an empty group text
  // A skipped group appears in neither list and is not read at all: kind 6 is absent from
  // kinds_read below.
  request.skipEco = 1;
  const std::string outside = root.file("outside");
  put(outside, "keep");
  // basic.json already exists as a link to a file outside the folder. Opening it plainly for
  // writing would follow the link and overwrite "keep".
  ASSERT_EQ(symlink(outside.c_str(), file("basic.json").c_str()), 0);

  execute_backup(&request, failed, done);
  EXPECT_STREQ(failed, "\nalert.json\nbattery.json");
  EXPECT_STREQ(done, "\nuseraccount.json\nnetwork.json\noperation.json\nbasic.json");
  EXPECT_EQ(engine.kinds_read, (std::vector<int>{1, 2, 3, 4, 0, 8}));
  EXPECT_EQ(slurp(file("network.json")), engine.blocks[2]);
  EXPECT_EQ(slurp(file("alert.json")), "(missing)");
  // Reading the empty text succeeds and the file is created, but writing zero bytes counts as a
  // failure. That is why battery.json stands in the failed list and still exists.
  EXPECT_EQ(slurp(file("battery.json")), "");  // an empty file is left behind
  // A link planted at a file name is replaced, never written through.
  EXPECT_EQ(slurp(outside), "keep");
  EXPECT_EQ(slurp(file("basic.json")), engine.blocks[0]);
  for (const char* name : {"basic.json", "useraccount.json", "battery.json"}) {
    struct stat st {};
    // lstat does not follow links, so the S_ISREG check shows that basic.json itself is now a
    // regular file and not a link to one.
    ASSERT_EQ(lstat(file(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The files hold passwords, so only the owner may read them. The mode also holds for
    // battery.json, whose write failed.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  EXPECT_TRUE(engine.logged("***** execute_backup() *****"));
  EXPECT_THAT(engine.log_text(), Not(HasSubstr("s3cret")));
  // The variable is global and outlives the fixture, so it goes back to the value that matches no
  // kind before another test runs.
  g_failingKind = -1;
}

// A group is sent only after its file was read and passed the check. A file that cannot be opened
// or a refused transfer counts as failed, while a file that was read but does not fit its group
// counts as invalid.
TEST_F(BackupRestoreTest, RestoreSendsValidFilesAndSortsTheRestIntoItsLists) {
  g_failingKind = 4;  // the BMC refuses the operation group as busy
  put(file("useraccount.json"), document("USERACCOUNTCONFIG"));
  put(file("network.json"), document("NETWORKCONFIG"));
  // This parses as JSON, so it is the missing ALERTCONFIG key that makes it invalid.
  put(file("alert.json"), document("BASICCONFIG"));  // another group's document
  put(file("operation.json"), document("OPERATIONCONFIG"));
  put(file("basic.json"), document("BASICCONFIG") + " trailing");  // not one JSON document
  // The carriage return is dropped on reading: the file ends in \r\n, the text sent ends in \n.
  // The group's value is a plain number here, which shows that the check wants the key to exist
  // and does not ask for an object under it.
  put(file("eco.json"), "{ \"ECOCONFIG\" : 1 }\r\n");
  // battery.json is missing.
  engine.blocks.clear();
  const int64_t start = clock.elapsed_ms();

  execute_restore(&request, failed, invalid, done);
  EXPECT_STREQ(failed, "\noperation.json\nbattery.json");
  EXPECT_STREQ(invalid, "\nalert.json\nbasic.json");
  EXPECT_STREQ(done, "\nuseraccount.json\nnetwork.json\neco.json");
  // Kinds 3 and 0 failed the check and kind 8 had no file, so none of them was sent. Kind 4 is
  // listed because the attempt was made, although the engine refused it.
  EXPECT_EQ(engine.kinds_written, (std::vector<int>{1, 2, 4, 6}));
  EXPECT_EQ(engine.blocks[1], document("USERACCOUNTCONFIG"));
  EXPECT_EQ(engine.blocks[6], "{ \"ECOCONFIG\" : 1 }\n");
  // Each of the seven groups takes 2000 ms on the test clock, 14000 in all. The refused, invalid
  // and missing ones cost as much as those that were sent.
  EXPECT_EQ(clock.elapsed_ms() - start, 7 * 2000);
  EXPECT_TRUE(engine.logged("fopen error : " + file("battery.json")));
  EXPECT_TRUE(engine.logged("***** execute_restore() *****"));
  g_failingKind = -1;
}

// The reader decides by the file's name whether to remove CURTIME. Sending an old time back would
// set the clock to the moment of the backup, so the key goes while its neighbour TIMEZONE stays.
TEST_F(BackupRestoreTest, RestoreTakesTheCurrentTimeOutOfANetworkFileOnly) {
  const std::string network =
      R"({ "NETWORKCONFIG" : { "NETWORK" : { "BASIC" : { "HOSTNAME" : "a/b" } , )"
      R"("TIME" : { "CURTIME" : 1700000000 , "TIMEZONE" : "UTC" } } } })";
  put(file("network.json"), network);
  // The same path under another top key, in a file of another name: the restore must pass it on
  // byte for byte, with CURTIME still in it.
  const std::string alert = R"({ "ALERTCONFIG" : { "NETWORK" : { "TIME" : { "CURTIME" : 1 } } } })";
  put(file("alert.json"), alert);
  // The name contains network.json but does not end with it, so the content has to come back
  // unchanged.
  const std::string other = root.file("network.json.bak");
  put(other, network);

  execute_restore(&request, failed, invalid, done);
  // The text was parsed and written out again, as the changed spacing around the colons shows. The
  // slash in "a/b" must stay unescaped, although json-c writes it as \/ by default.
  EXPECT_EQ(engine.blocks[2],
            R"({ "NETWORKCONFIG": { "NETWORK": { "BASIC": { "HOSTNAME": "a/b" }, )"
            R"("TIME": { "TIMEZONE": "UTC" } } } })");
  EXPECT_EQ(engine.blocks[3], alert);

  char* text = nullptr;
  // On success the reader hands over allocated text, which the caller has to free.
  ASSERT_EQ(read_backupData(&text, other.c_str()), 0);
  EXPECT_EQ(std::string(text), network);
  std::free(text);
  // A network file that is not JSON is handed back as it is, for the check to refuse.
  put(file("network.json"), "{ \"NETWORKCONFIG\" : ");
  // Removing CURTIME needs a parse. When that fails the reader still returns 0 with the raw text,
  // and it is check_backupData that turns it down.
  ASSERT_EQ(read_backupData(&text, file("network.json").c_str()), 0);
  EXPECT_STREQ(text, "{ \"NETWORKCONFIG\" : ");
  EXPECT_EQ(check_backupData(2, text), -1);
  std::free(text);
}

// Whatever stands at a file name, the restore neither waits nor takes in more than a block:
// what is not a regular text file within the limit is invalid and never sent.
TEST_F(BackupRestoreTest, RestoreRefusesWhatIsNoSoundTextFileAsInvalid) {
  ASSERT_EQ(mkfifo(file("useraccount.json").c_str(), 0600), 0);  // no writer: opening would wait
  // A link to a device that delivers zero bytes without end: reading until the end of the file
  // would never finish.
  ASSERT_EQ(symlink("/dev/zero", file("network.json").c_str()), 0);
  const std::string document_of_limit = document("ALERTCONFIG");
  // The padding brings the file to kRestoreFileLimit + 1 bytes, one too many. Trailing spaces are
  // legal JSON, so size is the only thing wrong with it.
  put(file("alert.json"),
      document_of_limit +
          std::string(settings::kRestoreFileLimit + 1 - document_of_limit.size(), ' '));
  // As a C string this text would end at the NUL and look like a complete, valid document. It has
  // to be refused by its real length instead.
  put(file("operation.json"), document("OPERATIONCONFIG") + std::string(1, '\0') + "rest");
  // C0 AF is a two-byte form of '/', which UTF-8 allows only as the single byte 2F.
  put(file("basic.json"), document("BASICCONFIG", "\"NAME\" : \"\xC0\xAF\""));  // overlong
  // C3 A9 is a proper two-byte character, so text outside ASCII is accepted. The padding on the
  // next line makes the file exactly kRestoreFileLimit bytes, the largest size still taken.
  const std::string eco = document("ECOCONFIG", "\"NAME\" : \"caf\xC3\xA9\"");
  put(file("eco.json"), eco + std::string(settings::kRestoreFileLimit - eco.size(), ' '));
  ASSERT_EQ(mkdir(file("battery.json").c_str(), 0755), 0);
  engine.blocks.clear();

  execute_restore(&request, failed, invalid, done);
  EXPECT_STREQ(failed, "");
  EXPECT_STREQ(invalid,
               "\nuseraccount.json\nnetwork.json\nalert.json\noperation.json\nbasic.json"
               "\nbattery.json");
  EXPECT_STREQ(done, "\neco.json");
  EXPECT_EQ(engine.kinds_written, std::vector<int>{6});
  EXPECT_TRUE(engine.logged("Invalid file : " + file("network.json")));

  // A pointer value that neither a successful read nor a reset to null would leave behind, so the
  // check below shows that the argument was not touched.
  char* text = reinterpret_cast<char*>(1);
  EXPECT_EQ(read_backupData(&text, file("operation.json").c_str()), -1);
  EXPECT_EQ(text, reinterpret_cast<char*>(1));  // nothing handed back
}

// Two hundred lines of 301 bytes make 60200 bytes, which must come back complete and in order. The
// content is not JSON: reading eco.json does not judge it, that is left to the check.
TEST_F(BackupRestoreTest, LongFilesAreReadWhole) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines.append(300, 'x').append("\n");
  put(file("eco.json"), lines);
  char* text = nullptr;
  ASSERT_EQ(read_backupData(&text, file("eco.json").c_str()), 0);
  EXPECT_EQ(std::string(text), lines);
  std::free(text);
}

// The check passes when the whole text parses as one JSON document and holds the top key of the
// given kind. "[1, 2]" parses but has no keys, and the extra "}" after a good document already
// spoils the parse.
TEST_F(BackupRestoreTest, CheckNamesTheGroup) {
  struct Case {
    int kind;
    std::string text;
    int result;
  } cases[] = {
      {0, document("BASICCONFIG"), 0},
      {8, document("BATTERYCONFIG"), 0},
      {3, document("BASICCONFIG"), -1},
      {1, "[1, 2]", -1},
      {2, "", -1},
      {2, document("NETWORKCONFIG") + "}", -1},
      {5, "{}", 0},  // no group of its own: only the parse counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(check_backupData(c.kind, c.text.c_str()), c.result);
  }
  EXPECT_TRUE(engine.logged("json_tokener_parse error : kind(2)"));
  // The message names the key that was looked for, here from the case that passes a BASICCONFIG
  // document as kind 3.
  EXPECT_TRUE(engine.logged("ALERTCONFIG is not exist in JSON file."));
}

TEST_F(BackupRestoreTest, WriteBackupData) {
  // The third argument is the number of bytes to write, not the length of the text: 2 of "abc"
  // leaves "ab".
  EXPECT_EQ(write_backupData("abc", file("x.dat").c_str(), 2, 1), 0);
  EXPECT_EQ(slurp(file("x.dat")), "ab");
  // A length of 0 fails, but only after the file was opened and emptied, so the "ab" from before
  // is gone.
  EXPECT_EQ(write_backupData("abc", file("x.dat").c_str(), 0, 0), -1);
  EXPECT_EQ(slurp(file("x.dat")), "");
  EXPECT_TRUE(engine.logged("fwrite error : " + file("x.dat")));
  // The folder "none" does not exist and is not created, so opening fails.
  EXPECT_EQ(write_backupData("abc", root.file("none/x.dat").c_str(), 3, 0), -1);
  EXPECT_TRUE(engine.logged("fopen error : " + root.file("none/x.dat")));
}

TEST_F(BackupRestoreTest, NothingSelectedStillRecordsTheFolder) {
  // The flags share one type, so a pointer to member lets a single loop set each of them.
  for (uint32_t BackupTargetBlock::*skip :
       {&BackupTargetBlock::skipUserAccount, &BackupTargetBlock::skipNetwork,
        &BackupTargetBlock::skipAlert, &BackupTargetBlock::skipOperation,
        &BackupTargetBlock::skipEco, &BackupTargetBlock::skipBasic,
        &BackupTargetBlock::skipBattery}) {
    request.*skip = 1;
  }
  std::strcpy(request.iniPath, root.file("last.ini").c_str());
  execute_backup(&request, failed, done);
  execute_restore(&request, failed, invalid, done);
  EXPECT_EQ(engine.kinds_read.size() + engine.kinds_written.size(), 0u);
  EXPECT_STREQ(failed, "");
  EXPECT_STREQ(done, "");
  // With nothing to transfer, both operations still record their folder. The backup writes its
  // line first, and the restore keeps that line and adds its own without a final line end.
  EXPECT_EQ(slurp(root.file("last.ini")),
            "BACKUP_PATH=" + std::string(request.folder) + "\nRESTORE_PATH=" + request.folder);
}

// The record is rewritten as a whole with BACKUP_PATH first, whatever the order was before. In the
// first case H is replaced by F, G is kept and "other" is dropped. A line end follows the last
// line after a backup but not after a restore, and a key that was never recorded gets no line.
TEST_F(BackupRestoreTest, FolderRecordKeepsTheOtherOperationsLine) {
  struct Case {
    bool restore;
    const char* before;
    const char* after;
  } cases[] = {
      {false, "RESTORE_PATH=G\nBACKUP_PATH=H\nother\n", "BACKUP_PATH=F\nRESTORE_PATH=G\n"},
      {true, "x\nBACKUP_PATH=H\nRESTORE_PATH=G\n", "BACKUP_PATH=H\nRESTORE_PATH=F"},
      {true, "BACKUP_PATH=H", "BACKUP_PATH=H\nRESTORE_PATH=F"},
      {false, nullptr, "BACKUP_PATH=F\n"},
      {true, nullptr, "RESTORE_PATH=F"},
  };
  const std::string ini = root.file("folder.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before ? c.before : "(no file)");
    // Clears what the previous case wrote, so that the cases with a null "before" really start
    // without a file.
    std::remove(ini.c_str());
    if (c.before) put(ini, c.before);
    settings::record_folder(ini.c_str(), "F", c.restore);
    EXPECT_EQ(slurp(ini), c.after);
  }
  settings::record_folder("", "F", false);  // no file named: nothing written
}

// A folder holding a line end would split its line and plant another key: it is not stored.
TEST_F(BackupRestoreTest, AFolderWithALineEndIsNeverRecorded) {
  const std::string ini = root.file("folder.ini");
  const std::string dir = root.file("tool");
  platform::files::make_dirs(dir, 0755);
  const std::string tool_ini = dir + "/bkup_rstr_config.ini";
  // The first folder would turn into two lines, the second of them a false RESTORE_PATH. The
  // second folder has just a carriage return, which is refused in the same way.
  for (const char* folder : {"/new\nRESTORE_PATH=/planted", "/new\r"}) {
    SCOPED_TRACE(folder);
    put(ini, "BACKUP_PATH=/old\nRESTORE_PATH=/kept\n");
    put(tool_ini, "BACKUP_PATH=/old\nRESTORE_PATH=/kept\n");
    // Both writers are tried for both operations, as either line could carry the planted text. The
    // refusal must leave the old file as it stands, not emptied or half written.
    settings::record_folder(ini.c_str(), folder, false);
    settings::record_folder(ini.c_str(), folder, true);
    write_bkup_rstr_config(dir.c_str(), folder, 0);
    write_bkup_rstr_config(dir.c_str(), folder, 1);
    EXPECT_EQ(slurp(ini), "BACKUP_PATH=/old\nRESTORE_PATH=/kept\n");
    EXPECT_EQ(slurp(tool_ini), "BACKUP_PATH=/old\nRESTORE_PATH=/kept\n");
    EXPECT_TRUE(engine.logged(std::string("Invalid folder : ") + folder));
  }
}

// A folder may hold the other key's text: only a line that starts with a key is that key's.
TEST_F(BackupRestoreTest, AFolderHoldingAKeyIsNoLineOfThatKey) {
  const std::string ini = root.file("folder.ini");
  std::remove(ini.c_str());
  // The file now holds the single line "RESTORE_PATH=/x BACKUP_PATH=/y". If a key were searched
  // for anywhere in a line, the next call would keep a backup folder "/y" that nobody recorded.
  settings::record_folder(ini.c_str(), "/x BACKUP_PATH=/y", true);
  settings::record_folder(ini.c_str(), "/g", true);
  EXPECT_EQ(slurp(ini), "RESTORE_PATH=/g");
  // The same with the keys swapped: the text inside the backup folder must not displace the real
  // RESTORE_PATH=/g.
  settings::record_folder(ini.c_str(), "/x RESTORE_PATH=/y", false);
  settings::record_folder(ini.c_str(), "/b", false);
  EXPECT_EQ(slurp(ini), "BACKUP_PATH=/b\nRESTORE_PATH=/g");

  const std::string dir = root.file("tool");
  platform::files::make_dirs(dir, 0755);
  write_bkup_rstr_config(dir.c_str(), "/x BACKUP_PATH=/y", 1);
  char folder[256];
  // The file has a restore line only, so asking for the backup folder finds nothing, even though
  // the key's text occurs inside that line.
  EXPECT_EQ(read_bkup_rstr_config(dir.c_str(), 0, folder), -1);
  write_bkup_rstr_config(dir.c_str(), "/b", 0);
  EXPECT_EQ(read_bkup_rstr_config(dir.c_str(), 0, folder), 0);
  EXPECT_STREQ(folder, "/b");
  // Unlike record_folder, this writer keeps the order of the lines: the restore line is replaced
  // where it stands, and the backup line added later stays below it.
  write_bkup_rstr_config(dir.c_str(), "/x RESTORE_PATH=/y BACKUP_PATH=/z", 1);
  EXPECT_EQ(slurp(dir + "/bkup_rstr_config.ini"),
            "RESTORE_PATH=/x RESTORE_PATH=/y BACKUP_PATH=/z\nBACKUP_PATH=/b\n");
}

// A line longer than one piece read is one line: what follows its first piece is never taken for
// a line of a key, while the next real line still is.
TEST_F(BackupRestoreTest, TheRestOfAnOverLongLineIsNoLine) {
  const std::string dir = root.file("tool");
  platform::files::make_dirs(dir, 0755);
  const std::string tool_ini = dir + "/bkup_rstr_config.ini";
  const std::string record_ini = root.file("folder.ini");
  // Pieces of 511 (the outside tools' file) and 299 (the folder record) bytes.
  const std::string toolHead = "BACKUP_PATH=" + std::string(499, 'a');
  // "BACKUP_PATH=" is 12 bytes, so 12 + 499 = 511 and 12 + 287 = 299. Text appended to either head
  // therefore begins exactly at the start of the second piece, where a reader that takes each
  // piece for a line would find a key.
  const std::string recordHead = "BACKUP_PATH=" + std::string(287, 'a');
  char folder[256];

  put(tool_ini, toolHead + "RESTORE_PATH=/evil\n");
  // A failed lookup also leaves an empty string in the buffer.
  EXPECT_EQ(read_bkup_rstr_config(dir.c_str(), 1, folder), -1);
  EXPECT_STREQ(folder, "");
  ASSERT_EQ(read_bkup_rstr_config(dir.c_str(), 0, folder), 0);
  EXPECT_EQ(std::string(folder), std::string(255, 'a')) << "the head of the line is its key's";
  // Replacing the long line has to remove all its pieces. Were only the first replaced,
  // "RESTORE_PATH=/evil" would be left as a line of its own.
  write_bkup_rstr_config(dir.c_str(), "/b", 0);
  EXPECT_EQ(slurp(tool_ini), "BACKUP_PATH=/b\n");

  // After the over-long line ends, line starts must count again, so the real restore line is
  // found.
  put(tool_ini, toolHead + "RESTORE_PATH=/evil\nRESTORE_PATH=/good\n");
  ASSERT_EQ(read_bkup_rstr_config(dir.c_str(), 1, folder), 0);
  EXPECT_STREQ(folder, "/good");

  put(record_ini, recordHead + "RESTORE_PATH=/evil\n");
  settings::record_folder(record_ini.c_str(), "F", false);
  EXPECT_EQ(slurp(record_ini), "BACKUP_PATH=F\n");
}

// A NUL byte is a byte of its line: the line still ends at its line end, and the next line is
// a line of its own; a key after a NUL is no line start.
TEST_F(BackupRestoreTest, ANulByteMovesNoLineStart) {
  using namespace std::string_literals;
  const std::string dir = root.file("tool");
  platform::files::make_dirs(dir, 0755);
  const std::string tool_ini = dir + "/bkup_rstr_config.ini";
  // The texts are std::string with the s suffix because a plain literal would be cut at its first
  // NUL. A value ends at the NUL, so "/b\0rest" reads as "/b". The last case puts 600 bytes after
  // a NUL, which makes the line longer than one 511-byte piece and tests both rules together.
  struct Case {
    std::string text;
    int which;           // 0 BACKUP_PATH, 1 RESTORE_PATH
    const char* folder;  // nullptr: none found
  } cases[] = {
      {"OTHER=x\0y\nRESTORE_PATH=/a\n"s, 1, "/a"},
      {"\0\nRESTORE_PATH=/a\n"s, 1, "/a"},
      {"BACKUP_PATH=/b\0rest\nRESTORE_PATH=/a\n"s, 1, "/a"},
      {"BACKUP_PATH=/b\0rest\nRESTORE_PATH=/a\n"s, 0, "/b"},
      {"OTHER=x\0RESTORE_PATH=/evil\n"s, 1, nullptr},
      {"OTHER=\0"s + std::string(600, 'x') + "\nRESTORE_PATH=/a\n", 1, "/a"},
  };
  for (const Case& c : cases) {
    // PrintToString shows the NUL bytes as escapes, and 40 characters are enough to tell the cases
    // apart.
    SCOPED_TRACE(::testing::PrintToString(c.text.substr(0, 40)));
    put(tool_ini, c.text);
    char folder[256];
    const int result = read_bkup_rstr_config(dir.c_str(), c.which, folder);
    if (c.folder == nullptr) {
      EXPECT_EQ(result, -1);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_STREQ(folder, c.folder);
    }
  }

  // The pages' record keeps the other operation's line after a line with a NUL.
  const std::string record_ini = root.file("folder.ini");
  put(record_ini, "x\0y\nRESTORE_PATH=/g\n"s);
  settings::record_folder(record_ini.c_str(), "F", false);
  EXPECT_EQ(slurp(record_ini), "BACKUP_PATH=F\nRESTORE_PATH=/g\n");
}

TEST_F(BackupRestoreTest, OutsideToolFolderRecords) {
  const std::string dir = root.file("tool");
  platform::files::make_dirs(dir, 0755);
  char folder[256];
  EXPECT_EQ(read_bkup_rstr_config(dir.c_str(), 0, folder), -1);
  EXPECT_TRUE(engine.logged("fopen error : " + dir + "/bkup_rstr_config.ini"));

  // The writer first tries to read the existing lines. That there is no file yet is logged but
  // does not stop it from creating one.
  write_bkup_rstr_config(dir.c_str(), "/backups/one", 0);
  EXPECT_TRUE(engine.logged("fopen(read) error : " + dir + "/bkup_rstr_config.ini"));
  // Filling the buffer first proves that the reader clears all 256 bytes, not just the first, when
  // the key is not found.
  std::memset(folder, 'z', sizeof folder);
  EXPECT_EQ(read_bkup_rstr_config(dir.c_str(), 1, folder), -1);
  EXPECT_EQ(std::string(folder, sizeof folder), std::string(256, '\0'));
  EXPECT_TRUE(
      engine.logged("can't get directory(RESTORE_PATH=) : " + dir + "/bkup_rstr_config.ini"));

  write_bkup_rstr_config(dir.c_str(), "/restores/two", 1);
  // Replaces the line of the first write and leaves the restore line alone, so there is still one
  // line per key.
  write_bkup_rstr_config(dir.c_str(), "/backups/three", 0);
  EXPECT_EQ(slurp(dir + "/bkup_rstr_config.ini"),
            "BACKUP_PATH=/backups/three\nRESTORE_PATH=/restores/two\n");
  ASSERT_EQ(read_bkup_rstr_config(dir.c_str(), 0, folder), 0);
  EXPECT_STREQ(folder, "/backups/three");
  ASSERT_EQ(read_bkup_rstr_config(dir.c_str(), 1, folder), 0);
  EXPECT_STREQ(folder, "/restores/two");

  // A longer value is cut to the buffer.
  put(dir + "/bkup_rstr_config.ini", "BACKUP_PATH=" + std::string(400, 'd') + "\n");
  // 400 characters do not fit the 256-byte buffer: 255 are kept, the last byte is the terminator,
  // and the read still counts as a success.
  ASSERT_EQ(read_bkup_rstr_config(dir.c_str(), 0, folder), 0);
  EXPECT_EQ(std::string(folder), std::string(255, 'd'));

  // The writer does not create a missing folder. The test goes by the log to see that the write
  // failed.
  write_bkup_rstr_config(root.file("no such dir").c_str(), "/x", 0);
  EXPECT_THAT(engine.log_text(), HasSubstr("fopen(write) error : "));
}

}  // namespace
