/*
 * Reads and replaces the boot device override in the BMC's boot parameters, translating between
 * device numbers and selector bits through kBootDeviceCodes. The setter runs its two
 * read-modify-write steps inside withSetInProgress; the getter only reads, outside that bracket.
 */
#include "engine/boot_options.h"

#include "engine/engine_log.h"
#include "engine/set_in_progress.h"

using engine::bootParameters;

int getBoot_Device() {
  ENGINE_LOG("***** getBoot_Device() *****");
  uint8_t flags[5] = {};
  if (engine::readParameter(bootParameters(), engine::kBootFlags, 0, 0, flags, sizeof flags) != 0) {
    return -1;
  }
  // Without the valid bit the selector is left over from an earlier boot: no override.
  if ((flags[0] & engine::kBootFlagsValid) == 0) return 0;
  const uint8_t code = flags[1] & engine::kBootDeviceMask;
  for (int device = 1; device < engine::kBootDevices; ++device) {
    if (engine::kBootDeviceCodes[device] == code) return device;
  }
  // A selector missing from the table, such as 0x0C, also reads as 0, so callers cannot tell it
  // from no override.
  return 0;
}

int setBoot_Device(uint32_t device) {
  ENGINE_LOG("***** setBoot_Device() *****");
  // Checked before the bracket opens, because device later indexes the eight-entry code table.
  if (device >= engine::kBootDevices) {
    ENGINE_LOG("invalid boot device : %u", device);
    return -1;
  }
  return engine::withSetInProgress(bootParameters(), "setBoot_Device", [device] {
    uint8_t clearing = 0;
    if (engine::readParameter(bootParameters(), engine::kBootFlagValidBitClearing, 0, 0, &clearing,
                              1) != 0) {
      engine::putLogf("setBoot_Device", __LINE__, "Failed to get BMC boot flag valid bit clearing");
      return -1;
    }
    // Written before the boot flags, so a failure here leaves the device selection untouched.
    clearing |= 0x08;
    if (engine::writeParameter(bootParameters(), engine::kBootFlagValidBitClearing, &clearing, 1) !=
        0) {
      engine::putLogf("setBoot_Device", __LINE__, "Failed to set BMC boot flag valid bit clearing");
      return -1;
    }
    uint8_t flags[5] = {};
    if (engine::readParameter(bootParameters(), engine::kBootFlags, 0, 0, flags, sizeof flags) !=
        0) {
      engine::putLogf("setBoot_Device", __LINE__, "Failed to get boot flags");
      return -1;
    }
    // A one-time device: valid for the next boot only, never persistent.
    flags[0] &= static_cast<uint8_t>(~(engine::kBootFlagsValid | engine::kBootFlagsPersistent));
    if (device != 0) flags[0] |= engine::kBootFlagsValid;
    // 0xC3 keeps the bits outside kBootDeviceMask: for device 3, 0x81 becomes 0x81 | 0x14 = 0x95,
    // which getBoot_Device masks back to 0x14.
    flags[1] = static_cast<uint8_t>((flags[1] & 0xC3) | engine::kBootDeviceCodes[device]);
    if (engine::writeParameter(bootParameters(), engine::kBootFlags, flags, sizeof flags) != 0) {
      engine::putLogf("setBoot_Device", __LINE__, "Failed to set boot flags");
      return -1;
    }
    return 0;
  });
}
