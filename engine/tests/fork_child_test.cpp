// A process whose other thread keeps making requests, bridged ones to a slow management engine
// among them, forks; each child uses the library at once, against the simulator daemon that
// parent and children share. A child that hangs is ended by its alarm and counted.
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
#include "engine/tests/sim_machine.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/tests/daemon_process.h"

namespace {

constexpr int kChildren = 12;
constexpr unsigned kChildSecondsMax = 20;
constexpr const char* kEngineLatencyMs = "300";

enum Fault { kDeviceIdWrong = 1, kSettingsWrong };

// Exits 0 when the machine's identity and a settings group (read as every settings getter reads
// its group) came right.
[[noreturn]] void useTheLibrary() {
  alarm(kChildSecondsMax);
  if (getDeviceID() != 0 || engine::machineInfo().deviceId != 0x88) _exit(kDeviceIdWrong);
  // Returning is what counts here: on the test clock the bridge may give up on the slow engine
  // before its answers come.
  EcoStatusRec statistics{};
  get_NodeManagerStatus(&statistics);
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
  platform::clock::TestClock clock_;
};

TEST_F(ForkChildTest, ChildrenForkedBesideABusyThreadUseTheLibrary) {
#if defined(__SANITIZE_ADDRESS__)
  // This compiler's AddressSanitizer takes its allocator's locks without making way for fork: a
  // child forked while the other thread allocates may hang in it. The ThreadSanitizer build of
  // scripts/test-threads runs this case.
  GTEST_SKIP() << "AddressSanitizer's allocator is not safe across fork";
#endif
  // Requests go through the IPMI driver's socket, on which each thread keeps its connection.
  const std::string profiles = engine_testing::writeProfile(
      root_.file("profiles"), "standard-driver", "standard", R"({"wmi": {"ipmi": false}})");
  simtest::Daemon daemon(BMCSIM_BINARY, root_.path(), "standard-driver", profiles);
  ASSERT_TRUE(daemon.ready());
  setLogFilePath(root_.file("BMC_Access.txt").c_str());
  ASSERT_EQ(initializeBmcConfig(), 0);
  ASSERT_EQ(simtest::exit_status(simtest::spawn(
                {BMCSIM_BINARY, "ctl", "--sysroot", root_.path(), "me-latency", kEngineLatencyMs},
                nullptr)),
            0);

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

  int stuck = 0;
  for (int i = 0; i < kChildren; ++i) {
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
  EXPECT_EQ(stuck, 0) << stuck << " of " << kChildren << " children hung";
}

}  // namespace
