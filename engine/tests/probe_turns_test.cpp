// Threads of one process that need the ECO probe while the management engine is silent: they
// take turns in it, and a thread that waited while another's run found the engine silent is told
// so at once, as a process waiting behind a silent exchange is, rather than ask again in its own
// turn. Times are on the test clock, which the exchanges' sleeps advance for every thread.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/initialize.h"
#include "engine/node_manager.h"
#include "engine/probe_turns.h"
#include "engine/tests/eco_readings.h"
#include "engine/tests/power_fixture.h"
#include "platform/device.h"
#include "platform/testing/cancellation_point.h"
#include "platform/testing/hang_guard.h"

namespace {

using engine_testing::Bytes;

// The longest a call may take: one exchange of ten unanswered attempts (about 5.5 s) and the
// BMC's own requests, never a second exchange.
constexpr int64_t kOneExchangeMs = 8000;

struct Calls {
  int made = 0;
  int failed = 0;
  int64_t longestMs = 0;
};

// Calls until the clock has gone on by forMs; `calling` counts the thread out when it stops.
Calls statusCalls(int64_t forMs, std::atomic<int>& calling) {
  Calls c;
  const int64_t end = platform::clock::monotonic_ms() + forMs;
  do {
    const int64_t start = platform::clock::monotonic_ms();
    int result = 0;
    engine_testing::statusReading(&result);
    c.longestMs = std::max(c.longestMs, platform::clock::monotonic_ms() - start);
    ++c.made;
    if (result != 0) ++c.failed;
  } while (platform::clock::monotonic_ms() < end);
  --calling;
  return c;
}

class ProbeTurnsTest : public engine_testing::PowerTest {
 protected:
  void TearDown() override { testing_support::endGuard(); }

  // Each exchange's first Send Message waits until every other thread still calling waits for
  // the run that sends it. The test clock only moves with the exchange's sleeps, which take no
  // time, so without this a thread could be overtaken by whole exchanges before its call even
  // reached the probe; on a real clock the exchange lasts seconds and the others come meanwhile.
  void holdEachExchangeForTheOthers() {
    platform::device::serve_in_process(
        "IPMIDEV", [this](uint32_t code, const std::vector<uint8_t>& in, uint32_t size) {
          // 18 34 channel rsSA netfn cs rqSA seq ...: a new sequence number, a new exchange
          if (in.size() > 7 && in[0] == 0x18 && in[1] == 0x34 && in[7] != lastSequence_) {
            lastSequence_ = in[7];
            while (engine::probeWaitersForTesting() < calling - 1) std::this_thread::yield();
          }
          return sim().control("IPMIDEV", code, in, size);
        });
  }

  // The exchanges sent: each has a sequence number of its own for all its attempts.
  size_t exchanges() {
    std::set<uint8_t> numbers;
    for (const Bytes& r : machine().requestsOf(0x06, 0x34)) {
      if (r.size() > 7) numbers.insert(r[7]);
    }
    return numbers.size();
  }

  // `threads` threads calling at once after a silent start, each for forMs of the clock.
  std::vector<Calls> callOnThreads(int threads, int64_t forMs) {
    startWhileTheEngineIsSilent();
    holdEachExchangeForTheOthers();
    calling = threads;
    std::vector<Calls> calls(static_cast<size_t>(threads));
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
      running.emplace_back([&, t] { calls[t] = statusCalls(forMs, calling); });
    }
    for (std::thread& t : running) t.join();
    return calls;
  }

 private:
  std::atomic<int> calling{0};  // threads still calling
  int lastSequence_ = -1;
};

