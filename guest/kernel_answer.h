#pragma once
// The kernel's answer to a bridged request for the management engine, where nothing answers in
// the guest, sent straight to the driver as the kernel backend sends one (its retries bounded by
// SETTIME) or with the kernel's own retries. The guest tests bound their real times by these,
// taken in the same run. They follow the kernel's timers, which keep the clock's time: load on
// the machine barely moves them (5.11 to 5.18 s with the backend's retries), so the bounds are
// those times, not a measure of the machine's speed.
#include <linux/ipmi.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/kernel_ipmi.h"

namespace guest_testing {

// The management engine's address and channel, where nothing answers in the guest.
inline constexpr uint8_t kEngineAddress = 0x2C;
inline constexpr uint8_t kIpmbChannel = 0;

// The completion code the kernel answered with (-1 for none) and when, from the send.
struct KernelAnswer {
  int cc = -1;
  int64_t ms = 0;
};

enum class Retries { Backends, Kernels };

inline KernelAnswer BridgedToSilentEngine(Retries retries = Retries::Backends) {
  // Only ends a wait for an answer that never comes: the kernel answers every request, after
  // 10 s at most with its own retries.
  constexpr int64_t kPatienceMs = 120000;
  KernelAnswer out;
  auto opened = platform::kernel_ipmi::open_driver();
  if (!opened.driver) return out;
  ipmi_ipmb_addr engine{IPMI_IPMB_ADDR_TYPE, kIpmbChannel, kEngineAddress, 0};
  ipmi_req_settime timed{};
  timed.req.addr = reinterpret_cast<unsigned char*>(&engine);
  timed.req.addr_len = sizeof engine;
  timed.req.msgid = 1;
  timed.req.msg.netfn = 0x06;
  timed.req.msg.cmd = 0x01;
  timed.retries = platform::kernel_ipmi::kBridgedRetries;
  timed.retry_time_ms = platform::kernel_ipmi::kBridgedRetryTimeMs;
  const int64_t start = platform::clock::monotonic_ms();
  const int sent =
      retries == Retries::Backends ? opened.driver->send(timed) : opened.driver->send(timed.req);
  if (sent != 0) return out;
  while (platform::clock::monotonic_ms() - start < kPatienceMs) {
    platform::kernel_ipmi::ReceivedMessage message;
    if (opened.driver->receive(message.recv) == 0) {
      if (message.recv.msgid == 1 && message.recv.msg.data_len >= 1) {
        out.cc = message.data[0];
        break;
      }
      continue;
    }
    opened.driver->wait(100);
  }
  out.ms = platform::clock::monotonic_ms() - start;
  return out;
}

}  // namespace guest_testing
