/*
 * Checks the engine's text log against real files in a temporary folder, with a test clock
 * supplying the time stamps. Setting the path counts the lines already in the file; each write
 * then returns the new count, and that count decides when the file is moved aside to ".old". The
 * cases follow this from no path at all, through line format, cutting and counting, to rotation
 * and its failures. The last ones cover the hex dump of messages, which stays silent until it is
 * enabled.
 */
#include "engine/engine_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ipmi_request.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "engine/tests/fresh_engine.h"
#include "engine/tests/read_text.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::readLines;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

void writeLines(const std::string& path, int count) {
  std::ofstream out(path);
  for (int i = 0; i < count; ++i) out << "old line " << i << "\n";
}

class EngineLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_testing::freshEngine();
    // Expected lines hold literal times, so the zone is pinned to UTC; tzset makes the C library
    // take up the changed variable.
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  std::string log = root.file("BMC_Access.txt");
};

TEST_F(EngineLogTest, WritesNothingUntilAPathIsSet) {
  // Without a path a write counts no line and returns 0, while asking for a rotation is an error.
  EXPECT_EQ(PutLog("f", 1, "message"), 0);
  EXPECT_EQ(backup_log(), -1);
  EXPECT_TRUE(fs::is_empty(root.path()));
}

// A line end in a message (a folder name, say) stays inside its line, so no line can be forged.
TEST_F(EngineLogTest, ALineEndInAMessageNeverSplitsTheLine) {
  setLogFilePath(log.c_str());
  // The line end and the carriage return are written as a backslash and a letter, so the count
  // rises by one only.
  EXPECT_EQ(engine::putLogf("read_backupData", 5, "fopen error : %s",
                            "/b\n2026/12/17 00:00:00 : forged(1) : x\r/network.json"),
            1);
  EXPECT_EQ(getLineCount(log.c_str()), 1);
  EXPECT_THAT(readLines(log),
              ElementsAre("2026/12/17 00:00:00 : read_backupData(5) : fopen error : "
                          "/b\\n2026/12/17 00:00:00 : forged(1) : x\\r/network.json"));
}

TEST_F(EngineLogTest, WritesTimeFunctionLineAndMessage) {
  EXPECT_EQ(setLogFilePath(log.c_str()), 0);
  EXPECT_EQ(PutLog("getDeviceID", 369, "***** getDeviceID() *****"), 1);
  // 62000 ms is one minute and two seconds, which gives the 00:01:02 below.
  clock.advance_ms(62000);
  EXPECT_EQ(engine::putLogf("putLogf", 7, "value %d", 42), 2);
  EXPECT_THAT(readLines(log),
              ElementsAre("2026/12/17 00:00:00 : getDeviceID(369) : ***** getDeviceID() *****",
                          "2026/12/17 00:01:02 : putLogf(7) : value 42"));
}

TEST_F(EngineLogTest, CutsALongLineWithoutSplittingACharacter) {
  setLogFilePath(log.c_str());
  // "é" is two bytes; the cut lands in the middle of one unless it steps back.
  std::string message;
  // 2200 bytes of text, more than one line can hold.
  for (int i = 0; i < 1100; ++i) message += "\xC3\xA9";
  PutLog("f", 1, message.c_str());
  std::string line = readLines(log).at(0);
  EXPECT_LE(line.size() + 1, 2047u);
  EXPECT_GE(line.size() + 1, 2046u);
  // The time stamp takes 19 bytes and the part skipped here 10. With the line end, a 2047-byte
  // line would leave 2017 bytes for text; that is odd, so one byte is given up and 2016 remain. An
  // even tail ending in a whole character proves it.
  std::string tail = line.substr(line.find(" : f(1) : ") + 10);
  EXPECT_EQ(tail.size() % 2, 0u);
  EXPECT_EQ(tail.substr(tail.size() - 2), "\xC3\xA9");
}

TEST_F(EngineLogTest, CountsLinesInPiecesOf299Characters) {
  EXPECT_EQ(getLineCount(root.file("missing").c_str()), 0);
  std::ofstream(log) << "short\n"
                     << std::string(700, 'x') << "\n"
                     << "no newline";
  // 700 characters: 299 + 299 + 102.
  EXPECT_EQ(getLineCount(log.c_str()), 5);
  EXPECT_EQ(setLogFilePath(log.c_str()), 5);
}

