#pragma once
// A machine for Brastow's tests: its own sysroot with an installation folder in the registry,
// the test clock, and devices served in process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device/ipmiaccess/brastow_internal.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/registry.h"
#include "platform/testing/temp_sysroot.h"
#include "platform/wmi_provider.h"

namespace brastow_test {

// One control request as a device received it.
struct Received {
  uint32_t code;
  std::vector<uint8_t> input;
  uint32_t output_size;
};

class MachineTest : public ::testing::Test {
 protected:
  MachineTest() {
    brastow::reset_transport_choice_for_testing();
    brastow::reset_access_log_for_testing();
    setenv("TZ", "UTC", 1);
    tzset();
    install_ = sysroot_.file("install");
    std::filesystem::create_directories(install_ + "/logs");
    platform::registry::Key key;
    platform::registry::Key::create("SOFTWARE\\QYX\\HALWICK", key);
    key.set_string("PathName", install_);
  }
  ~MachineTest() override {
    for (const auto& name : served_) platform::device::stop_serving_in_process(name);
  }

  // Serves a device that answers every request with reply (ok false: the request fails).
  void serve(const std::string& name,
             std::function<platform::device::IoctlReply(const Received&)> reply) {
    served_.push_back(name);
    platform::device::serve_in_process(
        name, [this, reply](uint32_t code, const std::vector<uint8_t>& in, uint32_t out_size) {
          received_.push_back({code, in, out_size});
          return reply(received_.back());
        });
  }
  void serve_bytes(const std::string& name, std::vector<uint8_t> output) {
    serve(name, [output](const Received&) { return platform::device::IoctlReply{true, output}; });
  }
  void serve_wmi() {
    served_.push_back(platform::wmi::kDeviceName);
    platform::wmi::serve_in_process(wmi_);
  }

  std::vector<std::string> log_lines() const {
    std::ifstream in(install_ + "/logs/BMC_Access.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  testing_support::TempSysroot sysroot_;
  platform::clock::TestClock clock_;
  std::string install_;
  std::vector<std::string> served_;
  std::vector<Received> received_;
  std::shared_ptr<platform::wmi::MachineProvider> wmi_ =
      std::make_shared<platform::wmi::MachineProvider>();
};

}  // namespace brastow_test
