// Requests per second through the engine's request layer against the in-process simulator,
// beside the bare device round trip through the platform layer, and whole 4 KiB block
// transfers. Results: docs/performance.md.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "benchmarks/ipmi_loops.h"
#include "device/ipmiaccess/brastow.h"
#include "engine/config_block.h"
#include "engine/ipmi_request.h"
#include "platform/device.h"
#include "platform/named_mutex.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/simulator.h"

namespace {

// One machine for the whole run, as a process of the program has.
struct Machine {
  testing_support::TempSysroot root;
  sim::Simulator bmc{"standard"};
};

Machine& machine() {
  static Machine m;
  return m;
}

std::string document4k() {
  std::string text;
  for (int i = 0; text.size() < 4096; ++i) text += "\"KEY" + std::to_string(i) + "\":\"value\",";
  text.resize(4096);
  return text;
}

void BM_DeviceRoundTrip(benchmark::State& state) {
  machine();
  platform::device::Handle device = platform::device::open("IPMIDEV");
  if (!device.valid()) {
    state.SkipWithError("IPMIDEV cannot be opened");
    return;
  }
  const uint8_t request[] = {0x18, 0x01};  // Get Device ID
  uint8_t response[127];
  for (auto _ : state) {
    uint32_t returned = 0;
    bool ok = device.ioctl(kIpmiIoctlDefault, request, sizeof request, response, sizeof response,
                           &returned);
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceRoundTrip);

// What the IPMI access library does for each request on the driver path: open, one control
// request, close.
void BM_DeviceOpenRoundTripClose(benchmark::State& state) {
  machine();
  const uint8_t request[] = {0x18, 0x01};
  uint8_t response[127];
  for (auto _ : state) {
    platform::device::Handle device = platform::device::open("IPMIDEV");
    uint32_t returned = 0;
    bool ok = device.ioctl(kIpmiIoctlDefault, request, sizeof request, response, sizeof response,
                           &returned);
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceOpenRoundTripClose);

// The request layer's own share: the named mutex opened, owned, released and closed.
void BM_NamedMutexCycle(benchmark::State& state) {
  machine();
  for (auto _ : state) {
    platform::NamedMutex mutex;
    mutex.create(engine::kIpmiMutexName);
    platform::NamedMutexLock lock(mutex);
    benchmark::DoNotOptimize(lock.owns());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NamedMutexCycle);

// The IPMI access library alone, without the request layer.
void BM_IpmiAccess(benchmark::State& state) {
  machine();
  bench::ipmi_access_loop(state);
}
BENCHMARK(BM_IpmiAccess);

void BM_BmcCommand(benchmark::State& state) {
  machine();
  bench::bmc_command_loop(state);
}
BENCHMARK(BM_BmcCommand);

void BM_BlockWrite4KiB(benchmark::State& state) {
  machine();
  const std::string text = document4k();
  for (auto _ : state) {
    if (setBmcBackupData(KindNetwork, text.c_str()) != 0) {
      state.SkipWithError("block write failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BlockWrite4KiB)->Unit(benchmark::kMillisecond);

void BM_BlockRead4KiB(benchmark::State& state) {
  machine();
  const std::string text = document4k();
  if (setBmcBackupData(KindNetwork, text.c_str()) != 0) {
    state.SkipWithError("block write failed");
    return;
  }
  for (auto _ : state) {
    char* read = nullptr;
    int rc = getBmcBackupData(KindNetwork, &read);
    std::free(read);
    if (rc != 0) {
      state.SkipWithError("block read failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BlockRead4KiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
