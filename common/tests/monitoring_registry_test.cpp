/*
 * Checks how the monitoring records travel between memory, the registry and the watchdog driver.
 * Loading fills a record from two registry keys, one for settings and one for limits, and needs a
 * driver to be present. Storing a watchdog record writes the registry first and then programs the
 * driver, putting the old values back if the driver refuses; storing a shutdown record touches the
 * registry only. The tests rebuild the keys for each case where values left by the previous one
 * would hide a mistake.
 */
#include "common/monitoring_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/tests/monitoring_test_support.h"
#include "common/watchdog_driver.h"
#include "platform/registry.h"
#include "sim/simulator.h"

namespace {

using Bytes = std::vector<uint8_t>;
using monitoring_test::MonitoringTest;
using monitoring_test::RecordingDriver;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own. No key
// exists until a test calls create_keys().
class MonitoringRegistryTest : public MonitoringTest {};

// One registry value to plant. Without an explicit key it goes to the settings key, so only the
// limits name theirs.
struct Stored {
  const char* name;
  uint32_t value;
  const char* key = kMonitoringParametersKey;
};

// Every settings value and limit of both records.
const std::vector<Stored> kFullRegistry = {
    {kWDTEnable, 1},
    {kWDTCountValue, 300},
    {kWDTPollingTime, 45},
    {kWDTTimeoutAction, 0x21},
    {kWDTPreTimeoutInterval, 10},
    {kSDMonitorEnable, 1},
    {kSDCountValue, 900},
    {kSDTimeoutAction, 0x02},
    {kWDTCountValueMax, 1200, kMonitoringLimitsKey},
    {kWDTCountValueMin, 120, kMonitoringLimitsKey},
    {kWDTPollingTimeMax, 90, kMonitoringLimitsKey},
    {kWDTPollingTimeMin, 15, kMonitoringLimitsKey},
    {kSDCountValueMax, 3000, kMonitoringLimitsKey},
    {kSDCountValueMin, 600, kMonitoringLimitsKey},
};

// The fields of both records that the registry fills, in one comparable list.
std::vector<uint32_t> loaded(const WDTMonitorSetting& w, const SDMonitorSetting& s) {
  // The order is that of Case::expected below: five watchdog settings, three shutdown settings,
  // then the limits with each maximum before its minimum.
  return {w.enable,      w.timeout,     w.interval,   w.actions,    w.preTimeout,
          s.enable,      s.timeout,     s.action,     w.timeoutMax, w.timeoutMin,
          w.intervalMax, w.intervalMin, s.timeoutMax, s.timeoutMin};
}

TEST_F(MonitoringRegistryTest, LoadingKeepsWhatIsStoredAndTakesPresetsForWhatIsMissing) {
  struct Case {
    const char* label;
    bool limitsKey;
    std::vector<const char*> missing;
    std::vector<uint32_t> expected;
  };
  // A missing setting loads as 0, a missing limit as its preset. In "scattered gaps" the enable,
  // interval and shutdown timeout become 0, while the lost watchdog minimum becomes 60 instead of
  // the stored 120. Without the subkey the last six numbers are the presets.
  const Case cases[] = {
      {"everything stored",
       true,
       {},
       {1, 300, 45, 0x21, 10, 1, 900, 2, 1200, 120, 90, 15, 3000, 600}},
      // A value that cannot be read does not hide the ones after it.
      {"no pre-timeout",
       true,
       {kWDTPreTimeoutInterval},
       {1, 300, 45, 0x21, 0, 1, 900, 2, 1200, 120, 90, 15, 3000, 600}},
      {"scattered gaps",
       true,
       {kWDTEnable, kWDTPollingTime, kSDCountValue, kWDTCountValueMin},
       {0, 300, 0, 0x21, 10, 1, 0, 2, 1200, 60, 90, 15, 3000, 600}},
      {"no default subkey",
       false,
       {},
       {1, 300, 45, 0x21, 10, 1, 900, 2, 600, 60, 60, 30, 6000, 300}},
  };
  // Loading returns 1 without a driver, so one has to be running although these cases look only at
  // the registry.
  sim::Simulator machine("standard");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Removes the whole tree, so that a value planted by the previous case cannot fill a gap meant
    // for this one.
    platform::registry::delete_key("SYSTEM");
    create_keys(c.limitsKey);
    for (const Stored& s : kFullRegistry) {
      // set() would fail on the absent subkey. This compares pointers, which works because the
      // entries take their key from the same constant; the names below are compared as text.
      if (!c.limitsKey && s.key == kMonitoringLimitsKey) continue;
      bool skip = false;
      for (const char* m : c.missing) skip = skip || std::strcmp(m, s.name) == 0;
      if (!skip) set(s.name, s.value, s.key);
    }
    WDTMonitorSetting wdt;
    SDMonitorSetting sd;
    // A field that loading forgets would keep 0x5A5A5A5A, which is none of the expected numbers.
    // Starting from zero would hide a missing setting, since that is expected to be 0.
    std::memset(&wdt, 0x5A, sizeof wdt);
    std::memset(&sd, 0x5A, sizeof sd);
    // Gaps are no failure: the status is 0 even when values are missing.
    EXPECT_EQ(loadWDTMonitorSetting(&wdt), 0);
    EXPECT_EQ(loadSDMonitorSetting(&sd), 0);
    EXPECT_EQ(loaded(wdt, sd), c.expected);
  }
}

