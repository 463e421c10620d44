#include "settings/report_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/tests/report_test_support.h"

namespace {

class ReportStreamTest : public testing::Test {
 protected:
  ReportStreamTest() { report_test::use_engine_log(log_path_); }
  testing_support::TempSysroot sysroot_;
  std::string log_path_ = sysroot_.file("BMC_Access.txt");
};

TEST_F(ReportStreamTest, TextIsWrittenAsItStands) {
  const std::string path = sysroot_.file("report.txt");
  FILE* file = nullptr;
  ASSERT_EQ(file_open(&file, path.c_str(), "w"), 0);
  ASSERT_NE(file, nullptr);
  put_Data("100% %s %n", file);
  put_Data("no line end", file);
  put_Data(nullptr, file);
  file_close(file);
  file_close(nullptr);
  std::string text;
  ASSERT_TRUE(platform::files::read_file(path, text));
  EXPECT_EQ(text, "100% %s %nno line end");

  testing::internal::CaptureStdout();
  put_Data("to standard output\n", nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to standard output\n");
}

TEST_F(ReportStreamTest, AFileThatCannotBeOpenedIsLogged) {
  const std::string path = sysroot_.file("missing/report.txt");
  FILE* file = reinterpret_cast<FILE*>(1);
  EXPECT_EQ(file_open(&file, path.c_str(), "r"), -1);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(report_test::engine_log_messages(log_path_),
            "fopen error(errno:2)(filename:" + path + ")(type:r).\n");
}

}  // namespace
