/*
 * Checks the GUI log: the form of a line, where the log and its backup lie, and when the log rolls
 * over into the backup. The fixture prepares a temporary root with a logs folder and an
 * installation key that points to it. A test may then fill the log or change the key, and calls
 * InitGuiLog before WriteGuiLog. That order matters, because initialisation takes up the path and
 * the lines already in the file.
 */
#include "gui/gui_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "gui/desktop_facts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/testing/temp_sysroot.h"

namespace {

class GuiLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::registry::Key key;
    ASSERT_EQ(platform::registry::Key::create(kInstallKey, key), platform::registry::Status::Ok);
    key.set_string("PathName", root.path());
    platform::files::make_dirs(root.file("logs"), 0755);
  }
  void WriteLines(int count, const std::string& line = "x") {
    std::string text;
    for (int i = 0; i < count; ++i) text += line + "\n";
    platform::files::write_file_atomically(root.file("logs/OrrinUtil.txt"), text, 0644);
  }
  // Returns -1 for a file that cannot be read, which keeps a missing log apart from an empty one
  // with 0 lines.
  int LinesIn(const std::string& relative) {
    std::string text;
    if (!platform::files::read_file(root.file(relative), text)) return -1;
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
  }

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
};

TEST_F(GuiLogTest, WritesTimeFunctionLineAndTextUnderTheInstallationFolder) {
  InitGuiLog();
  EXPECT_EQ(WriteGuiLog("CHalwickDlg::SelectedTree", 338, "tree select id : [110]"), 0);
  std::string text;
  ASSERT_TRUE(platform::files::read_file(root.file("logs/OrrinUtil.txt"), text));
  // Reads the clock again after the write, so the texts match only while that clock stays within
  // the same second.
  const std::tm local = platform::clock::local_time(platform::clock::wall_time());
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  EXPECT_EQ(text,
            std::string(stamp) + " : CHalwickDlg::SelectedTree(338) : tree select id : [110]\n");
}

// Lines already in the file count; 10000 of them roll over at the next line.
TEST_F(GuiLogTest, RollsOverAfterTenThousandLines) {
  struct Case {
    int linesAtStart;
    int writes;
    int logLines;
    int backupLines;  // -1: no backup
  };
  // From 9999 lines, the first write makes 10000 and all stay in the log. The second finds the log
  // full, moves the 10000 to the backup and starts again with 1.
  const Case cases[] = {
      {10000, 1, 1, 10000},
      {9999, 1, 10000, -1},
      {9999, 2, 1, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linesAtStart);
    // A backup left by the case before would hide the -1 that the second case expects.
    std::remove(root.file("logs/OrrinUtil.bak").c_str());
    WriteLines(c.linesAtStart);
    InitGuiLog();
    for (int i = 0; i < c.writes; ++i) WriteGuiLog("F::G", 1, "line");
    EXPECT_EQ(LinesIn("logs/OrrinUtil.txt"), c.logLines);
    EXPECT_EQ(LinesIn("logs/OrrinUtil.bak"), c.backupLines);
  }
}

TEST_F(GuiLogTest, ALongLineCountsAsPiecesOfTheReader) {
  WriteLines(9998, std::string(400, 'a'));  // 19996 pieces
  InitGuiLog();
  // By newlines the file holds 9998 lines and would grow to 9999. The single line left shows that
  // the pieces were counted.
  WriteGuiLog("F::G", 1, "line");
  EXPECT_EQ(LinesIn("logs/OrrinUtil.txt"), 1);
}

TEST_F(GuiLogTest, WithoutTheInstallationKeyTheLogIsRelativeAndAMissingFolderDropsLines) {
  platform::registry::delete_key(kInstallKey);
  InitGuiLog();
  EXPECT_STREQ(GuiLogPath(), "logs/OrrinUtil.txt");
  EXPECT_STREQ(GuiLogBackupPath(), "logs/OrrinUtil.bak");

  platform::registry::Key key;
  platform::registry::Key::create(kInstallKey, key);
  key.set_string("PathName", root.file("absent"));
  InitGuiLog();
  // A dropped line still returns 0, so the result does not tell a caller whether anything was
  // written.
  EXPECT_EQ(WriteGuiLog("F::G", 1, "dropped"), 0);
  EXPECT_EQ(LinesIn("absent/logs/OrrinUtil.txt"), -1);
}

TEST_F(GuiLogTest, AFolderTooLongForThePathIsTreatedAsMissing) {
  platform::registry::Key key;
  platform::registry::Key::create(kInstallKey, key);
  key.set_string("PathName", std::string(400, 'd'));
  InitGuiLog();
  EXPECT_STREQ(GuiLogPath(), "logs/OrrinUtil.txt");
}

}  // namespace
