#pragma once
// The settings library on the real engine and a simulated machine: the engine identifies the
// machine of a profile, the library's call tables are bound to the engine's functions, and
// the simulator's journal tells what reached the BMC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/tests/sim_machine.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/engine_calls.h"
#include "settings/exchange_calls.h"

namespace settings_test {

// Puts a text into a record field as a page would leave it: the rest of the field zeroed, so
// that records compare byte for byte.
template <size_t N>
void put_text(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}

class SimEngineTest : public ::testing::Test {
 protected:
  SimEngineTest();
  ~SimEngineTest() override;

  // A fresh machine of a shipped profile holding its factory documents, identified, with the
  // network kind set; patch (JSON members) is merged over the profile.
  void become(const std::string& profile, int network_kind = 2, const std::string& patch = {});

  sim::Simulator& sim() { return machine_->sim(); }
  size_t requests() const { return machine_->requestCount(); }
  std::string log_text() const;

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  std::string log = root.file("BMC_Access.txt");
  std::string profiles = root.file("profiles");

 private:
  std::unique_ptr<engine_testing::SimMachine> machine_;
  settings::EngineCalls saved_engine_;
  settings::ExchangeCalls saved_exchange_;
  int machines_ = 0;
};

}  // namespace settings_test
