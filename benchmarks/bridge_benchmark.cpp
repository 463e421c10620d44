// Get Device ID while a request bridged to a silent management engine is being given up on,
// from another thread of the same process and from another process, against the simulator
// daemon bmcsim. Each iteration is one whole bmcCommand; the longest one is reported as well.
// And several processes started together, each calling get_NodeManagerStatus once or in a loop,
// with an engine slower than one attempt's patience (how many answers were another request's),
// a silent one (how long the longest call waited) and one answering in 3 s (whether each
// caller is answered in its turn); and a process started while the engine is silent (what it
// reads once the engine answers); and threads of one process after a start while the engine was
// silent, calling once or in a loop with the engine still silent. With --full-disk, the sysroot's
// locks folder is a small file system, full before the first bridged request (needs root). Results:
// docs/performance.md.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/daemon_control.h"
#include "engine/initialize.h"
#include "engine/ipmi_request.h"
#include "engine/node_manager.h"
#include "engine/tests/eco_readings.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/tests/daemon_process.h"

namespace {

using bench::control;

// Bridged requests to the engine, one after the other, each given up after its ten attempts.
void give_up_on_the_engine(const std::atomic<bool>* stop) {
  while (stop == nullptr || !stop->load()) {
    NodeManagerPowerRec range{};
    get_EcoSettingRange(&range);
  }
}

void device_id_loop(benchmark::State& state) {
  uint8_t request[] = {0x18, 0x01};
  uint8_t response[127];
  double longest_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    BmcCommandDesc desc{request, response, sizeof request, 0};
    if (bmcCommand(&desc) != 0) {
      state.SkipWithError("Get Device ID failed");
      break;
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    longest_ms = std::max(longest_ms, took.count());
  }
  state.counters["longest_ms"] = longest_ms;
  state.SetItemsProcessed(state.iterations());
}

// The exchange runs on another thread of this process.
void BM_DeviceIdDuringSilentExchange_Thread(benchmark::State& state) {
  std::atomic<bool> stop{false};
  std::thread exchange(give_up_on_the_engine, &stop);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well inside its first attempt
  device_id_loop(state);
  stop = true;
  exchange.join();
}

// The exchange runs in another process of the same machine.
void BM_DeviceIdDuringSilentExchange_Process(benchmark::State& state) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    give_up_on_the_engine(nullptr);
    _exit(0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  device_id_loop(state);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// Without an exchange, for comparison.
void BM_DeviceIdAlone(benchmark::State& state) { device_id_loop(state); }

struct Outcome {
  int failed = 0, wrong = 0, answered = 0;
  double longest_ms = 0;
};

// get_NodeManagerStatus COUNT times (UNIT "calls") or for COUNT milliseconds (UNIT "ms"): how
// many calls failed, how many succeeded with other figures than EXPECTED, how many with those,
// and the longest call.
Outcome status_calls(const std::string& unit, int count, const std::string& expected) {
  Outcome o;
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0;; ++i) {
    if (unit == "calls"
            ? i >= count
            : std::chrono::steady_clock::now() - begin >= std::chrono::milliseconds(count)) {
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    int result = -1;
    const std::string read = engine_testing::statusReading(&result);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    o.longest_ms = std::max(o.longest_ms, took.count());
    if (result != 0) {
      ++o.failed;
    } else if (read != expected) {
      ++o.wrong;
    } else {
      ++o.answered;
    }
  }
  return o;
}

// One caller: a process of its own, started as this program with --caller UNIT COUNT EXPECTED.
// It initialises the engine, says "ready", waits for a line, makes its status_calls and prints
// their figures.
int caller(const std::string& unit, int count, const std::string& expected) {
  if (initializeBmcConfig() != 0) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  char go[8];
  if (std::fgets(go, sizeof go, stdin) == nullptr) return 1;
  const Outcome o = status_calls(unit, count, expected);
  std::printf("%d %d %d %.0f\n", o.failed, o.wrong, o.answered, o.longest_ms);
  return 0;
}

struct Caller {
  pid_t pid = -1;
  FILE* in = nullptr;   // its standard input
  FILE* out = nullptr;  // its standard output
};

Caller start_caller(const std::string& unit, int count, const std::string& expected) {
  int to[2], from[2];
  if (::pipe(to) != 0 || ::pipe(from) != 0) return {};
  const std::string number = std::to_string(count);
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(to[0], 0);
    ::dup2(from[1], 1);
    for (int fd : {to[0], to[1], from[0], from[1]}) ::close(fd);
    ::execl("/proc/self/exe", "bridge_benchmark", "--caller", unit.c_str(), number.c_str(),
            expected.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(to[0]);
  ::close(from[1]);
  return {pid, ::fdopen(to[1], "w"), ::fdopen(from[0], "r")};
}

bool ready(const Caller& c) {
  char line[64];
  return c.out != nullptr && std::fgets(line, sizeof line, c.out) != nullptr;
}

void go(const Caller& c) {
  if (c.in == nullptr) return;
  std::fputs("go\n", c.in);
  std::fflush(c.in);
}

// The caller's figures, once it has ended; nothing when it gave none.
std::optional<Outcome> outcome(const Caller& c) {
  char line[64];
  Outcome o;
  const bool read =
      c.out != nullptr && std::fgets(line, sizeof line, c.out) != nullptr &&
      std::sscanf(line, "%d %d %d %lf", &o.failed, &o.wrong, &o.answered, &o.longest_ms) == 4;
  if (c.in != nullptr) std::fclose(c.in);
  if (c.out != nullptr) std::fclose(c.out);
  ::waitpid(c.pid, nullptr, 0);
  if (!read) return std::nullopt;
  return o;
}

// The engine's figures, read with the engine answering at once: those of the profile.
std::string engine_figures() {
  control({"me-latency", "0"});
  int result = -1;
  const std::string read = engine_testing::statusReading(&result);
  return result == 0 && read == engine_testing::kStatusFigures ? read : std::string();
}

// Processes started together, each calling get_NodeManagerStatus (UNIT, COUNT as --caller) once
// all are initialised, with the engine's latencies (milliseconds) set in between. Counters: the
// sums over all, the longest call and the fewest calls answered in one process.
void callers_at_once(benchmark::State& state, int processes, const std::string& unit, int count,
                     const std::vector<std::string>& latencies) {
  for (auto _ : state) {
    const std::string& expected = engine_testing::kStatusFigures;
    control({"me-latency", "0"});  // each caller's probe learns what the engine offers
    std::vector<Caller> callers;
    for (int i = 0; i < processes; ++i) callers.push_back(start_caller(unit, count, expected));
    for (const Caller& c : callers) {
      if (!ready(c)) state.SkipWithError("a caller did not start");
    }
    std::vector<std::string> words = {"me-latency"};
    words.insert(words.end(), latencies.begin(), latencies.end());
    control(words);
    for (const Caller& c : callers) go(c);
    Outcome all;
    int fewest_answered = INT32_MAX;
    for (const Caller& c : callers) {
      const std::optional<Outcome> o = outcome(c);
      if (!o) {
        state.SkipWithError("a caller gave no result");
        continue;
      }
      all.failed += o->failed;
      all.wrong += o->wrong;
      all.answered += o->answered;
      all.longest_ms = std::max(all.longest_ms, o->longest_ms);
      fewest_answered = std::min(fewest_answered, o->answered);
    }
    state.counters["calls"] = all.failed + all.wrong + all.answered;
    state.counters["failed"] = all.failed;
    state.counters["wrong"] = all.wrong;
    state.counters["longest_ms"] = all.longest_ms;
    state.counters["fewest_answered"] = fewest_answered;
  }
  control({"me-latency", "3600000"});
}

// Four processes, sixteen calls each, an engine a little slower than one attempt's patience.
void BM_CallersWithSlowEngine(benchmark::State& state) {
  callers_at_once(state, 4, "calls", 16, {"600", "650", "900"});
}

// Six processes, one call each, a silent engine.
void BM_CallersWithSilentEngine(benchmark::State& state) {
  callers_at_once(state, 6, "calls", 1, {"3600000"});
}

// Twelve processes calling in a loop for a minute, a silent engine.
void BM_LoopingCallersWithSilentEngine(benchmark::State& state) {
  callers_at_once(state, 12, "ms", 60000, {"3600000"});
}

// Six processes calling in a loop for 150 s, an engine that answers in 3 s.
void BM_LoopingCallersWithEngineAt3s(benchmark::State& state) {
  callers_at_once(state, 6, "ms", 150000, {"3000"});
}

// A process started while another calls in a loop with the engine silent: once the engine
// answers again, what its three calls read.
void BM_CallerStartedWhileTheEngineIsSilent(benchmark::State& state) {
  for (auto _ : state) {
    const std::string expected = engine_figures();
    const Caller neighbour = start_caller("ms", 20000, expected);
    if (expected.empty() || !ready(neighbour)) {
      state.SkipWithError("the neighbour did not start");
      break;
    }
    control({"me-latency", "3600000"});
    go(neighbour);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // well inside its first exchange
    const Caller late = start_caller("calls", 3, expected);
    const bool started = ready(late);
    outcome(neighbour);
    control({"me-latency", "0"});
    go(late);
    const std::optional<Outcome> o = outcome(late);
    if (!started || !o) {
      state.SkipWithError("the late caller gave no result");
      break;
    }
    state.counters["failed"] = o->failed;
    state.counters["wrong"] = o->wrong;
    state.counters["answered"] = o->answered;
  }
  control({"me-latency", "3600000"});
}

// Threads of this process started together after a start while the engine was silent (its ECO
// probe stopped at its memory throttling step), each making its status_calls (UNIT, COUNT) with
// the engine still silent. Counters: the sums over all, the longest call and the fewest calls
// one thread made.
void threads_after_a_silent_start(benchmark::State& state, int threads, const std::string& unit,
                                  int count) {
  for (auto _ : state) {
    control({"me-latency", "3600000"});
    if (initializeBmcConfig() != 0) {
      state.SkipWithError("the engine did not identify the machine");
      break;
    }
    std::vector<Outcome> outcomes(static_cast<size_t>(threads));
    std::vector<std::thread> running;
    for (Outcome& o : outcomes) {
      running.emplace_back([&o, &unit, count] { o = status_calls(unit, count, {}); });
    }
    for (std::thread& t : running) t.join();
    Outcome all;
    int fewest_calls = INT32_MAX;
    for (const Outcome& o : outcomes) {
      all.failed += o.failed;
      all.wrong += o.wrong;
      all.answered += o.answered;
      all.longest_ms = std::max(all.longest_ms, o.longest_ms);
      fewest_calls = std::min(fewest_calls, o.failed + o.wrong + o.answered);
    }
    state.counters["calls"] = all.failed + all.wrong + all.answered;
    state.counters["failed"] = all.failed;
    state.counters["longest_ms"] = all.longest_ms;
    state.counters["fewest_calls"] = fewest_calls;
  }
  // The probe finished, for the benchmarks that follow.
  control({"me-latency", "0"});
  get_EcoSupportInfo();
  control({"me-latency", "3600000"});
}

// Six and eight threads, one call each.
void BM_ThreadsAfterASilentStart(benchmark::State& state) {
  threads_after_a_silent_start(state, static_cast<int>(state.range(0)), "calls", 1);
}

// Two, three and four threads calling in a loop for a minute.
void BM_LoopingThreadsAfterASilentStart(benchmark::State& state) {
  threads_after_a_silent_start(state, static_cast<int>(state.range(0)), "ms", 60000);
}

}  // namespace

// One process, 24 calls, the engine at 600 ms, with no room left for the record of sequence
// numbers.
void BM_OneCallerWithTheRecordOnAFullDisk(benchmark::State& state) {
  callers_at_once(state, 1, "calls", 24, {"600"});
}

// The sysroot's locks folder as a small file system of its own, filled up: false when it cannot
// be made (not root).
bool fill_the_locks_folder(const std::string& sysroot) {
  const std::string locks = sysroot + "/locks";
  if (::mkdir(locks.c_str(), 0700) != 0 ||
      ::mount("tmpfs", locks.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
    return false;
  }
  const std::string filler = locks + "/filler";
  FILE* f = std::fopen(filler.c_str(), "w");
  if (f == nullptr) return false;
  const std::vector<char> block(4096, 'x');
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
  }
  std::fclose(f);
  return true;
}

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--caller") == 0) {
    return caller(argv[2], std::atoi(argv[3]), argv[4]);
  }
  const bool full_disk = argc > 1 && std::strcmp(argv[argc - 1], "--full-disk") == 0;
  if (full_disk) --argc;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  testing_support::TempSysroot root;
  if (full_disk && !fill_the_locks_folder(root.path())) {
    std::fprintf(stderr, "the locks folder cannot be made a full file system (root needed)\n");
    return 1;
  }
  simtest::Daemon daemon(BMCSIM_BINARY, root.path(), "standard");
  if (!daemon.ready()) {
    std::fprintf(stderr, "bmcsim did not start\n");
    return 1;
  }
  if (initializeBmcConfig() != 0 || !control({"me-latency", "3600000"})) {
    std::fprintf(stderr, "the engine did not identify the machine\n");
    return 1;
  }
  if (full_disk) {
    benchmark::RegisterBenchmark("BM_OneCallerWithTheRecordOnAFullDisk",
                                 BM_OneCallerWithTheRecordOnAFullDisk)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const int stopped = daemon.stop();
    ::umount2((root.path() + "/locks").c_str(), MNT_DETACH);
    return stopped == 0 ? 0 : 1;
  }
  benchmark::RegisterBenchmark("BM_CallersWithSlowEngine", BM_CallersWithSlowEngine)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_CallersWithSilentEngine", BM_CallersWithSilentEngine)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_LoopingCallersWithSilentEngine",
                               BM_LoopingCallersWithSilentEngine)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_LoopingCallersWithEngineAt3s", BM_LoopingCallersWithEngineAt3s)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_CallerStartedWhileTheEngineIsSilent",
                               BM_CallerStartedWhileTheEngineIsSilent)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_ThreadsAfterASilentStart", BM_ThreadsAfterASilentStart)
      ->Arg(6)
      ->Arg(8)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_LoopingThreadsAfterASilentStart",
                               BM_LoopingThreadsAfterASilentStart)
      ->Arg(2)
      ->Arg(3)
      ->Arg(4)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_DeviceIdAlone", BM_DeviceIdAlone);
  benchmark::RegisterBenchmark("BM_DeviceIdDuringSilentExchange/thread",
                               BM_DeviceIdDuringSilentExchange_Thread)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_DeviceIdDuringSilentExchange/process",
                               BM_DeviceIdDuringSilentExchange_Process)
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return daemon.stop() == 0 ? 0 : 1;
}
