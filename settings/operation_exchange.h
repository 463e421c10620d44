#pragma once
#include <cstdint>

#include "platform/export.h"
#include "settings/settings_records.h"

// The system operation (remote KVM and media), control (one-time boot device), power-capping
// and extended function pages' exchange. 0 on success, -1 on failure, or the block transfer's
// code passed through.
extern "C" {

HALWICK_EXPORT int get_bmcOprtKvm(BmcOprtKvmRec* rec, int reload);
HALWICK_EXPORT int set_bmcOprtKvm(BmcOprtKvmRec* rec, int commit);
HALWICK_EXPORT int get_bmcOprtMdia(BmcOprtMdiaRec* rec, int reload);
HALWICK_EXPORT int set_bmcOprtMdia(BmcOprtMdiaRec* rec);

// The boot device number, 0 to 7.
HALWICK_EXPORT int get_bmcCtrl(uint32_t* device);
HALWICK_EXPORT int set_bmcCtrl(uint32_t* device);

HALWICK_EXPORT int get_bmcEcoConfigHighend(BmcEcoConfigHighendRec* rec);
HALWICK_EXPORT int set_bmcEcoConfigHighend(BmcEcoConfigHighendRec* rec);
// Range checks of the power thresholds a page holds: 0, or -1 (logged) when one is out of range.
HALWICK_EXPORT int check_EcoValueRangeHighend(BmcEcoConfigHighendRec* rec);
HALWICK_EXPORT int check_EcoValueRange(NodeManagerPowerRec* rec);

// recs: the current, next and default sets; the setters take the next set.
HALWICK_EXPORT int get_bmcExtFault(BmcExtFaultRec* recs);
HALWICK_EXPORT int set_bmcExtFault(BmcExtFaultRec* rec);
HALWICK_EXPORT int get_bmcExtDiagnostics(BmcExtDiagnosticsRec* recs);
HALWICK_EXPORT int set_bmcExtDiagnostics(BmcExtDiagnosticsRec* rec);
HALWICK_EXPORT int get_bmcExtConfig(BmcExtConfigRec* recs);
HALWICK_EXPORT int set_bmcExtConfig(BmcExtConfigRec* rec);

}  // extern "C"
