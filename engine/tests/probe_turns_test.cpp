// Threads of one process that need the ECO probe while the management engine is silent: they
// take turns in it, and a thread that waited while another's run found the engine silent is told
// so at once, as a process waiting behind a silent exchange is, rather than ask again in its own
// turn. Times are on the test clock, which the exchanges' sleeps advance for every thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/initialize.h"
#include "engine/node_manager.h"
#include "engine/tests/eco_readings.h"
#include "engine/tests/power_fixture.h"
#include "platform/device.h"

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

}  // namespace
