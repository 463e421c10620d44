#pragma once
// A simulated machine of any profile under the real engine, for the exchange tests: a fresh
// sysroot and test clock, the engine log in the sysroot, and the machine identified as the
// program's start-up identifies it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/engine_log.h"
#include "engine/initialize.h"
#include "engine/machine_info.h"
#include "engine/tests/fresh_engine.h"
#include "engine/tests/sim_machine.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/config_image.h"
#include "settings/engine_calls.h"
#include "settings/exchange_calls.h"

namespace settings_testing {

class ExchangeTest : public ::testing::Test {
 public:
  void SetUp() override {
    engine_testing::freshEngine();
    setLogFilePath(log.c_str());
    settings::config_image() = settings::BmcConfigImage{};
  }
  // Cases stand in for single engine calls; later cases get the engine's own.
  void TearDown() override {
    settings::engine() = settings::engine_defaults();
    settings::exchange_engine() = settings::exchange_engine_defaults();
  }

  // The profile `base` with `patch` (JSON members) merged over it, identified.
  engine_testing::SimMachine& become(const std::string& base, const std::string& patch = {}) {
    machine_.reset();
    // The profile keeps its name, which selects the BMC's factory documents; the machine starts
    // from a fresh state.
    engine_testing::writeProfile(profiles, base, base, "{" + patch + "}");
    std::filesystem::remove(root.file("bmcsim/" + base + ".state.json"));
    machine_ = std::make_unique<engine_testing::SimMachine>(base, profiles);
    engine::clearMachineInfo();
    EXPECT_EQ(getDeviceID(), 0);
    EXPECT_EQ(checkTargetMachine(engine::machineInfo().deviceId), 0);
    getBiosSupportInfo();
    get_PartitionNumber();
    return *machine_;
  }

  sim::Simulator& sim() { return machine_->sim(); }
  engine_testing::SimMachine& machine() { return *machine_; }

  std::string logText() const {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  std::string log = root.file("BMC_Access.txt");
  std::string profiles = root.file("profiles");

 private:
  std::unique_ptr<engine_testing::SimMachine> machine_;
};

}  // namespace settings_testing
