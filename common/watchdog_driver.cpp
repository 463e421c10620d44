/*
 * Turns a watchdog setting into a six-byte request and hands it to the driver. setWDTDriver opens
 * the device, builds the bytes, sends them with the set request and, for an enabled setting,
 * follows with the reset request that starts the countdown. The order matters: the reset starts
 * the timer with the values set just before. Values that do not fit their fields stop the process
 * before anything is sent.
 */
#include "common/watchdog_driver.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "common/common_log.h"
#include "platform/device.h"

namespace {

// Timer use SMS/OS, and every expiration flag cleared.
constexpr uint8_t kTimerUseSmsOs = 0x04;
constexpr uint8_t kClearExpirationFlags = 0x3E;

// A value beyond its field would program another timer than the one asked for.
bool field_carries(uint64_t value, uint64_t most, const char* what) {
  // The limit itself still fits; only a value above it is logged and refused.
  if (value <= most) return true;
  COMMON_LOG("%s out of range : %llu (0-%llu)", what, static_cast<unsigned long long>(value),
             static_cast<unsigned long long>(most));
  return false;
}

// The request's bytes; none when a value of the setting does not fit its field.
std::optional<std::array<uint8_t, 6>> set_watchdog_bytes(const WDTMonitorSetting& rec) {
  // A disabled setting keeps these defaults, with zero actions and countdown, and its other values
  // are not range-checked.
  std::array<uint8_t, 6> data = {kTimerUseSmsOs, 0x00, 0x00, kClearExpirationFlags, 0x00, 0x00};
  if (rec.enable == 1) {
    // The countdown counts 100 ms steps in two bytes.
    const uint64_t countdown = uint64_t{rec.timeout} * 10;
    // Widening before the multiplication matters: in 32 bits, a timeout of 429496730 would wrap to
    // a countdown of 4 and pass. As it is, 6553 fits as 65530 and 6554 is refused.
    if (!field_carries(rec.actions, 0xFF, "Timer actions") ||
        !field_carries(rec.preTimeout, 0xFF, "Pre-timeout interval") ||
        !field_carries(countdown, 0xFFFF, "Initial countdown")) {
      return std::nullopt;
    }
    data[1] = static_cast<uint8_t>(rec.actions);
    data[2] = static_cast<uint8_t>(rec.preTimeout);
    // The low byte goes first: a timeout of 600 gives 6000, or 0x1770, stored as 0x70 and then
    // 0x17.
    data[4] = static_cast<uint8_t>(countdown);
    data[5] = static_cast<uint8_t>(countdown >> 8);
  }
  return data;
}

}  // namespace

int checkWDTDriver() {
  platform::device::Handle device = platform::device::open(kWatchdogDevice);
  if (!device.valid()) {
    COMMON_LOG("CreateFile() error : \\\\.\\WDTDEV");
    return 1;
  }
  return 0;
}

int setWDTDriver(WDTMonitorSetting rec) {
  platform::device::Handle device = platform::device::open(kWatchdogDevice);
  if (!device.valid()) {
    COMMON_LOG("CreateFile error [INVALID_HANDLE_VALUE]");
    return 1;
  }

  const std::optional<std::array<uint8_t, 6>> bytes = set_watchdog_bytes(rec);
  if (!bytes) return 1;
  std::array<uint8_t, 6> data = *bytes;
  COMMON_LOG("[Debug] Set Data : [0] = %02x [1] = %02x [2] = %02x [3] = %02x [4] = %02x [5] = %02x",
             data[0], data[1], data[2], data[3], data[4], data[5]);
  uint8_t out = 0;
  uint32_t returned = 0;
  // Clearing errno keeps an older error from being logged as the reason for this call.
  errno = 0;
  bool ok =
      device.ioctl(IOCTL_SET_WATCHDOG_TIMER, data.data(), data.size(), &out, sizeof out, &returned);
  const int error = errno;  // the log lines below may change it
  COMMON_LOG(
      "[Debug] [IOCTL_SET_WATCHDOG_TIMER] Data : [0] = %02x [1] = %02x [2] = %02x "
      "[3] = %02x [4] = %02x [5] = %02x",
      data[0], data[1], data[2], data[3], data[4], data[5]);
  COMMON_LOG("[Debug] [IOCTL_SET_WATCHDOG_TIMER] bReturn = %02x cbBytesReturned = %02x", ok ? 1 : 0,
             returned);
  if (!ok) {
    COMMON_LOG("DeviceIoControl error [IOCTL_SET_WATCHDOG_TIMER] bReturn = %d %d", 0, error);
    return 1;
  }

  if (rec.enable == 1) {
    returned = 0;
    ok = device.ioctl(IOCTL_RESET_WATCHDOG_TIMER, nullptr, 0, &out, sizeof out, &returned);
    if (!ok) {
      COMMON_LOG("DeviceIoControl error [IOCTL_RESET_WATCHDOG_TIMER] bReturn = %d", 0);
      // The set request has already succeeded at this point, so a result of 1 does not mean the
      // driver was left unchanged.
      return 1;
    }
    COMMON_LOG(
        "[Debug] [IOCTL_RESET_WATCHDOG_TIMER] Success! bReturn = %02x cbBytesReturned = %02x", 1,
        returned);
  }
  return 0;
}
