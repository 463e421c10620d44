#pragma once
// A simulated machine under the engine for the power, battery and initialisation tests: its
// own sysroot, the test clock, the access log, and helpers that read the journal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine_log.h"
#include "engine/initialize.h"
#include "engine/machine_info.h"
#include "engine/tests/read_text.h"
#include "engine/tests/sim_machine.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "engine/tests/fresh_engine.h"

namespace engine_testing {

using Bytes = std::vector<uint8_t>;

class PowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    freshEngine();
    setLogFilePath(log.c_str());
    engine::clearMachineInfo();
  }

  // A shipped profile, or one with patch (JSON members) merged over it.
  SimMachine& become(const std::string& profile, const std::string& patch = {}) {
    machine_.reset();
    machine_ = makeMachine(profile, patch, root.file("profiles"));
    return *machine_;
  }

  // The standard machine started while its engine is silent: the ECO probe stops at its memory
  // throttling step. The journal starts empty after it.
  void startWhileTheEngineIsSilent() {
    become("standard");
    sim().set_me_latency(sim::Simulator::kSilentEngineMs);
    ASSERT_EQ(initializeBmcConfig(), 0);
    ASSERT_EQ(engine::machineInfo().ecoProbeState, 2u);
    sim().clear_journal();
  }

  SimMachine& machine() { return *machine_; }
  sim::Simulator& sim() { return machine_->sim(); }

  // Node Manager requests that went to the management engine with this command: their data
  // after the manufacturer ID.
  std::vector<Bytes> bridged(uint8_t command) const {
    std::vector<Bytes> found;
    for (const Bytes& r : machine_->requestsOf(0x06, 0x34)) {
      // 18 34 channel rsSA netfn cs 20 AA command data... checksum
      if (r.size() >= 13 && (r[4] >> 2) == 0x2E && r[8] == command) {
        found.emplace_back(r.begin() + 12, r.end() - 1);
      }
    }
    return found;
  }

  std::string logText() const { return readText(log); }

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  std::string log = root.file("BMC_Access.txt");

 private:
  std::unique_ptr<SimMachine> machine_;
};

}  // namespace engine_testing
