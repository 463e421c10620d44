// Get Device ID while a request bridged to a silent management engine is being given up on,
// from another thread of the same process and from another process, against the simulator
// daemon bmcsim. Each iteration is one whole bmcCommand; the longest one is reported as well.
// And several processes started together, each calling get_NodeManagerStatus, with an engine
// slower than one attempt's patience (how many answers were another request's) and with a
// silent one (how long the last caller waited). Results: docs/performance.md.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/initialize.h"
#include "engine/ipmi_request.h"
#include "engine/node_manager.h"
#include "engine/tests/eco_readings.h"
#include "platform/device.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/control.h"
#include "sim/tests/daemon_process.h"

namespace {

// Whether the daemon took a control command (docs/simulator.md).
bool control(const std::vector<std::string>& words) {
  const std::string command = sim::join_words(words);
  platform::device::Handle h = platform::device::open(sim::kControlDevice);
  std::vector<uint8_t> reply(4096);
  uint32_t got = 0;
  return h.ioctl(sim::kControlCode, command.data(), static_cast<uint32_t>(command.size()),
                 reply.data(), static_cast<uint32_t>(reply.size()), &got) &&
         got > 0 && reply[0] == 1;
}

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

// One caller: a process of its own, started as this program with --caller CALLS EXPECTED. It
// initialises the engine, says "ready", waits for a line, then calls get_NodeManagerStatus CALLS
// times and prints how many calls failed, how many succeeded with other figures than EXPECTED,
// and the longest call in milliseconds.
int caller(int calls, const std::string& expected) {
  if (initializeBmcConfig() != 0) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  char go[8];
  if (std::fgets(go, sizeof go, stdin) == nullptr) return 1;
  int failed = 0, wrong = 0;
  double longest_ms = 0;
  for (int i = 0; i < calls; ++i) {
    const auto start = std::chrono::steady_clock::now();
    int result = -1;
    const std::string read = engine_testing::statusReading(&result);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    longest_ms = std::max(longest_ms, took.count());
    if (result != 0) {
      ++failed;
    } else if (read != expected) {
      ++wrong;
    }
  }
  std::printf("%d %d %.0f\n", failed, wrong, longest_ms);
  return 0;
}

struct Caller {
  pid_t pid = -1;
  FILE* in = nullptr;   // its standard input
  FILE* out = nullptr;  // its standard output
};

Caller start_caller(int calls, const std::string& expected) {
  int to[2], from[2];
  if (::pipe(to) != 0 || ::pipe(from) != 0) return {};
  const std::string count = std::to_string(calls);
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(to[0], 0);
    ::dup2(from[1], 1);
    for (int fd : {to[0], to[1], from[0], from[1]}) ::close(fd);
    ::execl("/proc/self/exe", "bridge_benchmark", "--caller", count.c_str(), expected.c_str(),
            static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(to[0]);
  ::close(from[1]);
  return {pid, ::fdopen(to[1], "w"), ::fdopen(from[0], "r")};
}

// Processes started together, each calling get_NodeManagerStatus `calls` times once all are
// initialised, with the engine's latencies (milliseconds) set in between.
void callers_at_once(benchmark::State& state, int processes, int calls,
                     const std::vector<std::string>& latencies) {
  for (auto _ : state) {
    control({"me-latency", "0"});
    int result = -1;
    const std::string expected = engine_testing::statusReading(&result);
    if (result != 0) {
      state.SkipWithError("the engine's figures could not be read");
      break;
    }
    std::vector<Caller> callers;
    for (int i = 0; i < processes; ++i) callers.push_back(start_caller(calls, expected));
    char line[64];
    for (const Caller& c : callers) {
      if (c.out == nullptr || std::fgets(line, sizeof line, c.out) == nullptr) {
        state.SkipWithError("a caller did not start");
      }
    }
    std::vector<std::string> words = {"me-latency"};
    words.insert(words.end(), latencies.begin(), latencies.end());
    control(words);
    for (const Caller& c : callers) {
      if (c.in == nullptr) continue;
      std::fputs("go\n", c.in);
      std::fflush(c.in);
    }
    int failed = 0, wrong = 0;
    double longest_ms = 0;
    for (const Caller& c : callers) {
      int f = 0, w = 0;
      double ms = 0;
      if (c.out != nullptr && std::fgets(line, sizeof line, c.out) != nullptr &&
          std::sscanf(line, "%d %d %lf", &f, &w, &ms) == 3) {
        failed += f;
        wrong += w;
        longest_ms = std::max(longest_ms, ms);
      } else {
        state.SkipWithError("a caller gave no result");
      }
      if (c.in != nullptr) std::fclose(c.in);
      if (c.out != nullptr) std::fclose(c.out);
      ::waitpid(c.pid, nullptr, 0);
    }
    state.counters["calls"] = processes * calls;
    state.counters["failed"] = failed;
    state.counters["wrong"] = wrong;
    state.counters["longest_ms"] = longest_ms;
  }
  control({"me-latency", "3600000"});
}

// Four processes, sixteen calls each, an engine a little slower than one attempt's patience.
void BM_CallersWithSlowEngine(benchmark::State& state) {
  callers_at_once(state, 4, 16, {"600", "650", "900"});
}

// Six processes, one call each, a silent engine.
void BM_CallersWithSilentEngine(benchmark::State& state) {
  callers_at_once(state, 6, 1, {"3600000"});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--caller") == 0)
    return caller(std::atoi(argv[2]), argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  testing_support::TempSysroot root;
  simtest::Daemon daemon(BMCSIM_BINARY, root.path(), "standard");
  if (!daemon.ready()) {
    std::fprintf(stderr, "bmcsim did not start\n");
    return 1;
  }
  if (initializeBmcConfig() != 0 || !control({"me-latency", "3600000"})) {
    std::fprintf(stderr, "the engine did not identify the machine\n");
    return 1;
  }
  benchmark::RegisterBenchmark("BM_CallersWithSlowEngine", BM_CallersWithSlowEngine)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_CallersWithSilentEngine", BM_CallersWithSilentEngine)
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