TEST_F(MonitoringRegistryTest, ReadingAListReportsAnyValueItCouldNotRead) {
  create_keys();
  set(kWDTEnable, 1);
  set(kWDTTimeoutAction, 3);
  platform::registry::Key key;
  ASSERT_EQ(platform::registry::Key::open(kMonitoringParametersKey, key),
            platform::registry::Status::Ok);
  // The value exists under the right name but with another type, which has to count as unreadable
  // just like the absent polling time.
  key.set_string(kWDTCountValue, "300");  // not a DWORD: unreadable

  // Each entry starts at 7, a value not stored in the registry, so an untouched entry can be told
  // from one that was read.
  RegistryValueEntry items[] = {
      {7, kMonitoringParametersKey, kWDTEnable},
      {7, kMonitoringParametersKey, kWDTCountValue},
      {7, kMonitoringParametersKey, kWDTPollingTime},
      {7, kMonitoringParametersKey, kWDTTimeoutAction},
  };
  // The status reports the two failures, but reading goes on past them: the last entry still gets
  // its 3.
  EXPECT_EQ(getRegistryValues(items, 4), 1);
  EXPECT_EQ(items[0].value, 1u);
  EXPECT_EQ(items[1].value, 7u);
  EXPECT_EQ(items[2].value, 7u);
  EXPECT_EQ(items[3].value, 3u);
  // With a count of 1 only the readable first entry is looked at, so the later failures do not
  // matter.
  EXPECT_EQ(getRegistryValues(items, 1), 0);
}

TEST_F(MonitoringRegistryTest, LoadingWithoutTheDriverReadsNothing) {
  sim::Simulator machine("zvx");
  create_keys();
  set(kWDTEnable, 1);
  WDTMonitorSetting wdt = {};
  SDMonitorSetting sd = {};
  // A marker: 77 must survive, which shows that the presets are not filled in either. The shutdown
  // maximum likewise stays 0 and does not become 6000.
  wdt.timeoutMax = 77;
  EXPECT_EQ(loadWDTMonitorSetting(&wdt), 1);
  EXPECT_EQ(loadSDMonitorSetting(&sd), 1);
  EXPECT_EQ(wdt.enable, 0u);
  EXPECT_EQ(wdt.timeoutMax, 77u);
  EXPECT_EQ(sd.timeoutMax, 0u);
}

TEST_F(MonitoringRegistryTest, WritingNeedsAnExistingKey) {
  // The fixture has not created any key yet, so the write has nothing to open.
  EXPECT_EQ(setRegstory(kMonitoringParametersKey, kWDTEnable, 5), 1);
  EXPECT_EQ(log(),
            "setRegistory() error. key:[SYSTEM\\CurrentControlSet\\Services\\QYXRAS\\Parameters] "
            "value:[5]\n");
  platform::registry::Key key;
  EXPECT_EQ(platform::registry::Key::open(kMonitoringParametersKey, key),
            platform::registry::Status::NotFound)
      << "the key is never created";

  create_keys();
  EXPECT_EQ(setRegstory(kMonitoringParametersKey, kWDTEnable, 5), 0);
  EXPECT_EQ(get(kWDTEnable), 5u);
}

// The limits stay 0 in this record and storing it still succeeds, so the ranges have to be checked
// before the store is called.
WDTMonitorSetting wdt_setting(uint32_t enable) {
  WDTMonitorSetting rec = {};
  rec.enable = enable;
  rec.timeout = 300;
  rec.interval = 45;
  rec.actions = 0x21;
  rec.preTimeout = 10;
  return rec;
}

