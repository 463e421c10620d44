#pragma once
// The sections of the configuration report. Each writer reads its settings through the pages'
// getters and writes a banner, sub-headings and labelled lines to the stream (standard output
// when null). 0 when the section's settings were read; 10 when they were not, in which case
// the banner is followed by a failure line and the section's error is logged. No password or
// community name is ever written.
#include <cstdio>

#include "platform/export.h"
#include "settings/settings_records.h"

extern "C" {

HALWICK_EXPORT int get_bmcOutputDataMisc(FILE* out);
HALWICK_EXPORT int get_bmcOutputDataNetwork(FILE* out);
HALWICK_EXPORT int get_bmcOutputDataUser(FILE* out);
HALWICK_EXPORT int get_bmcOutputDataSystemOperate(FILE* out);
HALWICK_EXPORT int get_bmcOutputDataControl(FILE* out);
HALWICK_EXPORT int get_bmcOutputDataEco(FILE* out);
HALWICK_EXPORT int get_bmcOutputDataBattery(FILE* out);
HALWICK_EXPORT int get_bmcOutputDataAlert(FILE* out);

// The alert policy lines of the Alert section over the four receiver tables of the machine's
// sensor list: the mail form with mail 1 (tables 0 to 2), the SNMP form otherwise (table 3).
// Rows whose first flag in the form's first table is -2 (not listed by the BMC) are left out.
HALWICK_EXPORT void output_sensor_data(AlertPolicyEntry* tables, FILE* out, int mail);

}  // extern "C"
