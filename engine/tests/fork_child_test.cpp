// A process whose other thread keeps making requests, bridged ones to a slow management engine
// among them, forks; each child uses the library at once. Parent and children reach one
// simulated BMC through its sockets and share one test clock. A child that hangs ends itself
// (platform/testing/hang_guard.h) and fails the case.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/config_block.h"
#include "engine/engine_log.h"
#include "engine/initialize.h"
#include "engine/machine_info.h"
#include "engine/node_manager.h"
#include "engine/tests/fresh_engine.h"
#include "platform/clock.h"
#include "platform/testing/hang_guard.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/simulator.h"

namespace {

constexpr int kChildren = 12;

enum Fault { kDeviceIdWrong = 1, kStatisticsWrong, kSettingsWrong };

// Exits 0 when the machine's identity, the engine's statistics and a settings group (read as
// every settings getter reads its group) came right.
[[noreturn]] void useTheLibrary() {
  testing_support::progressed();
  if (getDeviceID() != 0 || engine::machineInfo().deviceId != 0x88) _exit(kDeviceIdWrong);
  testing_support::progressed();
  EcoStatusRec statistics{};
  if (get_NodeManagerStatus(&statistics) != 0 || std::string(statistics.powerCurrent) != "230") {
    _exit(kStatisticsWrong);
  }
  testing_support::progressed();
  char* basic = nullptr;
  const bool read = getBmcBackupData(KindBasic, &basic) == 0 &&
                    std::string(basic).find("\"BASICCONFIG\"") != std::string::npos;
  std::free(basic);
  _exit(read ? 0 : kSettingsWrong);
}

class ForkChildTest : public ::testing::Test {
 protected:
  void SetUp() override { engine_testing::freshEngine(); }

  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_{platform::clock::TestClock::Scope::Shared};
};

TEST_F(ForkChildTest, ChildrenForkedBesideABusyThreadUseTheLibrary) {
#if defined(__SANITIZE_ADDRESS__)
  // This compiler's AddressSanitizer takes its allocator's locks without making way for fork: a
  // child forked while another thread allocates may hang in it. The ThreadSanitizer build of
  // scripts/test-threads runs this case.
  GTEST_SKIP() << "AddressSanitizer's allocator is not safe across fork";
#endif
  sim::Simulator::Options sockets;
  sockets.in_process = false;
  sockets.sockets = true;
  sim::Simulator machine("standard", sockets);
  ASSERT_TRUE(machine.serving());
  setLogFilePath(root_.file("BMC_Access.txt").c_str());
  ASSERT_EQ(initializeBmcConfig(), 0);
  // Each bridged exchange polls for its answer, holding the exchange lock.
  machine.set_me_latency(300);

  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread busy([&] {
    while (!stop) {
      ++rounds;
      getDeviceID();
      EcoStatusRec statistics{};
      get_NodeManagerStatus(&statistics);
    }
  });
  while (rounds == 0) std::this_thread::yield();

  // One child that hung is enough: the others are not waited for.
  int stuck = 0;
  for (int i = 0; i < kChildren && stuck == 0; ++i) {
    const pid_t child = fork();
    if (child == 0) useTheLibrary();
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
      ADD_FAILURE() << "fork or wait failed";
      break;
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
      ++stuck;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "child " << i << ": status " << status;
    }
  }
  stop = true;
  busy.join();
  EXPECT_EQ(stuck, 0) << "a child hung";
}

}  // namespace
