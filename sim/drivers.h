#pragma once
// The drivers beside the IPMI one: SMBIOS (BIOS version), the availability-control driver
// (LED status word) and the watchdog timer (records what it was programmed with).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device.h"
#include "sim/profile.h"
#include "sim/state_store.h"

namespace sim {

inline constexpr uint32_t kSmbiosRead = 0x810B3D40;
inline constexpr uint32_t kLedStatus = 0x801060D8;
inline constexpr uint32_t kSetWatchdog = 0x810C2424;
inline constexpr uint32_t kResetWatchdog = 0x810C2420;
inline constexpr size_t kSmbiosVersionOffset = 84;
// The SMBIOS driver answers with one block of this size.
inline constexpr size_t kSmbiosReplySize = 343;

// The most a device returns for one control request: a client's larger output size gets no more,
// so it cannot make the simulator allocate what it asks for.
uint32_t reply_limit(const std::string& device);

// Whether the profile's machine has the driver at all.
bool driver_present(const Profile& profile, const std::string& device);

platform::device::IoctlReply smbios_request(const Profile& profile, uint32_t code,
                                            uint32_t output_size);
platform::device::IoctlReply led_status_request(const Profile& profile, uint32_t code,
                                                uint32_t output_size);
platform::device::IoctlReply watchdog_request(StateStore& state, uint32_t code,
                                              const std::vector<uint8_t>& input);

struct WatchdogRecord {
  std::vector<uint8_t> programmed;  // the 6 Set Watchdog Timer bytes last sent; empty: never
  bool running = false;             // started by a reset request after a non-zero countdown
  int64_t starts = 0;               // reset requests answered
};
WatchdogRecord watchdog_record(const StateStore& state);

}  // namespace sim
