#pragma once
// The system-information section of the configuration report: the date, the model name, the
// serial number and the BMC firmware revision. It has no banner; the monitoring report and the
// monitoring backup text begin with it.
#include <cstdio>

#include "platform/export.h"

// Result of a report section whose settings could not be read.
inline constexpr int kReportSectionFailed = 10;

extern "C" {

// 0 when the model name and the serial number were read; 10 when either was not (its line is
// left out). The date and firmware lines are always written.
HALWICK_EXPORT int get_bmcOutputDataSystemInfo(FILE* out);

}  // extern "C"
