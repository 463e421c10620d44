// A start of the engine (initializeBmcConfig) against the simulator daemon bmcsim, in real time,
// through the transport a process of the program takes there (the IPMI WMI provider, which the
// profile offers): beside another process that asks Get Device ID in a loop, with the BMC
// answering one of the start's questions busy to every attempt; and with the BMC falling silent
// for good, or for 3 s, just before one of the start's requests reaches it (the first after Get
// Device ID, or with --sweep each in turn), a request it leaves unanswered costing 400 ms as a
// driver's timeout costs one. Results: docs/performance.md.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "benchmarks/daemon_control.h"
#include "device/ipmiaccess/brastow.h"
#include "engine/engine_log.h"
#include "engine/initialize.h"
#include "engine/ipmi_request.h"
#include "engine/tests/start_decisions.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/tests/daemon_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// What a request the BMC leaves unanswered costs, and a silence that outlasts any start.
const std::string kSilenceCostMs = "400";
const std::string kForeverMs = "86400000";
// More busy answers than a question's askings have attempts (5 askings of 10 attempts).
constexpr int kBusyToEveryAttempt = 60;

// What a clean start decided, and how many requests it sent through the request layer.
std::vector<std::string> g_clean;
int g_cleanRequests = 0;

// The start's requests through the request layer, counted from 0, and the BMC made silent for
// `ms` just before request `before` reaches it.
struct Spell {
  std::atomic<int> sent{0};
  int before = -1;
  std::string ms;
  std::optional<Clock::time_point> began;
};
Spell g_spell;

int transportWithSpell(uint32_t code, const uint8_t* in, uint32_t inLen, uint8_t* out,
                       uint32_t outSize, uint32_t* outLen) {
  if (g_spell.sent++ == g_spell.before) {
    g_spell.began = Clock::now();
    bench::control({"reset", g_spell.ms});
  }
  return ipmiAccess(code, in, inLen, out, outSize, outLen);
}

// One start through the counting transport: its result, and when it began and ended.
struct Start {
  int result;
  Clock::time_point began, ended;
  double ms() const { return Ms(ended - began).count(); }
};
Start countedStart(int silentBefore, const std::string& ms) {
  g_spell.sent = 0;
  g_spell.before = silentBefore;
  g_spell.ms = ms;
  g_spell.began.reset();
  const engine::IpmiTransport previous = engine::setIpmiTransport(transportWithSpell);
  Start start{};
  start.began = Clock::now();
  start.result = initializeBmcConfig();
  start.ended = Clock::now();
  engine::setIpmiTransport(previous);
  g_spell.before = -1;
  return start;
}

// Get Device ID through bmcCommand in a loop, in a forked process, until told to stop: how many
// calls, how many failed, the median and the longest.
class DeviceIdLoop {
 public:
  DeviceIdLoop() {
    int stop[2], out[2];
    if (::pipe(stop) != 0 || ::pipe(out) != 0) return;
    std::fflush(stdout);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(stop[1]);
      ::close(out[0]);
      loop(stop[0], out[1]);
      _exit(0);
    }
    ::close(stop[0]);
    ::close(out[1]);
    stop_ = stop[1];
    out_ = ::fdopen(out[0], "r");
  }
  DeviceIdLoop(const DeviceIdLoop&) = delete;
  DeviceIdLoop& operator=(const DeviceIdLoop&) = delete;

  // Once its first call has been answered.
  bool ready() {
    char line[16];
    return out_ != nullptr && std::fgets(line, sizeof line, out_) != nullptr;
  }

  struct Figures {
    int calls = 0, failed = 0;
    double medianMs = 0, longestMs = 0;
  };
  std::optional<Figures> stop() {
    std::optional<Figures> f;
    if (stop_ >= 0 && ::write(stop_, "s", 1) == 1 && out_ != nullptr) {
      Figures read;
      char line[128];
      if (std::fgets(line, sizeof line, out_) != nullptr &&
          std::sscanf(line, "%d %d %lf %lf", &read.calls, &read.failed, &read.medianMs,
                      &read.longestMs) == 4) {
        f = read;
      }
    }
    finish();
    return f;
  }
  ~DeviceIdLoop() { finish(); }

 private:
  static void loop(int stop, int out) {
    uint8_t request[] = {0x18, 0x01};
    uint8_t response[127];
    std::vector<double> took;
    int failed = 0;
    pollfd told{stop, POLLIN, 0};
    while (::poll(&told, 1, 0) == 0) {
      const auto start = Clock::now();
      BmcCommandDesc desc{request, response, sizeof request, 0};
      failed += bmcCommand(&desc) != 0;
      took.push_back(Ms(Clock::now() - start).count());
      if (took.size() == 1) ::dprintf(out, "ready\n");
    }
    std::sort(took.begin(), took.end());
    ::dprintf(out, "%zu %d %.3f %.3f\n", took.size(), failed, took[took.size() / 2], took.back());
  }

  void finish() {
    if (const int stop = std::exchange(stop_, -1); stop >= 0) ::close(stop);
    if (FILE* out = std::exchange(out_, nullptr)) std::fclose(out);
    if (const pid_t pid = std::exchange(pid_, -1); pid > 0) ::waitpid(pid, nullptr, 0);
  }

  pid_t pid_ = -1;
  int stop_ = -1;
  FILE* out_ = nullptr;
};

