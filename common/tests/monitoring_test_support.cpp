/*
 * Sets up and takes down the surroundings that the monitoring tests share, and gives them short
 * access to the registry. The constructor installs a message source and redirects the engine log
 * into the private sysroot; the registry helpers open a key anew on each call, so they see what
 * the tested code has just written. RecordingDriver answers the watchdog device inside the test
 * process for as long as it lives.
 */
#include "common/tests/monitoring_test_support.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include "common/message_text.h"
#include "common/watchdog_driver.h"
#include "platform/device.h"
#include "platform/registry.h"
#include "settings/tests/report_test_support.h"

namespace monitoring_test {
namespace {

// The texts of the configuration library's string table that the monitoring validators use.
bool english_text(uint32_t id, char* buffer, size_t size) {
  static const std::map<uint32_t, std::string> texts = {
      {1065, "Timeout"},
      {1066, "Interval"},
      {1100, "Enter %s."},
      {1101, "%s must be specified with digit.(%d-%d)"},
  };
  const auto it = texts.find(id);
  // The text needs room for its terminator: "Timeout" has 7 characters, so a buffer of 7 is
  // refused and one of 8 is enough.
  if (it == texts.end() || it->second.size() >= size) return false;
  std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
  return true;
}

}  // namespace

// log_path_ is built from sysroot_, which works because sysroot_ is declared first in the class.
MonitoringTest::MonitoringTest() : log_path_(sysroot_.file("BMC_Access.txt")) {
  setenv("TZ", "UTC0", 1);
  // Makes the C library take up the TZ value set just above.
  tzset();
  set_MessageTextSource(english_text);
  report_test::use_engine_log(log_path_);
}

// The text source outlives the fixture, so it is cleared here and not left for the next test.
MonitoringTest::~MonitoringTest() { set_MessageTextSource(nullptr); }

void MonitoringTest::create_keys(bool limits) {
  platform::registry::Key key;
  ASSERT_EQ(platform::registry::Key::create(kMonitoringParametersKey, key),
            platform::registry::Status::Ok);
  if (limits) {
    ASSERT_EQ(platform::registry::Key::create(kMonitoringLimitsKey, key),
              platform::registry::Status::Ok);
  }
}

// Opens the key without creating it, so create_keys() has to come first. A failed ASSERT leaves
// only this helper; the calling test runs on.
void MonitoringTest::set(const char* name, uint32_t value, const char* key) {
  platform::registry::Key k;
  ASSERT_EQ(platform::registry::Key::open(key, k), platform::registry::Status::Ok) << key;
  ASSERT_EQ(k.set_dword(name, value), platform::registry::Status::Ok);
}

// Removing a value that is not there fails the test.
void MonitoringTest::remove(const char* name, const char* key) {
  platform::registry::Key k;
  ASSERT_EQ(platform::registry::Key::open(key, k), platform::registry::Status::Ok) << key;
  ASSERT_EQ(k.delete_value(name), platform::registry::Status::Ok);
}

// A missing key, a missing value and a value of another type all give nullopt, and none of them
// fails the test.
std::optional<uint32_t> MonitoringTest::get(const char* name, const char* key) {
  platform::registry::Key k;
  uint32_t value = 0;
  if (platform::registry::Key::open(key, k) != platform::registry::Status::Ok ||
      k.get_dword(name, value) != platform::registry::Status::Ok) {
    return std::nullopt;
  }
  return value;
}

std::string MonitoringTest::log() const { return report_test::engine_log_messages(log_path_); }

RecordingDriver::RecordingDriver() {
  platform::device::serve_in_process(
      kWatchdogDevice, [this](uint32_t code, const std::vector<uint8_t>& input, uint32_t) {
        // Recorded before the outcome is decided, so refused requests are in the list too.
        requests.push_back({code, input});
        platform::device::IoctlReply reply;
        // failing_code is read at each request, so a test can set it after construction.
        reply.ok = code != failing_code;
        reply.output = {0x00};
        return reply;
      });
}

// The handler holds a pointer to this object, so it has to be withdrawn before the object goes.
RecordingDriver::~RecordingDriver() { platform::device::stop_serving_in_process(kWatchdogDevice); }

}  // namespace monitoring_test
