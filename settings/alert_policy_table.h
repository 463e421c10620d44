#pragma once
#include <cstdint>

#include "platform/export.h"
#include "settings/settings_records.h"

// The per-sensor alert policies of the alert document as a table of kAlertPolicyTables receiver
// tables of kAlertPolicyRows entries each (`table`), whose flags live in the caller's four flag
// blocks. `mail` non-null selects the mail policies (tables 0 to 2), null the SNMP ones
// (table 3); only its nullness counts.
extern "C" {

HALWICK_EXPORT int init_compPolicyAlert(AlertPolicyEntry* table, AlertPolicyFlags* blocks);
HALWICK_EXPORT int init_compPolicyAlertHighend(AlertPolicyEntry* table,
                                               AlertPolicyFlagsHighend* blocks);
HALWICK_EXPORT int init_compPolicyAlert_ft(AlertPolicyEntry* table, AlertPolicyFlagsFt* blocks);
// The default unsupported columns for the first `rows` rows whose sensor matches the machine's
// default list at the same row.
HALWICK_EXPORT int init_compAlertSensorItem(AlertPolicyEntry* table, int rows);

// Reads the level and the flags from the image (the alert group fetched first with `reload`
// 1; with `init` 1 every flag is first reset to -2, "not listed").
HALWICK_EXPORT int get_bmcAltSensor(AlertPolicyEntry* table, uint32_t* level, const void* mail,
                                    int reload, int init);
// Writes the level and rewrites the digits of the entries the BMC listed; stores the alert
// group with `commit` 1.
HALWICK_EXPORT int set_bmcAltSensor(AlertPolicyEntry* table, uint32_t level, const void* mail,
                                    int commit);

}  // extern "C"

namespace settings {

struct SensorList;

// The sensor list of the machine in use: fault-tolerant, high-end or normal.
const SensorList& alert_sensor_list();

// The number of sensor rows of the machine in use: 19, 36 or 47.
int alert_sensor_rows();

}  // namespace settings
