#pragma once
// What the system's IPMI access does, reduced to what the tests need: one control request per
// IPMI request on a device opened by name, plus the engine's multi-request reads (SDR version,
// management-engine search, bridged request) written from their documented algorithms.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/device.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kDefault = 0x810C2004;

// Sends one request on a fresh handle; nullopt when the device cannot be opened or the control
// request fails.
std::optional<Bytes> ioctl(const std::string& device, uint32_t code, const Bytes& in,
                           uint32_t out_size = 127);
inline std::optional<Bytes> ipmi(const Bytes& request, uint32_t code = kDefault) {
  return ioctl("IPMIDEV", code, request);
}
// The completion code and data of one request; empty when no reply came.
inline Bytes answer(const Bytes& request) {
  auto r = ipmi(request);
  return r && r->size() >= 3 ? Bytes(r->begin() + 2, r->end()) : Bytes{};
}

// The version text of the last SDR record (reserve, then Get SDR of record FFFF).
std::optional<std::string> sdr_version();

struct MeAddress {
  uint8_t slave_address;
  uint8_t channel;
};
// Walks the SDR repository for the management engine's OEM record.
std::optional<MeAddress> find_me();

// Wraps msg into a Send Message frame for rsSA on channel.
Bytes send_message_frame(const Bytes& msg, uint8_t rs_sa, uint8_t channel);

// Flags, Send Message, Get Message: the Get Message response, or nullopt when a step failed.
std::optional<Bytes> bridge(const Bytes& msg, uint8_t rs_sa, uint8_t channel);

}  // namespace simtest
