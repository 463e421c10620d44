#pragma once
// Threads using the engine and the IPMI access library at once, each checking every answer it
// gets from the standard machine; the fixture of the concurrency tests.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/machine_info.h"
#include "engine/me_bridge.h"
#include "engine/node_manager.h"
#include "engine/tests/fresh_engine.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"

namespace engine_testing {

inline constexpr int kRounds = 10;

using Worker = std::function<bool(int round)>;

// Get Device ID answers the standard machine's device ID.
inline bool deviceIdRight(int) {
  uint8_t request[2] = {0x18, 0x01};
  uint8_t response[127] = {};
  BmcCommandDesc desc{request, response, sizeof request, 0};
  return bmcCommand(&desc) == 0 && desc.responseLength >= 4 && response[3] == 0x88;
}

// The same with the module selection changing under the other threads' requests: the standard
// machine answers on the default code and on module 0.
inline bool deviceIdWhileSwitchingModules(int round) {
  setBmcModule(round % 2 == 0 ? 0 : -1);
  const bool right = deviceIdRight(round);
  clearBmcModule();
  return right;
}

// Bridged: the three statistics blocks, each in its own place.
inline bool statisticsRight(int) {
  EcoStatusRec s{};
  return get_NodeManagerStatus(&s) == 0 && std::string(s.powerCurrent) == "230" &&
         std::string(s.cpuCurrent) == "10" && std::string(s.memCurrent) == "5";
}

// Bridged: policy 1 present, policy 2 missing, safe power capping present, then the range.
inline bool policiesRight(int) {
  NodeManagerPowerRec p{};
  return get_NodeManagerPowerInfo(&p) == 0 && std::string(p.paPower) == "400" && p.paMissing == 0 &&
         p.pnMissing == 1 && p.safeCapMissing == 0 && std::string(p.powerMax) == "450";
}

// The engine's address found again in the SDR repository while bridged requests read it.
inline bool engineAddressRight(int) {
  const engine::MeAddress me = engine::meAddress().value();
  return get_SdrInfo() == 0 && me.slaveAddress == 0x2C && me.channel == 6;
}

// Runs each worker on a thread of its own for kRounds rounds; the number of wrong answers.
inline int runWorkers(const std::vector<Worker>& workers) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (const Worker& work : workers) {
    threads.emplace_back([&wrong, &work] {
      for (int round = 0; round < kRounds; ++round) {
        if (!work(round)) ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  return wrong.load();
}

inline const std::vector<Worker> kMixedWorkers = {deviceIdRight,   deviceIdWhileSwitchingModules,
                                                  statisticsRight, policiesRight,
                                                  statisticsRight, engineAddressRight};

class ConcurrencyStressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    freshEngine();
    setLogFilePath(log_.c_str());
  }

  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_;
  std::string log_ = root_.file("BMC_Access.txt");
};

}  // namespace engine_testing
