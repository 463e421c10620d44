/*
 * Drives file_open, put_Data and file_close on real files in a temporary sysroot and then looks at
 * what is on disk. A file opened for writing goes through open, put and close, and the new text
 * takes the target's name at file_close, so the checks look at the target both before and after
 * that call. Failures are judged twice: by the return value and by the message in the engine log,
 * which the fixture points into the same sysroot.
 */
#include "settings/report_stream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/testing/full_disk.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/tests/report_test_support.h"

namespace {

class ReportStreamTest : public testing::Test {
 protected:
  ReportStreamTest() { report_test::use_engine_log(log_path_); }
  // Has to stay declared ahead of log_path_, whose initializer calls sysroot_.file(); members are
  // built in declaration order.
  testing_support::TempSysroot sysroot_;
  std::string log_path_ = sysroot_.file("BMC_Access.txt");
};

TEST_F(ReportStreamTest, TextIsWrittenAsItStands) {
  const std::string path = sysroot_.file("report.txt");
  FILE* file = nullptr;
  ASSERT_EQ(file_open(&file, path.c_str(), "w"), 0);
  ASSERT_NE(file, nullptr);
  // The percent signs must come back unchanged, which shows that the text is not used as a printf
  // format.
  put_Data("100% %s %n", file);
  put_Data("no line end", file);
  // A null text adds nothing to the file, and closing a null stream merely has to return.
  put_Data(nullptr, file);
  file_close(file);
  file_close(nullptr);
  std::string text;
  ASSERT_TRUE(platform::files::read_file(path, text));
  EXPECT_EQ(text, "100% %s %nno line end");

  // With a null stream the text goes to standard output instead.
  testing::internal::CaptureStdout();
  put_Data("to standard output\n", nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to standard output\n");
}

// A file written through these helpers ("monitoring.bak") is made like the other backup files.
TEST_F(ReportStreamTest, AWrittenFileIsOwnerOnlyCompleteBeforeItReplacesAndNeverFollowsALink) {
  const std::string outside = sysroot_.file("outside");
  ASSERT_TRUE(platform::files::write_file_atomically(outside, "keep"));
  const std::string path = sysroot_.file("monitoring.bak");
  ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);
  // With the umask cleared, the 0600 found below can come from the writer alone and not from the
  // environment.
  const mode_t umask_before = umask(0);

  FILE* file = nullptr;
  ASSERT_EQ(file_open(&file, path.c_str(), "w"), 0);
  put_Data("new text\n", file);
  // Even with the bytes flushed, the name must still be the old link; lstat looks at the link
  // itself where stat would follow it.
  std::fflush(file);
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "replaced before it was complete";
  file_close(file);
  umask(umask_before);

  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string text;
  ASSERT_TRUE(platform::files::read_file(path, text));
  EXPECT_EQ(text, "new text\n");
  ASSERT_TRUE(platform::files::read_file(outside, text));
  EXPECT_EQ(text, "keep");
  // Looks for leftovers whose names extend the target's with a further dot.
  for (const auto& entry : std::filesystem::directory_iterator(sysroot_.file(""))) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("monitoring.bak.")) << entry.path();
  }
}

// A text that cannot be put in place (a full disk when it is flushed) is reported to the caller
// and leaves the old file; nothing of it stays behind.
TEST_F(ReportStreamTest, AWriteThatFailsAtItsCommitIsReportedAndKeepsTheOldFile) {
  const std::string path = sysroot_.file("monitoring.bak");
  ASSERT_TRUE(platform::files::write_file_atomically(path, "old text\n"));
  FILE* file = nullptr;
  ASSERT_EQ(file_open(&file, path.c_str(), "w"), 0);
  put_Data("new text\n", file);
  // Set after the text is put and lifted right after the close, so that the failure strikes at the
  // commit and the reads below run normally.
  testing_support::fail_flushes(ENOSPC);
  const int closed = file_close(file);
  testing_support::fail_flushes(std::nullopt);
  EXPECT_EQ(closed, -1);
  std::string text;
  ASSERT_TRUE(platform::files::read_file(path, text));
  EXPECT_EQ(text, "old text\n");
  // 28 is ENOSPC on Linux, the error injected above.
  EXPECT_EQ(report_test::engine_log_messages(log_path_), "fclose error(errno:28).\n");
  for (const auto& entry : std::filesystem::directory_iterator(sysroot_.file(""))) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("monitoring.bak.")) << entry.path();
  }
}

TEST_F(ReportStreamTest, AFileThatCannotBeOpenedIsLogged) {
  const std::string path = sysroot_.file("missing/report.txt");
  // A junk non-null value, so that the nullptr check proves file_open overwrites the pointer when
  // it fails.
  FILE* file = reinterpret_cast<FILE*>(1);
  EXPECT_EQ(file_open(&file, path.c_str(), "r"), -1);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(report_test::engine_log_messages(log_path_),
            "fopen error(errno:2)(filename:" + path + ")(type:r).\n");
}

}  // namespace
