/*
 * Answers control requests for the devices beside IPMI. The SMBIOS and LED replies are built
 * afresh from the profile on each request, whereas the watchdog keeps its bytes, running flag and
 * start count in the state store. watchdog_request writes those entries and watchdog_record reads
 * them back, so both must use the same key names. A request that is not understood gets a
 * default-constructed reply.
 */
#include "sim/drivers.h"

#include <algorithm>

namespace sim {

namespace {
constexpr size_t kWatchdogSetSize = 6;
constexpr uint32_t kLedStatusSize = 8;
// An IPMI message with its header; the largest the engine reads is a 255-byte buffer.
constexpr uint32_t kIpmiReplyLimit = 256;
}  // namespace

uint32_t reply_limit(const std::string& device) {
  if (device == "SMBIOS") return kSmbiosReplySize;
  if (device == "KORCTRL") return kLedStatusSize;
  if (device == "WDTDEV") return 1;
  return kIpmiReplyLimit;
}

// A driver without its profile entry is absent, except the watchdog, which is there unless the
// profile switches it off. Other device names count as present.
bool driver_present(const Profile& profile, const std::string& device) {
  if (device == "SMBIOS") return profile.text("bios_version").has_value();
  if (device == "KORCTRL") return profile.number("led_status").has_value();
  if (device == "WDTDEV") return profile.flag("watchdog").value_or(true);
  return true;
}

platform::device::IoctlReply smbios_request(const Profile& profile, uint32_t code,
                                            uint32_t output_size) {
  if (code != kSmbiosRead) return {};
  const std::string version = profile.text("bios_version").value_or("");
  std::vector<uint8_t> out(kSmbiosReplySize, 0);
  // The text keeps its terminating NUL inside the block.
  const size_t room = kSmbiosReplySize - kSmbiosVersionOffset - 1;
  std::copy_n(version.begin(), std::min(version.size(), room), out.begin() + kSmbiosVersionOffset);
  out.resize(std::min<size_t>(output_size, kSmbiosReplySize));
  return {true, std::move(out)};
}

platform::device::IoctlReply led_status_request(const Profile& profile, uint32_t code,
                                                uint32_t output_size) {
  if (code != kLedStatus || output_size < 4) return {};
  const auto word = static_cast<uint32_t>(profile.number("led_status").value_or(0));
  std::vector<uint8_t> out(kLedStatusSize, 0);
  // Low byte first: 0x12345678 becomes 78 56 34 12, and the other four bytes stay zero.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(word >> (8 * i));
  return {true, std::move(out)};
}

platform::device::IoctlReply watchdog_request(StateStore& state, uint32_t code,
                                              const std::vector<uint8_t>& input) {
  if (code == kSetWatchdog) {
    if (input.size() != kWatchdogSetSize) return {};
    state.set_bytes("watchdog.programmed", input);
    state.set_number("watchdog.running", 0);  // a Set stops the countdown until the next reset
    return {true, {0x00}};
  }
  if (code == kResetWatchdog) {
    const auto programmed = state.bytes("watchdog.programmed");
    if (!programmed) return {true, {0x80}};  // the timer was never set
    // The Set branch stores exactly six bytes, so both indexes exist. The countdown is non-zero
    // when either byte is, so 0A 00 starts the timer and 00 00 does not; the start count rises in
    // both cases.
    const bool counting = (*programmed)[4] != 0 || (*programmed)[5] != 0;
    state.set_number("watchdog.running", counting ? 1 : 0);
    state.set_number("watchdog.starts", state.number("watchdog.starts").value_or(0) + 1);
    return {true, {0x00}};
  }
  return {};
}

WatchdogRecord watchdog_record(const StateStore& state) {
  WatchdogRecord r;
  r.programmed = state.bytes("watchdog.programmed").value_or(std::vector<uint8_t>{});
  r.running = state.number("watchdog.running").value_or(0) != 0;
  r.starts = state.number("watchdog.starts").value_or(0);
  return r;
}

}  // namespace sim
