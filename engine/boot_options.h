#pragma once
// The one-time boot device: the boot flags of the system boot options, written inside their
// set-in-progress bracket.
#include <cstdint>

#include "platform/export.h"

extern "C" {

// The device 0 (no override) to 7, or -1.
HALWICK_EXPORT int getBoot_Device();
HALWICK_EXPORT int setBoot_Device(uint32_t device);

}  // extern "C"

namespace engine {

inline constexpr uint8_t kBootFlagValidBitClearing = 3;
inline constexpr uint8_t kBootFlags = 5;
inline constexpr int kBootDevices = 8;

inline constexpr uint8_t kBootFlagsValid = 0x80;
inline constexpr uint8_t kBootFlagsPersistent = 0x40;
inline constexpr uint8_t kBootDeviceMask = 0x3C;

// The boot device selector bits of each device, 0 to 7.
inline constexpr uint8_t kBootDeviceCodes[kBootDevices] = {0x00, 0x04, 0x08, 0x14,
                                                           0x1C, 0x20, 0x24, 0x3C};

}  // namespace engine
