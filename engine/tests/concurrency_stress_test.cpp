// Several threads, and two processes, use the engine and the IPMI access library at once:
// ordinary requests beside requests bridged to the management engine, over the WMI transport and
// the driver, against the simulator in process and the daemon. Every answer must be the right
// one. Each thread runs a fixed number of rounds, and each child process ends itself when it
// takes too long.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_log.h"
#include "engine/initialize.h"
#include "engine/ipmi_request.h"
#include "engine/machine_info.h"
#include "engine/me_bridge.h"
#include "engine/node_manager.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/simulator.h"
#include "sim/wmi_provider.h"

extern char** environ;

namespace {

constexpr int kRounds = 10;
constexpr unsigned kChildSecondsMax = 90;

using Worker = std::function<bool(int round)>;

// Get Device ID answers the standard machine's device ID.
bool deviceIdRight(int) {
  uint8_t request[2] = {0x18, 0x01};
  uint8_t response[127] = {};
  BmcCommandDesc desc{request, response, sizeof request, 0};
  return bmcCommand(&desc) == 0 && desc.responseLength >= 4 && response[3] == 0x88;
}

// The same with the module selection changing under the other threads' requests: the standard
// machine answers on the default code and on module 0.
bool deviceIdWhileSwitchingModules(int round) {
  setBmcModule(round % 2 == 0 ? 0 : -1);
  const bool right = deviceIdRight(round);
  clearBmcModule();
  return right;
}

// Bridged: the three statistics blocks, each in its own place.
bool statisticsRight(int) {
  EcoStatusRec s{};
  return get_NodeManagerStatus(&s) == 0 && std::string(s.powerCurrent) == "230" &&
         std::string(s.cpuCurrent) == "10" && std::string(s.memCurrent) == "5";
}

// Bridged: policy 1 present, policy 2 missing, safe power capping present, then the range.
bool policiesRight(int) {
  NodeManagerPowerRec p{};
  return get_NodeManagerPowerInfo(&p) == 0 && std::string(p.paPower) == "400" &&
         p.paMissing == 0 && p.pnMissing == 1 && p.safeCapMissing == 0 &&
         std::string(p.powerMax) == "450";
}

// The engine's address found again in the SDR repository while bridged requests read it.
bool engineAddressRight(int) {
  const engine::MeAddress me = engine::meAddress();
  return get_SdrInfo() == 0 && me.slaveAddress == 0x2C && me.channel == 6;
}

// Runs each worker on a thread of its own for kRounds rounds; the number of wrong answers.
int runWorkers(const std::vector<Worker>& workers) {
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

const std::vector<Worker> kMixedWorkers = {deviceIdRight,   deviceIdWhileSwitchingModules,
                                           statisticsRight, policiesRight,
                                           statisticsRight, engineAddressRight};

class ConcurrencyStressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogFilePath(log_.c_str());
    engine::clearMachineInfo();
  }

  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_;
  std::string log_ = root_.file("BMC_Access.txt");
};

TEST_F(ConcurrencyStressTest, ThreadsOverTheWmiTransport) {
  sim::Simulator machine("standard");
  sim::WmiService wmi(machine);
  ASSERT_EQ(initializeBmcConfig(), 0);
  // Answers later than the bridge's first wait, so the polls for them run too.
  machine.set_me_latency(80);
  EXPECT_EQ(runWorkers(kMixedWorkers), 0);
}

TEST_F(ConcurrencyStressTest, ThreadsOverTheDriver) {
  sim::Simulator machine("standard");
  ASSERT_EQ(initializeBmcConfig(), 0);
  machine.set_me_latency(80);
  EXPECT_EQ(runWorkers(kMixedWorkers), 0);
}

// A running bmcsim serving the sysroot's sockets; ready once it has printed its ready line.
class Daemon {
 public:
  explicit Daemon(const std::string& sysroot) {
    int fds[2] = {-1, -1};
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> args = {BMCSIM_BINARY, "--sysroot", sysroot, "--profile", "standard"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, BMCSIM_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string line;
    char c;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    ready_ = line.rfind("bmcsim: ready", 0) == 0;
  }
  ~Daemon() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// One process of the two: its own log, then its threads; exits 0 when every answer was right.
[[noreturn]] void process(const std::string& log) {
  alarm(kChildSecondsMax);
  setLogFilePath(log.c_str());
  _exit(runWorkers({deviceIdRight, statisticsRight, policiesRight, deviceIdRight}) == 0 ? 0 : 1);
}

TEST_F(ConcurrencyStressTest, TwoProcessesOnTheDaemon) {
  Daemon daemon(root_.path());
  ASSERT_TRUE(daemon.ready());
  // Both processes start from what this one learnt: two initialisations at once would meet as
  // configuration-block transfers, which the BMC takes one at a time.
  ASSERT_EQ(initializeBmcConfig(), 0);
  std::vector<pid_t> children;
  for (const char* name : {"first.txt", "second.txt"}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) process(root_.file(name));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "wrong answers";
  }
}

}  // namespace
