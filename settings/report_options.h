#pragma once
// The report tool's command line: which report, and which sections of the BMC report.
#include <cstdint>

#include "platform/export.h"

// The report tool's options. A section flag is 1 to write the section, 0 not to, and -1 when the
// machine does not support it (set by check_SupportData only, never changed by the parser).
struct ReportOptionRec {
  char toolData[256];              // the tool's own
  int32_t sectionUser;             // u
  int32_t sectionNetwork;          // n
  int32_t sectionAlert;            // a
  int32_t sectionSystemOperation;  // s
  int32_t sectionEco;              // e
  int32_t sectionControl;          // c
  int32_t sectionMisc;             // m
  int32_t sectionBattery;          // t
};
static_assert(sizeof(ReportOptionRec) == 288);

// Results of check_ArgumentAnalysis.
inline constexpr int kReportArgsBmc = 0;
inline constexpr int kReportArgsMonitoring = 1;
inline constexpr int kReportArgsHelp = 6;
inline constexpr int kReportArgsVersion = 7;
inline constexpr int kReportArgsInvalid = -1;

extern "C" {

// "-h" or "-v" anywhere: 6 or 7, whichever comes first. Otherwise "-bmc [letters]", "-mon" and
// "-o" in any order ("-bmc" and "-mon" not together): 1 for the monitoring report; 0 for the
// BMC report with the flags of the letters set, or every supported section when none were
// given; -1 for an invalid command line.
HALWICK_EXPORT int check_ArgumentAnalysis(ReportOptionRec* rec, int argc, char** argv);

// Sets the flag of each letter of "acemnstu". 0 when every letter names a supported section;
// -1 at the first that does not (flags set before it stay set), or for no letters.
HALWICK_EXPORT int check_OptionArg(ReportOptionRec* rec, const char* letters);

// Marks the ECO and battery sections -1 where the machine does not support them.
HALWICK_EXPORT void check_SupportData(ReportOptionRec* rec);

}  // extern "C"
