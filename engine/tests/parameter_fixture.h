#pragma once
// A standard machine on the simulator for the parameter commands' tests: a profile patch per
// test, the requests of one command read from the journal, failures scripted through the
// request layer's ten attempts, and the engine log.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/tests/read_text.h"
#include "engine/tests/sim_machine.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "engine/tests/fresh_engine.h"

namespace engine_testing {

using Bytes = std::vector<uint8_t>;

class ParameterTest : public ::testing::Test {
 public:
  void SetUp() override {
    freshEngine();
    setLogFilePath(log.c_str());
    become();
  }

  // The standard machine with patch (JSON members) merged over its profile; a fresh state.
  SimMachine& become(const std::string& patch = {}) {
    machine_.reset();
    const std::string name = "standard-params" + std::to_string(++machines_);
    writeProfile(profiles, name, "standard", "{" + patch + "}");
    machine_ = std::make_unique<SimMachine>(name, profiles);
    return *machine_;
  }

  sim::Simulator& sim() { return machine_->sim(); }
  std::vector<Bytes> sent(uint8_t netfn, uint8_t cmd) const {
    return machine_->requestsOf(netfn, cmd);
  }
  std::vector<Bytes> sentAll() const {
    std::vector<Bytes> all;
    for (const auto& entry : machine_->sim().journal()) all.push_back(entry.request);
    return all;
  }

  // The next request of that NetFn and command starting with lead fails on every attempt.
  void failNext(uint8_t netfn, uint8_t cmd, Bytes lead) {
    sim().script_completion_codes(netfn, cmd, std::move(lead), Bytes(engine::kIpmiAttempts, 0xCC));
  }

  std::string logText() const { return readText(log); }

  // Calls refused before anything is sent: each, on a fresh machine, returns -1, leaves the
  // journal empty and logs its line.
  struct Refused {
    const char* what;
    std::function<int()> call;
    const char* line;
  };
  void expectRefusedUnsent(const std::vector<Refused>& cases) {
    for (const Refused& c : cases) {
      SCOPED_TRACE(c.what);
      become();
      EXPECT_EQ(c.call(), -1);
      EXPECT_TRUE(sim().journal().empty());
      EXPECT_NE(logText().find(c.line), std::string::npos) << c.line;
    }
  }

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  std::string log = root.file("BMC_Access.txt");
  std::string profiles = root.file("profiles");
  std::unique_ptr<SimMachine> machine_;
  int machines_ = 0;
};

}  // namespace engine_testing
