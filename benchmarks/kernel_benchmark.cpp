// What one request costs on the kernel's IPMI driver (a scripted driver in its place, so the
// figures are the library's own share): the raw ioctls on an open file, the same with an open
// and a close around them, and ipmiAccess of the IPMI access library. Results:
// docs/performance.md.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "benchmarks/ipmi_loops.h"
#include "device/ipmiaccess/brastow.h"
#include "platform/kernel_ipmi.h"
#include "platform/smbios_tables.h"
#include "platform/testing/raw_get_device_id.h"
#include "platform/testing/scripted_ipmi.h"
#include "platform/testing/temp_sysroot.h"

namespace {

// The scripted driver keeps every request it was sent: a bounded run keeps that small.
constexpr int64_t kIterations = 100000;

void BM_RawIoctlOnOpenFile(benchmark::State& state) {
  platform::kernel_ipmi::Opened opened = platform::kernel_ipmi::open_driver();
  if (!opened.driver) {
    state.SkipWithError("the driver cannot be opened");
    return;
  }
  long msgid = 0;
  for (auto _ : state) {
    if (!testing_support::raw_get_device_id(*opened.driver, ++msgid)) {
      state.SkipWithError("Get Device ID failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// What every request cost before a thread kept its file: open, the ioctls, close.
void BM_OpenRawIoctlClose(benchmark::State& state) {
  long msgid = 0;
  for (auto _ : state) {
    platform::kernel_ipmi::Opened opened = platform::kernel_ipmi::open_driver();
    if (!opened.driver || !testing_support::raw_get_device_id(*opened.driver, ++msgid)) {
      state.SkipWithError("Get Device ID failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  testing_support::TempSysroot root;
  platform::smbios::set_sysfs_root(root.file("sys"));  // no tables: no WMI, so the driver
  testing_support::ScriptedIpmi driver;
  driver.respond([](const testing_support::ScriptedIpmi::Request& r) {
    return std::vector{testing_support::ScriptedIpmi::answer(
        r, {0x00, 0x20, 0x01, 0x01, 0x00, 0x02, 0x9F, 0x57, 0x01, 0x00, 0x00, 0x00})};
  });
  benchmark::RegisterBenchmark("BM_RawIoctlOnOpenFile", BM_RawIoctlOnOpenFile)
      ->Iterations(kIterations);
  benchmark::RegisterBenchmark("BM_OpenRawIoctlClose", BM_OpenRawIoctlClose)
      ->Iterations(kIterations);
  benchmark::RegisterBenchmark("BM_IpmiAccess", bench::ipmi_access_loop)->Iterations(kIterations);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
