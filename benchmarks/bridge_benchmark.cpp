// Get Device ID while a request bridged to a silent management engine is being given up on,
// from another thread of the same process and from another process, against the simulator
// daemon bmcsim. Each iteration is one whole bmcCommand; the longest one is reported as well.
// Results: docs/performance.md.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/initialize.h"
#include "engine/ipmi_request.h"
#include "engine/node_manager.h"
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
  if (initializeBmcConfig() != 0 || !control({"me-latency", "3600000"})) {
    std::fprintf(stderr, "the engine did not identify the machine\n");
    return 1;
  }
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