TEST_F(EngineLogTest, RotatesAfter10000LinesIntoOld) {
  writeLines(log, 9990);
  EXPECT_EQ(setLogFilePath(log.c_str()), 9990);
  for (int i = 0; i < 10; ++i) PutLog("f", i, "fill");
  EXPECT_FALSE(fs::exists(log + ".old"));
  EXPECT_EQ(getLineCount(log.c_str()), 10000);

  EXPECT_EQ(PutLog("f", 11, "first of the new file"), 1);
  EXPECT_EQ(getLineCount((log + ".old").c_str()), 10000);
  auto lines = readLines(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("first of the new file"));
  EXPECT_EQ(PutLog("f", 12, "second"), 2);
}

TEST_F(EngineLogTest, RotationReplacesAnOlderCopy) {
  // The three older lines must be gone afterwards: the copy is overwritten, not appended to.
  writeLines(log + ".old", 3);
  writeLines(log, 10000);
  setLogFilePath(log.c_str());
  PutLog("f", 1, "new");
  EXPECT_EQ(getLineCount((log + ".old").c_str()), 10000);
}

TEST_F(EngineLogTest, AFailedRotationKeepsAppendingAndRetriesLater) {
  writeLines(log, 10000);
  setLogFilePath(log.c_str());
  fs::create_directory(log + ".old");  // the copy cannot be written
  // Rotation is tried again on each write past the limit, and a failure costs no line. Once the
  // directory is gone, the third write moves all 10002 lines and starts again at 1.
  EXPECT_EQ(PutLog("f", 1, "a"), 10001);
  EXPECT_EQ(PutLog("f", 2, "b"), 10002);
  EXPECT_EQ(getLineCount(log.c_str()), 10002);

  fs::remove(log + ".old");
  EXPECT_EQ(PutLog("f", 3, "c"), 1);
  EXPECT_EQ(getLineCount((log + ".old").c_str()), 10002);
  EXPECT_EQ(getLineCount(log.c_str()), 1);
}

TEST_F(EngineLogTest, ALogThatCannotBeOpenedLosesTheLine) {
  std::string in_missing_folder = root.file("logs/BMC_Access.txt");
  setLogFilePath(in_missing_folder.c_str());
  // The missing folder is not created, and the 0 tells the caller that nothing was written.
  EXPECT_EQ(PutLog("f", 1, "lost"), 0);
  EXPECT_FALSE(fs::exists(in_missing_folder));
}

TEST_F(EngineLogTest, DataLogDumpsBytesOnlyOnceEnabled) {
  setLogFilePath(log.c_str());
  const uint8_t request[] = {0x18, 0x01};
  const uint8_t response[] = {0x1C, 0x01, 0x00, 0x20, 0xAB};
  engine::putDataLog(request, sizeof request, 0);
  EXPECT_EQ(getLineCount(log.c_str()), 0);

  engine::enableDataLog();
  engine::putDataLog(request, sizeof request, 0);
  engine::putDataLog(response, sizeof response, 1);
  // A secret message shows its full size but only its first two bytes, so the payload stays out of
  // the log. The comparison below runs to the end of the line to prove that nothing follows them.
  engine::putDataLog(response, sizeof response, 1, /*secret=*/true);
  auto lines = readLines(log);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0], HasSubstr(" : putDataLog("));
  EXPECT_THAT(lines[0], HasSubstr(") :     Input size  = 02 : 18 01 "));
  EXPECT_THAT(lines[1], HasSubstr(") :     Output size = 05 : 1C 01 00 20 AB "));
  EXPECT_EQ(lines[2].substr(lines[2].find(") : ") + 4), "    Output size = 05 : 1C 01 ");
}

TEST_F(EngineLogTest, DataLogHoldsTheLargestMessageWhole) {
  setLogFilePath(log.c_str());
  engine::enableDataLog();
  std::vector<uint8_t> message(engine::kIpmiBufferSize, 0xEE);
  engine::putDataLog(message.data(), engine::kIpmiBufferSize, 1);
  std::string line = readLines(log).at(0);
  std::string dump = line.substr(line.find("Output size"));
  // "Output size = FF : " is 19 characters, and each byte adds two digits and a space: 19 + 3 *
  // 255 = 784.
  EXPECT_EQ(dump.size(), 19u + 3 * engine::kIpmiBufferSize);
  EXPECT_EQ(dump.substr(0, 21), "Output size = FF : EE");
}

}  // namespace
