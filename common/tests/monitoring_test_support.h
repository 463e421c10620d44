#pragma once
// Fixture of the monitoring tests: a private sysroot with the reliability service's keys, the
// test clock, the engine log, and the validators' English texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/monitoring_registry.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"

namespace monitoring_test {

class MonitoringTest : public testing::Test {
 protected:
  MonitoringTest();
  ~MonitoringTest() override;

  // Creates the Parameters key and, when asked, its default subkey (both empty).
  void create_keys(bool limits = true);
  void set(const char* name, uint32_t value, const char* key = kMonitoringParametersKey);
  void remove(const char* name, const char* key = kMonitoringParametersKey);
  std::optional<uint32_t> get(const char* name, const char* key = kMonitoringParametersKey);
  // The messages the engine log holds, one per line.
  std::string log() const;

  testing_support::TempSysroot sysroot_;
  platform::clock::TestClock clock_;
  std::string log_path_;
};

// A watchdog driver of our own that records every request and can fail one control code.
class RecordingDriver {
 public:
  struct Request {
    uint32_t code;
    std::vector<uint8_t> input;
    bool operator==(const Request&) const = default;
  };

  RecordingDriver();
  ~RecordingDriver();
  RecordingDriver(const RecordingDriver&) = delete;
  RecordingDriver& operator=(const RecordingDriver&) = delete;

  uint32_t failing_code = 0;
  std::vector<Request> requests;
};

}  // namespace monitoring_test
