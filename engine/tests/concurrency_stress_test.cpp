// Several threads, and two processes, use the engine and the IPMI access library at once:
// ordinary requests beside requests bridged to the management engine, over the WMI transport,
// against the simulator in process and the daemon. Every answer must be the right one. Each
// thread runs a fixed number of rounds, and each child process ends itself when none of its
// rounds has ended for a long while (platform/testing/hang_guard.h).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/initialize.h"
#include "engine/tests/concurrency_stress.h"
#include "platform/testing/hang_guard.h"
#include "sim/simulator.h"
#include "sim/wmi_provider.h"

extern char** environ;

namespace {

using engine_testing::ConcurrencyStressTest;
using engine_testing::deviceIdRight;
using engine_testing::kMixedWorkers;
using engine_testing::policiesRight;
using engine_testing::runWorkers;
using engine_testing::statisticsRight;
using engine_testing::Worker;

TEST_F(ConcurrencyStressTest, ThreadsOverTheWmiTransport) {
  sim::Simulator machine("standard");
  sim::WmiService wmi(machine);
  ASSERT_EQ(initializeBmcConfig(), 0);
  // Answers later than the bridge's first wait, so the polls for them run too.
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

// One process of the two: its own log, its own initialisation at the same time as the other's
// (their SDR reservations meet), then its threads; exits 0 when every answer was right, 2 when
// the initialisation failed. Each round that ends is progress.
[[noreturn]] void process(const std::string& log) {
  testing_support::progressed();
  setLogFilePath(log.c_str());
  if (initializeBmcConfig() != 0 || is_NodeManager() != 1) _exit(2);
  testing_support::progressed();
  std::vector<Worker> workers;
  for (const auto work : {deviceIdRight, statisticsRight, policiesRight, deviceIdRight}) {
    workers.push_back([work](int round) {
      const bool right = work(round);
      testing_support::progressed();
      return right;
    });
  }
  _exit(runWorkers(workers) == 0 ? 0 : 1);
}

TEST_F(ConcurrencyStressTest, TwoProcessesOnTheDaemon) {
  Daemon daemon(root_.path());
  ASSERT_TRUE(daemon.ready());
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
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << (WEXITSTATUS(status) == 2 ? "initialisation failed" : "wrong answers");
  }
}

}  // namespace
