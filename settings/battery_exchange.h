#pragma once
#include <cstdint>

#include "platform/export.h"
#include "settings/settings_records.h"

extern "C" {

// The battery information page's records: 0, or the first failing reader's result.
HALWICK_EXPORT int get_BatteryControllerInfo(BatteryControllerInfoRec* rec);
HALWICK_EXPORT int get_BatteryPackInfo(BatteryPackInfoRec* rec);

// Registration of a BMC user for the management console: init prepares the record (the
// password stays empty), set creates the user; 0 or the first failing command's result.
HALWICK_EXPORT void init_CorvaneMng(CorvaneMngRec* rec, uint32_t userId, uint32_t channel,
                                    const char* name);
HALWICK_EXPORT int set_CorvaneMng(CorvaneMngRec* rec);

}  // extern "C"