// Six threads at once: the first asks the engine, and its first Send Message waits until the
// five others wait for its run. All fail after that one exchange, each within its time; once the
// engine answers, the next read of each gives the engine's figures.
TEST_F(ProbeTurnsTest, ThreadsThatWaitedWhileARunFoundTheEngineSilentShareItsVerdict) {
  constexpr int kThreads = 6;
  const std::vector<Calls> calls = callOnThreads(kThreads, 0);
  EXPECT_EQ(exchanges(), 1u);
  for (const Calls& c : calls) {
    EXPECT_EQ(c.failed, 1);
    EXPECT_LE(c.longestMs, kOneExchangeMs);
  }
  EXPECT_EQ(engine_testing::countOf(logText(), "not known yet (probe at step 2)"), kThreads);

  // Once the engine answers, the threads' runs decide the capabilities while another thread (the
  // program's main thread, say) reads them.
  platform::device::serve_in_process(
      "IPMIDEV", [this](uint32_t code, const std::vector<uint8_t>& in, uint32_t size) {
        return sim().control("IPMIDEV", code, in, size);
      });
  sim().set_me_latency(0);
  std::vector<std::thread> threads;
  std::vector<std::string> read(kThreads);
  std::vector<int> results(kThreads, -1);
  std::atomic<bool> reading{true};
  std::atomic<int> seen{0};
  std::thread reader([&] {
    while (reading) {
      seen =
          is_NodeManager() + is_MemThr() + is_BootTime() + is_SafePowerCapping() + getMaxDuring();
    }
  });
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { read[t] = engine_testing::statusReading(&results[t]); });
  }
  for (std::thread& t : threads) t.join();
  reading = false;
  reader.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(results[t], 0);
    EXPECT_EQ(read[t], engine_testing::kStatusFigures);
  }
}

// Threads reading in a loop for a minute while the engine stays silent: a thread that waited
// for another's run is not kept waiting for the runs that others start meanwhile, so no call
// lasts longer than one exchange, and every thread keeps getting its turn.
TEST_F(ProbeTurnsTest, LoopingThreadsOnASilentEngineWaitNoLongerThanOneExchange) {
  const std::vector<Calls> calls = callOnThreads(4, 60000);
  for (const Calls& c : calls) {
    EXPECT_EQ(c.failed, c.made);
    EXPECT_GE(c.made, 2);
    EXPECT_LE(c.longestMs, kOneExchangeMs);
  }
}

// A reader whose thread is cancelled in its run of the probe (at its exchange's first Send
// Message, blocked where a socket's poll or a real sleep would be) leaves the turns to the
// others: once the engine answers, the readers that waited for its run and those that come after
// read its figures, and a reader cancelled while it waited is counted out. A hang ends the
// process (platform/testing/hang_guard.h).
TEST_F(ProbeTurnsTest, AReaderCancelledInItsRunLeavesTheTurnsToTheOthers) {
  testing_support::progressed();
  ASSERT_NO_FATAL_FAILURE(startWhileTheEngineIsSilent());
  std::atomic<bool> held{false};
  platform::device::serve_in_process(
      "IPMIDEV", [this, &held](uint32_t code, const std::vector<uint8_t>& in, uint32_t size) {
        if (in.size() > 1 && in[0] == 0x18 && in[1] == 0x34 && !held.exchange(true)) {
          testing_support::blockUntilCancelled();
        }
        return sim().control("IPMIDEV", code, in, size);
      });
  const auto cancelled = [] {
    int result = 0;
    engine_testing::statusReading(&result);
    ADD_FAILURE() << "a reader's call returned although its thread was cancelled";
  };
  constexpr int kWaiting = 3, kLater = 2;
  std::vector<int> results(kWaiting + kLater, -1);
  std::vector<std::string> read(kWaiting + kLater);
  std::vector<std::thread> readers;
  const auto reader = [&](int r) {
    readers.emplace_back([&, r] {
      read[r] = engine_testing::statusReading(&results[r]);
      testing_support::progressed();
    });
  };
  const auto waitForWaiters = [](int n) {
    while (engine::probeWaitersForTesting() != n) std::this_thread::yield();
  };

  std::thread inRun(cancelled);
  while (!held) std::this_thread::yield();
  for (int r = 0; r < kWaiting; ++r) reader(r);
  waitForWaiters(kWaiting);
  std::thread waitingCancelled(cancelled);
  waitForWaiters(kWaiting + 1);
  ::pthread_cancel(waitingCancelled.native_handle());
  waitingCancelled.join();
  EXPECT_EQ(engine::probeWaitersForTesting(), kWaiting);

  platform::device::serve_in_process(
      "IPMIDEV", [this](uint32_t code, const std::vector<uint8_t>& in, uint32_t size) {
        return sim().control("IPMIDEV", code, in, size);
      });
  sim().set_me_latency(0);
  ::pthread_cancel(inRun.native_handle());
  inRun.join();
  testing_support::progressed();
  for (int r = kWaiting; r < kWaiting + kLater; ++r) reader(r);
  for (std::thread& t : readers) t.join();
  for (int r = 0; r < kWaiting + kLater; ++r) {
    EXPECT_EQ(results[r], 0) << "reader " << r;
    EXPECT_EQ(read[r], engine_testing::kStatusFigures) << "reader " << r;
  }
}

