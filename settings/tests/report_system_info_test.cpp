/*
 * Checks the system-information section that get_bmcOutputDataSystemInfo writes to a stream,
 * together with its return value and its engine log messages. The fixture fixes each input of the
 * section: time zone, clock, firmware revision and the two names answered by sysinfo_fake. A name
 * that cannot be read costs its own line and changes the result from 0 to 10, while the other
 * lines are still written.
 */
#include "settings/report_system_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/tests/report_test_support.h"
#include "settings/tests/sysinfo_fake.h"

namespace {

class SystemInfoTest : public testing::Test {
 protected:
  SystemInfoTest() {
    // The date line is local time, so the zone is pinned to UTC; tzset makes the C library take up
    // the changed variable.
    setenv("TZ", "UTC0", 1);
    tzset();
    report_test::use_engine_log(log_path_);
    report_test::set_firmware_revision("02.5a");
    // The fake's names are globals that outlive a test, so a case that made one unreadable must
    // not affect the next.
    sysinfo_fake::reset();
  }
  testing_support::TempSysroot sysroot_;
  platform::clock::TestClock clock_;
  std::string log_path_ = sysroot_.file("BMC_Access.txt");
};

TEST_F(SystemInfoTest, TheSectionNamesTheMachineAndItsFirmware) {
  // 13 h 4 min 5 s are 47045 s, or 47045000 ms, after the clock's start at midnight, hence
  // 13:04:05 below.
  clock_.advance_ms((13 * 3600 + 4 * 60 + 5) * 1000);
  EXPECT_EQ(report_test::capture([](FILE* out) { EXPECT_EQ(get_bmcOutputDataSystemInfo(out), 0); }),
            "Date                                         :2026/12/17 13:04:05\n"
            "Model Name                                   :QX2000 M1\n"
            "Serial Number                                :SN0012345\n"
            "BMCFW Revision                               :02.5a\n"
            "\n");
  EXPECT_EQ(report_test::engine_log_messages(log_path_),
            "Model Name[QX2000 M1]\nSerial Number[SN0012345]\nBMCFW Revision[02.5a]\n");
}

TEST_F(SystemInfoTest, AnUnreadableNameLeavesOutItsLine) {
  struct Case {
    bool product;
    bool serial;
    const char* text;
    const char* logged;
  };
  const Case cases[] = {
      {false, true,
       "Date                                         :2026/12/17 00:00:00\n"
       "Serial Number                                :SN0012345\n"
       "BMCFW Revision                               :02.5a\n\n",
       "getProductName() error..\n"},
      {true, false,
       "Date                                         :2026/12/17 00:00:00\n"
       "Model Name                                   :QX2000 M1\n"
       "BMCFW Revision                               :02.5a\n\n",
       "getSerialNumber() error.\n"},
  };
  // The result is 10 whichever of the two names is unreadable; the log message tells them apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    sysinfo_fake::product_name = c.product ? std::optional<std::string>("QX2000 M1") : std::nullopt;
    sysinfo_fake::serial_number = c.serial ? std::optional<std::string>("SN0012345") : std::nullopt;
    EXPECT_EQ(
        report_test::capture([](FILE* out) { EXPECT_EQ(get_bmcOutputDataSystemInfo(out), 10); }),
        c.text);
    // Searched for rather than compared whole, because the lines that were written log messages of
    // their own.
    EXPECT_NE(report_test::engine_log_messages(log_path_).find(c.logged), std::string::npos);
  }
}

}  // namespace
