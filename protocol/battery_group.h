#pragma once
// The battery controller's group form (OemGroupCommand::QueryBatteryGroup and
// WriteBatteryGroup on the BMC of device ID 0x20): the data start with the group bytes and a
// sub-command; replies carry the group bytes without the leading one.
#include <cstdint>

namespace protocol {

inline constexpr uint8_t kBatteryGroupBytes[] = {0x0A, 0x3C, 0x00, 0x47};

enum class BatteryGroupCommand : uint8_t {
  QueryItem = 0x0A,
  WriteSettings = 0x0B,
  ReadSettings = 0x0C,
  ReadBackupTimes = 0x0D,
};

}  // namespace protocol
