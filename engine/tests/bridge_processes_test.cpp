// Several processes bridge requests to the management engine through one simulated BMC at once,
// as the program, a second instance and an outside tool do: they share the BMC's receive queue,
// the exchange lock and its queue of callers, and the record of sequence numbers. Every answer
// must be the one the engine holds for its request, every caller must be served in its turn, and
// a silent engine must keep no caller waiting long. The processes and the simulator share one
// test clock, which only sleeps advance: a caller waiting for its turn does not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/bridge_record.h"
#include "engine/initialize.h"
#include "engine/me_bridge.h"
#include "engine/node_manager.h"
#include "engine/tests/eco_readings.h"
#include "engine/tests/fresh_engine.h"
#include "engine/tests/read_text.h"
#include "platform/clock.h"
#include "platform/testing/hang_guard.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/simulator.h"

namespace {

using engine_testing::readText;

// What a child reports of the work it was asked for.
struct Report {
  int answered = 0;  // calls that succeeded with the engine's figures
  int wrong = 0;     // calls that succeeded with figures the engine does not hold for them
  int failed = 0;    // calls that failed
  int64_t longestMs = 0;
};

// Commands a child takes from its parent; the work of each is the case's.
constexpr char kInitialise = 'i';
constexpr char kQuit = 'q';

class BridgeProcessesTest : public ::testing::Test {
 protected:
  using Work = std::function<Report(char command)>;