// A start while another process asks Get Device ID in a loop, the BMC answering shared LAN
// support (NetFn 0x3E command 0x29) busy the first `busy_answers` times. The time is the start's;
// the counters are the start's result and the other process's calls during it.
void BM_StartBesideDeviceIdLoop(benchmark::State& state) {
  for (auto _ : state) {
    bench::machine_as_profiled();
    std::vector<std::string> script = {"script", "bmc", "0x3e", "0x29", "--"};
    script.insert(script.end(), static_cast<size_t>(state.range(0)), "c0");
    if (state.range(0) > 0 && !bench::control(script)) {
      state.SkipWithError("the daemon took no script");
      break;
    }
    DeviceIdLoop other;
    if (!other.ready()) {
      state.SkipWithError("the other process did not start");
      break;
    }
    const Clock::time_point began = Clock::now();
    const int result = initializeBmcConfig();
    const Ms took = Clock::now() - began;
    const std::optional<DeviceIdLoop::Figures> f = other.stop();
    bench::machine_as_profiled();
    if (!f) {
      state.SkipWithError("the other process gave no figures");
      break;
    }
    state.SetIterationTime(took.count() / 1000);
    state.counters["result"] = result;
    state.counters["calls"] = f->calls;
    state.counters["failed"] = f->failed;
    state.counters["median_ms"] = f->medianMs;
    state.counters["longest_ms"] = f->longestMs;
  }
}

// A start whose BMC falls silent for `ms` just before request range(0) of the start, each request
// it leaves unanswered costing 400 ms. The time is the start's; counters: its result, whether
// it decided as a clean start, the time from the silence to its end, and its requests.
void startWithSilence(benchmark::State& state, const std::string& ms) {
  for (auto _ : state) {
    bench::machine_as_profiled();
    bench::control({"silence-cost", kSilenceCostMs});
    const Start start = countedStart(static_cast<int>(state.range(0)), ms);
    const std::optional<Clock::time_point> silent = g_spell.began;
    const int requests = g_spell.sent;
    const bool same = engine_testing::startDecisions() == g_clean;
    bench::machine_as_profiled();
    if (!silent) {
      state.SkipWithError("the start ended before the silence");
      break;
    }
    state.SetIterationTime(start.ms() / 1000);
    state.counters["result"] = start.result;
    state.counters["as_clean"] = same;
    state.counters["after_silence_ms"] = Ms(start.ended - *silent).count();
    state.counters["requests"] = requests;
  }
}

void BM_StartSilentForGood(benchmark::State& state) { startWithSilence(state, kForeverMs); }
void BM_StartSilentFor3s(benchmark::State& state) { startWithSilence(state, "3000"); }

// A clean start, for comparison.
void BM_CleanStart(benchmark::State& state) {
  for (auto _ : state) {
    const Start start = countedStart(-1, {});
    state.SetIterationTime(start.ms() / 1000);
    state.counters["result"] = start.result;
    state.counters["as_clean"] = engine_testing::startDecisions() == g_clean;
    state.counters["requests"] = g_spell.sent.load();
  }
}

// Takes a flag of this program out of the arguments: whether it was there, and its value.
std::optional<std::string> takeFlag(int& argc, char** argv, const std::string& name) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == name || arg.rfind(name + "=", 0) == 0) {
      std::copy(argv + i + 1, argv + argc, argv + i);
      --argc;
      return arg.size() > name.size() ? arg.substr(name.size() + 1) : std::string();
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  const bool sweep = takeFlag(argc, argv, "--sweep").has_value();
  const std::optional<std::string> log = takeFlag(argc, argv, "--log");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  testing_support::TempSysroot root;
  simtest::Daemon daemon(BMCSIM_BINARY, root.path(), "standard");
  if (!daemon.ready()) {
    std::fprintf(stderr, "bmcsim did not start\n");
    return 1;
  }
  if (log) setLogFilePath(log->c_str());
  if (countedStart(-1, {}).result != 0) {
    std::fprintf(stderr, "the engine did not identify the machine\n");
    return 1;
  }
  g_clean = engine_testing::startDecisions();
  g_cleanRequests = g_spell.sent;

  benchmark::RegisterBenchmark("BM_CleanStart", BM_CleanStart)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_StartBesideDeviceIdLoop", BM_StartBesideDeviceIdLoop)
      ->ArgName("busy_answers")
      ->Arg(0)
      ->Arg(kBusyToEveryAttempt)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  // The request after Get Device ID (request 0), or every request of a clean start in turn.
  for (auto* b : {benchmark::RegisterBenchmark("BM_StartSilentForGood", BM_StartSilentForGood),
                  benchmark::RegisterBenchmark("BM_StartSilentFor3s", BM_StartSilentFor3s)}) {
    b->ArgName("from_request")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    if (sweep) {
      b->DenseRange(0, g_cleanRequests - 1);
    } else {
      b->Arg(1);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return daemon.stop() == 0 ? 0 : 1;
}
