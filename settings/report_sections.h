#pragma once
// The sections of the configuration report. Each writer reads its settings through the pages'
// getters and writes a banner, sub-headings and labelled lines to the stream (standard output
// when null). 0 when the section's settings were read; 10 when they were not, in which case
// the banner is followed by a failure line and the section's error is logged. No password or
// community name is ever written.
#include <cstdio>

#include "platform/export.h"

extern "C" {

HALWICK_EXPORT int get_bmcOutputDataMisc(FILE* out);
HALWICK_EXPORT int get_bmcOutputDataNetwork(FILE* out);
HALWICK_EXPORT int get_bmcOutputDataUser(FILE* out);
HALWICK_EXPORT int get_bmcOutputDataSystemOperate(FILE* out);
HALWICK_EXPORT int get_bmcOutputDataControl(FILE* out);
HALWICK_EXPORT int get_bmcOutputDataEco(FILE* out);
HALWICK_EXPORT int get_bmcOutputDataBattery(FILE* out);

}  // extern "C"