TEST_F(MonitoringRegistryTest, StoringTheWatchdogWritesTheRegistryAndProgramsTheDriver) {
  struct Case {
    const char* label;
    uint32_t enable;
    // nullopt demands that the value is absent, which differs from a stored 0.
    std::map<std::string, std::optional<uint32_t>> registry;
    Bytes programmed;
    bool running;
  };
  // The driver gets 300 seconds as 3000 tenths, 0x0BB8 with the low byte first. The 0x0A is the
  // record's own pre-timeout of 10, as these cases put none in the registry. When disabled, the
  // actions, pre-timeout and countdown go out as 0, whatever the record holds.
  const Case cases[] = {
      {"enabled",
       1,
       {{kWDTEnable, 1}, {kWDTCountValue, 300}, {kWDTPollingTime, 45}, {kWDTTimeoutAction, 0x21}},
       {0x04, 0x21, 0x0A, 0x3E, 0xB8, 0x0B},
       true},
      // Disabled writes only the enable value: the other values keep what they held.
      {"disabled",
       0,
       {{kWDTEnable, 0},
        {kWDTCountValue, 120},
        {kWDTPollingTime, std::nullopt},
        {kWDTTimeoutAction, 1}},
       {0x04, 0x00, 0x00, 0x3E, 0x00, 0x00},
       false},
  };
  sim::Simulator machine("standard");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The second case expects the polling time to be absent, but the first one writes it, so the
    // keys have to start afresh.
    platform::registry::delete_key("SYSTEM");
    create_keys();
    set(kWDTEnable, 1);
    set(kWDTCountValue, 120);
    set(kWDTTimeoutAction, 1);

    EXPECT_EQ(storeWDTMonitorSetting(wdt_setting(c.enable)), 0);
    for (const auto& [name, value] : c.registry) EXPECT_EQ(get(name.c_str()), value) << name;
    EXPECT_EQ(machine.watchdog().programmed, c.programmed);
    EXPECT_EQ(machine.watchdog().running, c.running);
  }
}

TEST_F(MonitoringRegistryTest, AFailedDriverLeavesTheRegistryAndTheDriverAsTheyWere) {
  // The two requests that enabling needs fail in turn, so the values must be put back whether the
  // timer is refused when it is set or when it is started.
  for (uint32_t failing : {IOCTL_SET_WATCHDOG_TIMER, IOCTL_RESET_WATCHDOG_TIMER}) {
    SCOPED_TRACE(failing);
    platform::registry::delete_key("SYSTEM");
    create_keys();
    set(kWDTEnable, 0);
    set(kWDTCountValue, 120);
    set(kWDTTimeoutAction, 1);
    // Created anew in each round, so its request list holds only what this store sent.
    RecordingDriver driver;
    driver.failing_code = failing;

    EXPECT_EQ(storeWDTMonitorSetting(wdt_setting(1)), 1);
    // By now 1, 300, 45 and 0x21 had been written; the old values have to be back.
    EXPECT_EQ(get(kWDTEnable), 0u);
    EXPECT_EQ(get(kWDTCountValue), 120u);
    EXPECT_EQ(get(kWDTPollingTime), std::nullopt) << "a value that was not there is removed";
    EXPECT_EQ(get(kWDTTimeoutAction), 1u);
    // The driver is programmed again with what the registry holds: stopped.
    ASSERT_FALSE(driver.requests.empty());
    // A request is recorded before its reply is decided, so this last one is seen even in the
    // round where setting the timer is the code that fails.
    EXPECT_EQ(
        driver.requests.back(),
        (RecordingDriver::Request{IOCTL_SET_WATCHDOG_TIMER, {0x04, 0x00, 0x00, 0x3E, 0x00, 0x00}}));
  }
}

TEST_F(MonitoringRegistryTest, AFailedWriteStopsBeforeTheDriver) {
  RecordingDriver driver;
  // The parent key is missing, so the first write already fails and the store gives up.
  EXPECT_EQ(storeWDTMonitorSetting(wdt_setting(1)), 1) << "no Parameters key";
  EXPECT_EQ(storeSDMonitorSetting(SDMonitorSetting{1, 900, "900", 2, 300, 6000}), 1);
  EXPECT_TRUE(driver.requests.empty());
  // One line for each store, both with value 1: the enable value is written first, and nothing is
  // tried after it fails.
  EXPECT_EQ(log(),
            "setRegistory() error. key:[SYSTEM\\CurrentControlSet\\Services\\QYXRAS\\Parameters] "
            "value:[1]\n"
            "setRegistory() error. key:[SYSTEM\\CurrentControlSet\\Services\\QYXRAS\\Parameters] "
            "value:[1]\n");
}

TEST_F(MonitoringRegistryTest, StoringShutdownMonitoringLeavesTheDriverAlone) {
  RecordingDriver driver;
  create_keys();
  set(kSDCountValue, 600);
  set(kSDTimeoutAction, 3);

  // Switched off, only the enable value is written; the 900 and the 2 in the record are ignored
  // and the stored 600 and 3 stay.
  EXPECT_EQ(storeSDMonitorSetting(SDMonitorSetting{0, 900, "900", 2, 300, 6000}), 0);
  EXPECT_EQ(get(kSDMonitorEnable), 0u);
  EXPECT_EQ(get(kSDCountValue), 600u);
  EXPECT_EQ(get(kSDTimeoutAction), 3u);

  // Switched on, all three values are replaced. The driver list is checked after both stores, so
  // it covers either path.
  EXPECT_EQ(storeSDMonitorSetting(SDMonitorSetting{1, 900, "900", 0x22, 300, 6000}), 0);
  EXPECT_EQ(get(kSDMonitorEnable), 1u);
  EXPECT_EQ(get(kSDCountValue), 900u);
  EXPECT_EQ(get(kSDTimeoutAction), 0x22u);
  EXPECT_TRUE(driver.requests.empty());
}

}  // namespace
