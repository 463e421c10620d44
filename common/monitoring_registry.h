#pragma once
// Hang monitoring settings: DWORD values of the platform's reliability service in the registry,
// read into and written from the monitoring pages' records. The keys are never created here: a
// missing key makes every read and write of its values fail.
#include <cstdint>

#include "settings/settings_records.h"

inline constexpr const char* kMonitoringParametersKey =
    "SYSTEM\\CurrentControlSet\\Services\\QYXRAS\\Parameters";
inline constexpr const char* kMonitoringLimitsKey =
    "SYSTEM\\CurrentControlSet\\Services\\QYXRAS\\Parameters\\default";

// Settings (Parameters key).
inline constexpr const char* kWDTEnable = "WDTEnable";
inline constexpr const char* kWDTCountValue = "WDTCountValue";
inline constexpr const char* kWDTPollingTime = "WDTPollingTime";
inline constexpr const char* kWDTTimeoutAction = "WDTTimeoutAction";
inline constexpr const char* kWDTPreTimeoutInterval = "WDTPreTimeoutInterval";
inline constexpr const char* kSDMonitorEnable = "SDMonitorEnable";
inline constexpr const char* kSDCountValue = "SDCountValue";
inline constexpr const char* kSDTimeoutAction = "SDTimeoutAction";

// Limits (default subkey), only read, with the values that stand in for unreadable ones.
inline constexpr const char* kWDTCountValueMax = "WDTCountValueMax";
inline constexpr const char* kWDTCountValueMin = "WDTCountValueMin";
inline constexpr const char* kWDTPollingTimeMax = "WDTPollingTimeMax";
inline constexpr const char* kWDTPollingTimeMin = "WDTPollingTimeMin";
inline constexpr const char* kSDCountValueMax = "SDCountValueMax";
inline constexpr const char* kSDCountValueMin = "SDCountValueMin";
inline constexpr uint32_t kWDTCountValueMaxPreset = 600;
inline constexpr uint32_t kWDTCountValueMinPreset = 60;
inline constexpr uint32_t kWDTPollingTimeMaxPreset = 60;
inline constexpr uint32_t kWDTPollingTimeMinPreset = 30;
inline constexpr uint32_t kSDCountValueMaxPreset = 6000;
inline constexpr uint32_t kSDCountValueMinPreset = 300;

// Bits of "WDTTimeoutAction" and "SDTimeoutAction".
inline constexpr uint32_t kActionNmi = 0x20;
inline constexpr uint32_t kActionAfterTimeoutMask = 0x0F;

// One value of a read list.
struct RegistryValueEntry {
  uint32_t value;  // the preset before the read; what was read after it
  const char* key;
  const char* name;
};

// Reads every entry of the list; an entry that cannot be read keeps its preset and the others
// are still read. 0 when all were read; 1 when any could not be.
int getRegistryValues(RegistryValueEntry* entries, int count);

// Writes one DWORD under an existing key. 0 written; 1 failed (logged).
int setRegstory(const char* key, const char* name, uint32_t value);

// Reads the monitoring pages' records: settings, pre-timeout and limits; unreadable values take
// their presets. 0 read; 1 the watchdog driver is not working (nothing is read).
int loadWDTMonitorSetting(WDTMonitorSetting* rec);
int loadSDMonitorSetting(SDMonitorSetting* rec);

// Reads only the limits of both records (unreadable ones take their presets).
void loadMonitoringLimits(WDTMonitorSetting* wdt, SDMonitorSetting* sd);

// Stores the OS-hang record: "WDTEnable", and when enabled its timeout, interval and actions,
// then programs the watchdog driver (a disabled record stops it). When a write or the driver
// fails, the values already written are put back and the driver is programmed with them again,
// so the registry and the driver never disagree. 0 stored; 1 failed.
int storeWDTMonitorSetting(const WDTMonitorSetting& rec);

// Stores the shutdown record: "SDMonitorEnable", and when enabled its timeout and action, each
// only after the earlier ones succeeded. 0 stored; 1 failed.
int storeSDMonitorSetting(const SDMonitorSetting& rec);
