#pragma once
// The battery controller and its pack, read and set through the BMC in one of two request
// forms: machines with device ID 0x20 use the OEM group's battery commands behind the group
// bytes, all others the OEM battery commands (protocol/ipmi.h, protocol/battery_group.h).
#include <cstdint>

#include "engine/reply_length.h"
#include "platform/export.h"
#include "settings/settings_records.h"

namespace engine {

// The battery question of the initialisation, asked until the BMC gives its word
// (engine/startup_question.h): Battery := 0 when the unit answers item 0 or says its pack is not
// mounted, 1 when it refuses otherwise.
Heard batteryModel();

}  // namespace engine

extern "C" {

// engine::batteryModel for outside callers.
HALWICK_EXPORT void check_BatteryModel();

// 8 data bytes into a 9-byte field.
HALWICK_EXPORT int get_BatteryStrInfo(char* text, const uint8_t* item);
// "%d" of a 16-bit value into a 5-byte field.
HALWICK_EXPORT int get_BatteryNumInfo(char* text, const uint8_t* item);

HALWICK_EXPORT int get_BatteryControllerFWInfo(BatteryControllerInfoRec* rec);
HALWICK_EXPORT int get_BatteryControllerPowerInfo(BatteryControllerInfoRec* rec);
HALWICK_EXPORT int get_BatteryControllerApproxInfo(BatteryControllerInfoRec* rec);

HALWICK_EXPORT int get_BatteryPackStatusInfo(BatteryPackInfoRec* rec);
HALWICK_EXPORT int get_BatteryPackChargeInfo(BatteryPackInfoRec* rec);
HALWICK_EXPORT int get_BatteryPackVoltageInfo(BatteryPackInfoRec* rec);
HALWICK_EXPORT int get_BatteryPackCurrentInfo(BatteryPackInfoRec* rec);

HALWICK_EXPORT int get_BatteryController(BatteryControllerSettingRec* rec);
HALWICK_EXPORT int set_BatteryController(const BatteryControllerSettingRec* rec);

}  // extern "C"
