#pragma once
// Timed loops shared by the benchmarks: one Get Device ID per iteration through ipmiAccess or
// through bmcCommand, on whatever machine the benchmark set up.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "device/ipmiaccess/brastow.h"
#include "engine/ipmi_request.h"

namespace bench {

inline void ipmi_access_loop(benchmark::State& state) {
  const uint8_t request[] = {0x18, 0x01};
  uint8_t response[127];
  for (auto _ : state) {
    uint32_t returned = 0;
    if (ipmiAccess(kIpmiIoctlDefault, request, sizeof request, response, sizeof response,
                   &returned) != kDeviceAccessOk) {
      state.SkipWithError("Get Device ID failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

inline void bmc_command_loop(benchmark::State& state) {
  uint8_t request[] = {0x18, 0x01};
  uint8_t response[engine::kIpmiBufferSize];
  for (auto _ : state) {
    BmcCommandDesc desc{request, response, sizeof request, 0};
    if (bmcCommand(&desc) != 0) {
      state.SkipWithError("Get Device ID failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace bench
