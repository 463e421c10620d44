/*
 * Programs the watchdog through setWDTDriver and checks the bytes sent, the requests made, the log
 * and the result, where 0 is success and 1 failure. A sim::Simulator plays a whole machine, with
 * or without the driver, and shows whether the timer ended up running. A RecordingDriver instead
 * keeps the list of requests and can fail a chosen one, which shows where the sequence of set and
 * reset stops.
 */
#include "common/watchdog_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/tests/monitoring_test_support.h"
#include "sim/simulator.h"

namespace {

using Bytes = std::vector<uint8_t>;
using monitoring_test::MonitoringTest;
using monitoring_test::RecordingDriver;

// Fields without a parameter stay zero, apart from the fixed interval.
WDTMonitorSetting setting(uint32_t enable, uint32_t actions, uint32_t preTimeout,
                          uint32_t timeout) {
  WDTMonitorSetting rec = {};
  rec.enable = enable;
  rec.actions = actions;
  rec.preTimeout = preTimeout;
  rec.timeout = timeout;
  rec.interval = 30;
  return rec;
}

class WatchdogDriverTest : public MonitoringTest {};

TEST_F(WatchdogDriverTest, TheSimulatedDriverRecordsWhatWasProgrammed) {
  struct Case {
    const char* label;
    WDTMonitorSetting rec;
    Bytes programmed;
    bool running;
    int64_t starts;  // reset requests that started the timer
  };
  // The last two bytes are the timeout in 100 ms steps, low byte first: 300 s is 3000 = 0x0BB8,
  // sent as B8 0B, and 6553 s is 65530 = 0xFFFA, sent as FA FF. When disabled, the actions,
  // pre-timeout and countdown go out as zero while 0x04 and 0x3E stay.
  const Case cases[] = {
      {"NMI and reset after 300 s",
       setting(1, 0x21, 10, 300),
       {0x04, 0x21, 0x0A, 0x3E, 0xB8, 0x0B},
       true,
       1},
      {"disabled stops the timer",
       setting(0, 0x21, 10, 300),
       {0x04, 0x00, 0x00, 0x3E, 0x00, 0x00},
       false,
       0},
      {"longest countdown",
       setting(1, 0x03, 0, 6553),
       {0x04, 0x03, 0x00, 0x3E, 0xFA, 0xFF},
       true,
       1},
  };
  sim::Simulator machine("standard");
  EXPECT_EQ(checkWDTDriver(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // One machine serves all the cases and its count keeps growing, so only the difference belongs
    // to this case.
    const int64_t starts = machine.watchdog().starts;
    EXPECT_EQ(setWDTDriver(c.rec), 0);
    const sim::WatchdogRecord w = machine.watchdog();
    EXPECT_EQ(w.programmed, c.programmed);
    EXPECT_EQ(w.running, c.running);
    EXPECT_EQ(w.starts - starts, c.starts);
  }
  // These lines come from the first case. They are searched for within the log because the later
  // cases write to it too.
  EXPECT_NE(log().find("[Debug] Set Data : [0] = 04 [1] = 21 [2] = 0a [3] = 3e [4] = b8 [5] = 0b\n"
                       "[Debug] [IOCTL_SET_WATCHDOG_TIMER] Data : [0] = 04 [1] = 21 [2] = 0a "
                       "[3] = 3e [4] = b8 [5] = 0b\n"
                       "[Debug] [IOCTL_SET_WATCHDOG_TIMER] bReturn = 01 cbBytesReturned = 01\n"
                       "[Debug] [IOCTL_RESET_WATCHDOG_TIMER] Success! bReturn = 01 "
                       "cbBytesReturned = 01\n"),
            std::string::npos)
      << log();
}

// A figure beyond its byte (or, for the countdown in 100 ms steps, its two bytes) would program
// another timer: the setting is refused and nothing is sent. Disabled, nothing of it is sent.
TEST_F(WatchdogDriverTest, AFigureBeyondItsFieldIsNotProgrammed) {
  struct Case {
    WDTMonitorSetting rec;
    const char* logged;
  };
  // 6554 * 10 = 65540 is the first countdown too large for two bytes. 429496730 * 10 = 4294967300
  // does not fit 32 bits either: wrapped, it would be 4 and pass the check, so the logged figure
  // shows that the product is computed in a wider type.
  const Case cases[] = {
      {setting(1, 0x01, 0, 6554), "Initial countdown out of range : 65540 (0-65535)\n"},
      {setting(1, 0x01, 0, 429496730), "Initial countdown out of range : 4294967300"},
      {setting(1, 0x121, 0, 300), "Timer actions out of range : 289 (0-255)\n"},
      {setting(1, 0x21, 256, 300), "Pre-timeout interval out of range : 256 (0-255)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    RecordingDriver driver;
    EXPECT_EQ(setWDTDriver(c.rec), 1);
    EXPECT_TRUE(driver.requests.empty());
    EXPECT_NE(log().find(c.logged), std::string::npos) << log();
  }
  // The same kind of oversized figures pass when disabled. One request goes out, with no reset
  // after it.
  RecordingDriver driver;
  EXPECT_EQ(setWDTDriver(setting(0, 0x121, 256, 6554)), 0);
  ASSERT_EQ(driver.requests.size(), 1u);
}

TEST_F(WatchdogDriverTest, AMachineWithoutTheDriverIsReported) {
  sim::Simulator machine("zvx");
  EXPECT_EQ(checkWDTDriver(), 1);
  EXPECT_EQ(setWDTDriver(setting(1, 0x01, 0, 300)), 1);
  // The whole log is compared, so the two calls together write exactly these lines.
  EXPECT_EQ(log(),
            "CreateFile() error : \\\\.\\WDTDEV\n"
            "CreateFile error [INVALID_HANDLE_VALUE]\n");
}

TEST_F(WatchdogDriverTest, AFailedRequestFailsTheProgramming) {
  struct Case {
    uint32_t failing;
    std::vector<uint32_t> sent;
    const char* logged;
  };
  // The failing request is itself recorded. A failed set ends the sequence, so no reset follows to
  // start a timer with old values.
  const Case cases[] = {
      {IOCTL_SET_WATCHDOG_TIMER,
       {IOCTL_SET_WATCHDOG_TIMER},
       "DeviceIoControl error [IOCTL_SET_WATCHDOG_TIMER] bReturn = 0 0\n"},
      {IOCTL_RESET_WATCHDOG_TIMER,
       {IOCTL_SET_WATCHDOG_TIMER, IOCTL_RESET_WATCHDOG_TIMER},
       "DeviceIoControl error [IOCTL_RESET_WATCHDOG_TIMER] bReturn = 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    RecordingDriver driver;
    driver.failing_code = c.failing;
    EXPECT_EQ(setWDTDriver(setting(1, 0x01, 0, 300)), 1);
    std::vector<uint32_t> sent;
    for (const RecordingDriver::Request& r : driver.requests) sent.push_back(r.code);
    EXPECT_EQ(sent, c.sent);
    EXPECT_NE(log().find(c.logged), std::string::npos) << log();
  }
}

}  // namespace