  void SetUp() override { engine_testing::freshEngine(); }
  void TearDown() override {
    for (const Child& c : children_) {
      const char quit = kQuit;
      EXPECT_EQ(::write(c.command, &quit, 1), 1);
      ::close(c.command);
      ::close(c.report);
      int status = 0;
      EXPECT_EQ(::waitpid(c.pid, &status, 0), c.pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "a child did not end normally: " << status;
    }
  }

  // Forks n children, each a program of its own with its own access log (child<k>.txt), that do
  // `work` for each command they are sent until told to quit. This process never uses the
  // library. The simulator is started once all are forked, so none is forked while one of its
  // threads holds a lock (the child would find it held for good).
  void start(int n, const Work& work) {
    for (int k = 0; k < n; ++k) {
      int command[2], report[2];
      ASSERT_EQ(::pipe(command), 0);
      ASSERT_EQ(::pipe(report), 0);
      const pid_t pid = fork();
      if (pid == 0) {
        ::close(command[1]);
        ::close(report[0]);
        setLogFilePath(root_.file("child" + std::to_string(k) + ".txt").c_str());
        char c = 0;
        while (::read(command[0], &c, 1) == 1 && c != kQuit) {
          // Stuck once no call of its work has ended for a long while: it ends itself. Waiting
          // for the next command is not its work.
          testing_support::progressed();
          const Report r = work(c);
          testing_support::endGuard();
          if (::write(report[1], &r, sizeof r) != sizeof r) _exit(1);
        }
        _exit(0);
      }
      ::close(command[0]);
      ::close(report[1]);
      children_.push_back({pid, command[1], report[0]});
    }
    sim::Simulator::Options options;
    options.in_process = false;
    options.sockets = true;
    machine_ = std::make_unique<sim::Simulator>("standard", options);
    ASSERT_TRUE(machine_->serving());
  }

  void send(int k, char command) { ASSERT_EQ(::write(children_[k].command, &command, 1), 1); }
  Report reportOf(int k) {
    Report r;
    EXPECT_EQ(::read(children_[k].report, &r, sizeof r), static_cast<ssize_t>(sizeof r));
    return r;
  }
  Report ask(int k, char command) {
    send(k, command);
    return reportOf(k);
  }
  // All children at once, each its own way until it reports.
  std::vector<Report> askAll(char command) {
    for (size_t k = 0; k < children_.size(); ++k) send(static_cast<int>(k), command);
    std::vector<Report> reports;
    for (size_t k = 0; k < children_.size(); ++k) reports.push_back(reportOf(static_cast<int>(k)));
    return reports;
  }
  void initialiseAll() {
    for (const Report& r : askAll(kInitialise)) ASSERT_EQ(r.failed, 0) << "not initialised";
  }

  std::string childLog(int k) const {
    return readText(root_.file("child" + std::to_string(k) + ".txt"));
  }

  struct Child {
    pid_t pid;
    int command;
    int report;
  };
  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_{platform::clock::TestClock::Scope::Shared};
  std::unique_ptr<sim::Simulator> machine_;
  std::vector<Child> children_;
};

// What the engine is asked while a command lasts: a page's read (engine/tests/eco_readings.h)
// again and again until the clock has gone on by `forMs`, each call timed and its figures
// compared with the engine's.
Report callsFor(int64_t forMs, std::string (*reading)(int* result), const std::string& expected) {
  Report r;
  const int64_t end = platform::clock::monotonic_ms() + forMs;
  do {
    const int64_t start = platform::clock::monotonic_ms();
    int result = -1;
    const std::string read = reading(&result);
    r.longestMs = std::max(r.longestMs, platform::clock::monotonic_ms() - start);
    testing_support::progressed();
    if (result != 0) {
      ++r.failed;
    } else if (read != expected) {
      ++r.wrong;
    } else {
      ++r.answered;
    }
  } while (platform::clock::monotonic_ms() < end);
  return r;
}

// get_NodeManagerStatus.
Report statusCallsFor(int64_t forMs) {
  return callsFor(forMs, engine_testing::statusReading, engine_testing::kStatusFigures);
}

Report initialised() {
  Report r;
  if (initializeBmcConfig() != 0) r.failed = 1;
  return r;
}

// The processes take turns, each turn one request for a block of statistics: the engine
// answers each request only after its exchange has sent it again and taken the answer to the
// second send, so the answer to the first arrives while the next process waits for its own.
// Every search for a free number starts at the same place, so were the record not shared every
// turn would take the answer of the turn before.
TEST_F(BridgeProcessesTest, EveryAnswerIsTheOneTheEngineHoldsForItsRequest) {
  constexpr int kProcesses = 4, kTurns = 12;
  const uint8_t modes[] = {engine::kStatsPower, engine::kStatsCpu, engine::kStatsMemory};
  start(kProcesses, [&](char command) {
    if (command == kInitialise) {
      engine::startSequencesAtForTesting(0);
      return initialised();
    }
    const uint8_t mode = modes[command - '0'];
    const std::string read = engine_testing::blockReading(mode);
    Report r;
    if (read == "failed") {
      r.failed = 1;
    } else if (read != engine_testing::blockFigures(mode)) {
      r.wrong = 1;
    } else {
      r.answered = 1;
    }
    return r;
  });
  initialiseAll();
  Report all;
  for (int turn = 0; turn < kTurns; ++turn) {
    machine_->set_me_latencies({700, 0});
    const Report r = ask(turn % kProcesses, static_cast<char>('0' + turn % 3));
    all.answered += r.answered;
    all.wrong += r.wrong;
    all.failed += r.failed;
  }
  EXPECT_EQ(all.wrong, 0) << "of " << kTurns << " requests";
  EXPECT_EQ(all.failed, 0) << "of " << kTurns << " requests";
  EXPECT_EQ(all.answered, kTurns);
  // Each process did find the answer of the turn before on its way, and passed it over.
  for (int k = 0; k < kProcesses; ++k) {
    EXPECT_THAT(childLog(k), ::testing::HasSubstr("Sequence Number Error")) << "process " << k;
  }
}

// Six callers at once, the engine silent: the first gives it up after its own attempts, and the
// others do not each wait for an exchange of their own in turn.
TEST_F(BridgeProcessesTest, ASilentEngineKeepsNoCallerWaitingLong) {
  constexpr int kProcesses = 6;
  start(kProcesses, [](char command) {
    if (command == kInitialise) return initialised();
    return statusCallsFor(0);
  });
  initialiseAll();
  machine_->set_me_latency(3600 * 1000);
  int64_t longest = 0;
  for (const Report& r : askAll('s')) {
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

// Twelve callers in a loop for a minute, the engine silent: those that came before an exchange
// gave up fail with it, and no newcomer overtakes them, so no call lasts much longer than one
// exchange left to run and one of its own.
TEST_F(BridgeProcessesTest, ASilentEngineKeepsNoLoopingCallerLong) {
  constexpr int kProcesses = 12;
  start(kProcesses, [](char command) {
    if (command == kInitialise) return initialised();
    return statusCallsFor(60000);
  });
  initialiseAll();
  machine_->set_me_latency(3600 * 1000);
  for (const Report& r : askAll('l')) {
    EXPECT_GE(r.failed, 1);
    EXPECT_EQ(r.answered + r.wrong, 0);
    EXPECT_LE(r.longestMs, 15000);
  }
}

// Six callers in a loop for 150 s, the engine answering each request in 3 s: served in turn, each
// is answered at least twice, and no call waits longer than its turns among the others: each of
// its three requests behind one of every other caller's.
TEST_F(BridgeProcessesTest, ASlowEngineAnswersEveryLoopingCallerInTurn) {
  constexpr int kProcesses = 6;
  constexpr int64_t kLatencyMs = 3000;
  // An answer is seen at the first look after it arrives, one wait between looks at most.
  constexpr int64_t kExchangeMs = kLatencyMs + engine::kBridgeWaitMs;
  constexpr int64_t kFairTurnsMs = kProcesses * 3 * kExchangeMs;
  start(kProcesses, [](char command) {
    if (command == kInitialise) return initialised();
    return statusCallsFor(150000);
  });
  initialiseAll();
  machine_->set_me_latency(kLatencyMs);
  for (const Report& r : askAll('l')) {
    EXPECT_GE(r.answered, 2);
    EXPECT_EQ(r.wrong, 0);
    EXPECT_EQ(r.failed, 0);
    EXPECT_LE(r.longestMs, kFairTurnsMs);
  }
}

// Four processes read the statistics and the policies while the BMC now and then answers a Send
// Message "not now" (busy, initialising, not provided) or cuts its answer to one, whoever sent
// it: each such answer costs its exchange an attempt, never the read.
TEST_F(BridgeProcessesTest, APassingNotNowToAProcessesSendMessageCostsItNoRead) {
  constexpr int kProcesses = 4;
  start(kProcesses, [](char command) {
    if (command == kInitialise) return initialised();
    return command == 's'
               ? statusCallsFor(20000)
               : callsFor(20000, engine_testing::policyReading, engine_testing::kPolicyFigures);
  });
  initialiseAll();
  const sim::Answer notNow[] = {sim::Answer::completion(0xC0), sim::Answer::completion(0xD2),
                                sim::Answer::completion(0xCE), sim::Answer::cut(2)};
  for (const char command : {'s', 'p'}) {
    SCOPED_TRACE(command == 's' ? "statistics" : "policies");
    std::vector<sim::Answer> answers;
    for (size_t k = 0; answers.size() < 4000; ++k) {
      answers.resize(answers.size() + 3, sim::Answer::normal());
      answers.push_back(notNow[k % std::size(notNow)]);
    }
    machine_->script(sim::Target::Bmc, {0x06, 0x34, {}}, answers);
    for (const Report& r : askAll(command)) {
      EXPECT_GT(r.answered, 0);
      EXPECT_EQ(r.wrong, 0);
      EXPECT_EQ(r.failed, 0);
    }
    machine_->clear_knobs();
  }
}

// A process starts while its neighbour's exchanges go unanswered: its probe asks in vain, or is
// told not to, and neither decides whether the engine throttles memory. Once the engine answers
// again the process reads the engine's memory figures, never zeros, from its first read on: the
// read takes the probe on itself.
TEST_F(BridgeProcessesTest, AProcessStartedWhileTheEngineIsSilentReadsNoZerosLater) {
  start(2, [](char command) {
    switch (command) {
      case kInitialise:
        return initialised();
      case 'l':
        return statusCallsFor(30000);
      default: {
        Report r;
        for (int read = 0; read < 3; ++read) {
          const Report once = statusCallsFor(0);
          r.answered += once.answered;
          r.wrong += once.wrong;
          r.failed += once.failed;
        }
        return r;
      }
    }
  });
  ASSERT_EQ(ask(0, kInitialise).failed, 0);
  machine_->set_me_latency(3600 * 1000);
  send(0, 'l');
  EXPECT_EQ(ask(1, kInitialise).failed, 0);
  EXPECT_EQ(reportOf(0).answered, 0);
  machine_->set_me_latency(0);
  const Report later = ask(1, 'r');
  EXPECT_EQ(later.wrong, 0);
  EXPECT_EQ(later.failed, 0);
  EXPECT_EQ(later.answered, 3);
}

}  // namespace
