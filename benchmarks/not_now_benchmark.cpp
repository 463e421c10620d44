// How long a request and a bridged read take, in real time, against the simulator daemon bmcsim
// (through the IPMI WMI provider, as a process of the program there): while the BMC answers
// "initialising" for 2 s after a restart (not-now 2000 d2), or says so to the end, and once it
// has gone with each request it leaves unanswered answered "timeout" after a driver's 4 s
// (silence-cost 4000, reset for good); beside it, another process's Get Device ID. Results:
// docs/performance.md.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchmarks/daemon_control.h"
#include "engine/engine_log.h"
#include "engine/initialize.h"
#include "engine/ipmi_request.h"
#include "engine/machine_info.h"
#include "engine/node_manager.h"
#include "engine/tests/eco_readings.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/tests/daemon_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// What the BMC does meanwhile: each a list of control commands.
struct Spell {
  const char* name;
  std::vector<std::vector<std::string>> commands;
};
const Spell kSpells[] = {
    {"initialising_2s", {{"not-now", "2000", "d2"}}},
    {"initialising_for_good", {{"not-now", "86400000", "d2"}}},
    {"gone_4s_a_request", {{"silence-cost", "4000"}, {"reset", "86400000"}}},
};

// What is asked: Get Device ID, or the ECO information page's statistics (bridged).
int getDeviceIdCall() { return getDeviceID(); }
int statisticsCall() {
  int result = -1;
  engine_testing::statusReading(&result);
  return result;
}
struct Call {
  const char* name;
  int (*call)();
};
const Call kCalls[] = {{"get_device_id", getDeviceIdCall}, {"statistics", statisticsCall}};

// Another process's Get Device ID, asked while the call runs: how long it took, in ms.
pid_t anotherProcessAsks(int out) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const auto began = Clock::now();
    getDeviceID();
    ::dprintf(out, "%.1f\n", Ms(Clock::now() - began).count());
    _exit(0);
  }
  return pid;
}

void BM_CallDuringSpell(benchmark::State& state) {
  const Spell& spell = kSpells[state.range(0)];
  const Call& call = kCalls[state.range(1)];
  for (auto _ : state) {
    bench::machine_as_profiled();
    for (const auto& command : spell.commands) bench::control(command);
    int pipe[2];
    if (::pipe(pipe) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    const auto began = Clock::now();
    const pid_t other = anotherProcessAsks(pipe[1]);
    const int result = call.call();
    const Ms took = Clock::now() - began;
    ::close(pipe[1]);
    char line[32] = {};
    FILE* in = ::fdopen(pipe[0], "r");
    const bool read = in != nullptr && std::fgets(line, sizeof line, in) != nullptr;
    if (in != nullptr) std::fclose(in);
    ::waitpid(other, nullptr, 0);
    bench::machine_as_profiled();
    state.SetIterationTime(took.count() / 1000);
    state.counters["result"] = result;
    state.counters["other_ms"] = read ? std::atof(line) : -1;
  }
  state.SetLabel(std::string(spell.name) + " " + call.name);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  testing_support::TempSysroot root;
  simtest::Daemon daemon(BMCSIM_BINARY, root.path(), "standard");
  if (!daemon.ready()) {
    std::fprintf(stderr, "bmcsim did not start\n");
    return 1;
  }
  if (initializeBmcConfig() != 0 || get_EcoSupportInfo() != 0) {
    std::fprintf(stderr, "the engine did not start on the machine\n");
    return 1;
  }
  benchmark::RegisterBenchmark("BM_CallDuringSpell", BM_CallDuringSpell)
      ->ArgNames({"spell", "call"})
      ->ArgsProduct({{0, 1, 2}, {0, 1}})
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return daemon.stop() == 0 ? 0 : 1;
}
