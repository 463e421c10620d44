// Several processes bridge requests to the management engine through one simulated BMC at once,
// as the program, a second instance and an outside tool do: they share the BMC's receive queue
// and the exchange lock. Every answer must be the one the engine holds for its request, and a
// silent engine must keep no caller waiting behind all the others. The processes and the
// simulator share one test clock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/initialize.h"
#include "engine/tests/eco_readings.h"
#include "engine/tests/fresh_engine.h"
#include "engine/tests/read_text.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/simulator.h"

namespace {

using engine_testing::readText;

// A child that takes longer than this (real time) is stuck: it ends itself.
constexpr unsigned kChildSecondsMax = 120;

// What one child process reports through its pipe.
struct ChildReport {
  int wrong = 0;   // calls that succeeded with figures the engine does not hold
  int failed = 0;  // calls that failed
  int64_t longestMs = 0;
};

class BridgeProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override { engine_testing::freshEngine(); }

  // A child's part: initialised, it calls ready(), which returns once every child is ready and
  // the case has set up the machine for them (false when that went wrong); then it works.
  using ChildWork = std::function<ChildReport(const std::function<bool()>& ready)>;

  // Runs work in n children forked at once. This process never uses the library, so each child
  // starts as a program of its own, with its own access log (child<k>.txt). The simulator is
  // started once all are forked, so none is forked while one of its threads holds a lock (the
  // child would find it held for good). beforeGo runs once all are ready. What each reported, or
  // nothing when a child did not end normally.
  std::vector<ChildReport> inChildren(int n, const std::function<void()>& beforeGo,
                                      const ChildWork& work) {
    struct Child {
      pid_t pid;
      int report;  // the child's ready byte, then its report
      int go;      // the start byte, then the go byte
    };
    std::vector<Child> children;
    for (int k = 0; k < n; ++k) {
      int report[2], go[2];
      if (::pipe(report) != 0 || ::pipe(go) != 0) return {};
      const pid_t pid = fork();
      if (pid == 0) {
        alarm(kChildSecondsMax);
        ::close(report[0]);
        ::close(go[1]);
        setLogFilePath(root_.file("child" + std::to_string(k) + ".txt").c_str());
        char byte = 0;
        if (::read(go[0], &byte, 1) != 1) _exit(1);
        const ChildReport result =
            work([&] { return ::write(report[1], &byte, 1) == 1 && ::read(go[0], &byte, 1) == 1; });
        const bool written = ::write(report[1], &result, sizeof result) == sizeof result;
        _exit(written ? 0 : 1);
      }
      ::close(report[1]);
      ::close(go[0]);
      children.push_back({pid, report[0], go[1]});
    }
    sim::Simulator::Options options;
    options.in_process = false;
    options.sockets = true;
    machine_ = std::make_unique<sim::Simulator>("standard", options);
    EXPECT_TRUE(machine_->serving());
    char byte = 0;
    for (const Child& c : children) EXPECT_EQ(::write(c.go, &byte, 1), 1);
    for (const Child& c : children) EXPECT_EQ(::read(c.report, &byte, 1), 1) << "not ready";
    beforeGo();
    for (const Child& c : children) EXPECT_EQ(::write(c.go, &byte, 1), 1);
    std::vector<ChildReport> reports;
    for (const Child& c : children) {
      ChildReport report;
      const bool read = ::read(c.report, &report, sizeof report) == sizeof report;
      ::close(c.report);
      ::close(c.go);
      int status = 0;
      EXPECT_EQ(waitpid(c.pid, &status, 0), c.pid);
      EXPECT_TRUE(read && WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "a child did not end normally: " << status;
      if (read) reports.push_back(report);
    }
    return reports;
  }

  std::string childLog(int k) const {
    return readText(root_.file("child" + std::to_string(k) + ".txt"));
  }

  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_{platform::clock::TestClock::Scope::Shared};
  std::unique_ptr<sim::Simulator> machine_;
};

// An engine a little slower than one attempt's patience: each request is sent again, and the
// answer to one of its sends arrives after its exchange has ended, while another process's
// exchange waits for the answer to a request of the same command. Each process first reads what
// the engine holds with the engine answering at once.
TEST_F(BridgeProcessesTest, EveryAnswerIsTheOneTheEngineHoldsForItsRequest) {
  constexpr int kProcesses = 4, kRounds = 6;
  const auto reports = inChildren(
      kProcesses,
      [&] {
        machine_->set_me_latencies({600, 650, 900});
      },
      [](const std::function<bool()>& ready) {
        ChildReport report;
        int statusRead = -1, policiesRead = -1;
        const bool initialised = initializeBmcConfig() == 0;
        const std::string status = engine_testing::statusReading(&statusRead);
        const std::string policies = engine_testing::policyReading(&policiesRead);
        if (!initialised || statusRead != 0 || policiesRead != 0 || !ready()) {
          report.failed = -1;
          return report;
        }
        for (int round = 0; round < kRounds; ++round) {
          int read = -1;
          const bool statusRight = engine_testing::statusReading(&read) == status;
          if (read != 0) ++report.failed;
          if (read == 0 && !statusRight) ++report.wrong;
          const bool policiesRight = engine_testing::policyReading(&read) == policies;
          if (read != 0) ++report.failed;
          if (read == 0 && !policiesRight) ++report.wrong;
        }
        return report;
      });
  ASSERT_EQ(reports.size(), static_cast<size_t>(kProcesses));
  for (const ChildReport& r : reports) {
    EXPECT_EQ(r.wrong, 0) << "of " << 2 * kRounds << " calls";
    EXPECT_EQ(r.failed, 0) << "of " << 2 * kRounds << " calls";
  }
}

// Six callers at once, the engine silent: the first gives it up after its own attempts, and the
// others do not each wait for an exchange of their own in turn.
TEST_F(BridgeProcessesTest, ASilentEngineKeepsNoCallerWaitingLong) {
  constexpr int kProcesses = 6;
  const auto reports = inChildren(
      kProcesses, [&] { machine_->set_me_latency(3600 * 1000); },
      [](const std::function<bool()>& ready) {
        ChildReport report;
        if (initializeBmcConfig() != 0 || !ready()) {
          report.failed = -1;
          return report;
        }
        const int64_t start = platform::clock::monotonic_ms();
        EcoStatusRec s{};
        if (get_NodeManagerStatus(&s) != 0) ++report.failed;
        report.longestMs = platform::clock::monotonic_ms() - start;
        return report;
      });
  ASSERT_EQ(reports.size(), static_cast<size_t>(kProcesses));
  int64_t longest = 0;
  for (const ChildReport& r : reports) {
    EXPECT_EQ(r.failed, 1);
    longest = std::max(longest, r.longestMs);
  }
  EXPECT_LE(longest, 15000);
  // Each says why it failed: one asked the engine in vain, the others were told so.
  int asked = 0, told = 0;
  for (int k = 0; k < kProcesses; ++k) {
    const std::string log = childLog(k);
    if (log.find("Get Message Error") != std::string::npos) ++asked;
    if (log.find("this request waited for: not sent") != std::string::npos) ++told;
  }
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(told, kProcesses - 1);
}

}  // namespace
