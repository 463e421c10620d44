#pragma once
// The watchdog-timer driver "\\.\WDTDEV": it takes the data bytes of an IPMI Set Watchdog Timer
// request and starts the countdown on a reset request.
#include <cstdint>

#include "settings/settings_records.h"

inline constexpr const char* kWatchdogDevice = "WDTDEV";
inline constexpr uint32_t IOCTL_SET_WATCHDOG_TIMER = 0x810C2424;
inline constexpr uint32_t IOCTL_RESET_WATCHDOG_TIMER = 0x810C2420;

// 0 when the driver can be opened; 1 when it is missing or not working.
int checkWDTDriver();

// Programs the driver with the record: an enabled record sets the countdown and starts it, a
// disabled one stops the timer. 0 programmed; 1 failed.
int setWDTDriver(WDTMonitorSetting rec);
