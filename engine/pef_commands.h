#pragma once
// Platform event filtering: PEF and alert enables, event filters, alert policies, the system
// GUID and the test-alert strings, written as standard PEF configuration parameters.
#include <cstdint>

#include "platform/export.h"

extern "C" {

// 0 when PEF is enabled, 1 when disabled, -1 on failure.
HALWICK_EXPORT int getPEF_Enable();
// Sets (enable 1) or clears PEF control bit 0 inside a set-in-progress bracket.
HALWICK_EXPORT int setPEF_Enable(uint8_t enable);

// 0 once parameter 0 shows no set in progress; progress receives the last value read.
HALWICK_EXPORT int get_PefConfigProgress(uint8_t* progress);
HALWICK_EXPORT int set_PefConfigProgress(uint8_t value);

HALWICK_EXPORT int set_PefConfigControl(uint8_t enable);
HALWICK_EXPORT int set_PefConfigActionGlobalControl();
HALWICK_EXPORT int set_PefConfigSystemGUID();
HALWICK_EXPORT int set_PefConfigEventFilterTableMc(uint8_t filter, uint32_t disabled);
HALWICK_EXPORT int set_PefConfigAlertPolicyTableMc(uint8_t entry, uint8_t channelDestination,
                                                   uint32_t disabled);
HALWICK_EXPORT int get_PefConfigAlert(uint8_t entry, uint32_t* disabled);

// Alert string 2: the computer name (16 bytes, blank-padded), then "Test Alert".
HALWICK_EXPORT int setPEF_AlertStrings(const char* computerName);

}  // extern "C"

namespace engine {

inline constexpr uint8_t kPefControl = 1;
inline constexpr uint8_t kPefActionGlobalControl = 2;
inline constexpr uint8_t kPefEventFilter = 6;
inline constexpr uint8_t kPefAlertPolicy = 9;
inline constexpr uint8_t kPefSystemGuid = 10;
inline constexpr uint8_t kPefAlertStrings = 13;

inline constexpr uint8_t kTestAlertString = 2;
inline constexpr int kAlertStringBlock = 16;

}  // namespace engine