// The turns over runs of the tests' own, numbered in the order they begin, each of which ends
// only once every other caller of the case still to come out of its turn waits for it: so who
// waited for which run is known.
engine::ProbeTurns g_turns([] { g_turns.restartInChild(); });
std::atomic<int> g_runs{0};
std::atomic<int> g_callers{0};

int take(const std::function<engine::ProbeTurns::Run(int number)>& end) {
  struct Out {
    ~Out() { --g_callers; }
  } out;
  return g_turns
      .take(
          [&end] {
            const int number = g_runs++;
            while (g_turns.waiting() < g_callers - 1) std::this_thread::yield();
            return end(number);
          },
          true)
      .result;
}

// Runs 10, 11, ... as they begin; one of them throws.
engine::ProbeTurns::Run numbered(int number, int throwing = -1) {
  if (number == throwing) throw std::runtime_error("cut short");
  return {10 + number, false, false};
}

// The callers of a case: one alone, then the others once its run has begun; each caller's
// result, and how many got an exception instead.
struct Callers {
  Callers(int count, const std::function<engine::ProbeTurns::Run(int)>& end)
      : results(static_cast<size_t>(count), -1) {
    g_runs = 0;
    g_callers = count;
    std::vector<std::thread> threads;
    for (int& result : results) {
      threads.emplace_back([&result, &end, this] {
        try {
          result = take(end);
        } catch (const std::runtime_error&) {
          ++threw;
        }
        testing_support::progressed();
      });
      while (g_runs == 0) std::this_thread::yield();
    }
    for (std::thread& t : threads) t.join();
    std::sort(results.begin(), results.end());
  }
  std::vector<int> results;
  std::atomic<int> threw{0};
};

class ProbeTurnsGateTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::progressed(); }
  void TearDown() override { testing_support::endGuard(); }
};

// Run 0 goes on while two callers come; run 1, which one of them begins after the other came,
// throws. Its caller gets the exception; the other does not take the cut run as its verdict (it
// did not ask all it would ask) but runs the probe itself.
TEST_F(ProbeTurnsGateTest, ARunCutShortByAnExceptionOpensTheGateAndIsNoVerdict) {
  const Callers callers(3, [](int number) { return numbered(number, 1); });
  EXPECT_EQ(callers.threw, 1);
  EXPECT_EQ(callers.results, (std::vector<int>{-1, 10, 12}));
  EXPECT_EQ(g_runs, 3);
  EXPECT_EQ(g_turns.waiting(), 0);
}

// A child forked while a run goes on (the run forks itself, so the parent has one thread at the
// fork, as ThreadSanitizer needs to start threads in the child) takes turns afresh: of the two
// callers that came during the child's first run, one runs the probe again and the other takes
// that run's verdict, since it began after that caller came.
TEST_F(ProbeTurnsGateTest, AChildForkedDuringARunTakesTurnsAfresh) {
  int status = -1;
  g_callers = 1;
  const int result = take([&status](int) {
    const pid_t child = ::fork();
    if (child == 0) {
      testing_support::progressed();
      const Callers callers(3, [](int number) { return numbered(number); });
      _exit(callers.results == std::vector<int>{10, 11, 11} ? 0 : 1);
    }
    if (child < 0 || ::waitpid(child, &status, 0) != child) status = -1;
    return engine::ProbeTurns::Run{0, false, false};
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
