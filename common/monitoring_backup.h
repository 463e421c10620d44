#pragma once
// The monitoring text: the watchdog and shutdown monitoring settings as the lines of the
// configuration report's Monitoring section. The backup writes it to "monitoring.bak" after the
// system-information section; the restore reads it back, validates it and applies it to the
// registry and the watchdog driver.
#include <cstdio>
#include <string>

#include "platform/export.h"
#include "settings/settings_records.h"

inline constexpr const char* kMonitoringBackupFile = "monitoring.bak";

// One label of the restore's table: the value of the last line with that label, whole.
struct MonitoringLabel {
  const char* label;
  std::string value;
  int found;
};

// The restore's table, in the order of the text.
enum MonitoringItem {
  kItemWdtEnable,
  kItemWdtTimeout,
  kItemWdtInterval,
  kItemWdtActionAtTimeout,
  kItemWdtActionAfterTimeout,
  kItemSdEnable,
  kItemSdTimeout,
  kItemSdActionAtTimeout,
  kItemSdActionAfterTimeout,
  kMonitoringItemCount
};

// A table of kMonitoringItemCount entries with nothing found.
void initMonitoringLabels(MonitoringLabel* table);

// Writes the monitoring text through put_Data (a null output is standard output), after the
// system-information section when sysinfo is 1. 0 written; 1 a settings value could not be read
// (nothing written); otherwise the system-information section's failure code.
int putMonitoringData(FILE* out, int sysinfo);

// Writes "monitoring.bak" at path: the system-information section and the monitoring text. 0
// written; 1 the file cannot be created, the text cannot be made whole or the file cannot be
// written whole or put in place (a full disk), and then an earlier file at path is left as it was.
int backupMonitoring(const char* path);

// What a restore of the monitoring text did; the restore worker lists the file by it.
enum MonitoringRestoreResult : int {
  kMonitoringRestored = 0,
  // The file cannot be opened, the watchdog driver is missing, a registry write or the driver
  // failed.
  kMonitoringRestoreFailed = 1,
  // No regular text file within the restore limit, or no monitoring line, or a bad one (nothing
  // written).
  kMonitoringInvalid = 2,
};

// Restores the settings from a monitoring text (a MonitoringRestoreResult).
int restoreMonitoring(const char* path);

// Takes the label before the first ':' and the value after it (up to the next ':'); when the
// label is one of the table's, the value replaces that entry's and marks it found.
void parseMonitoringLine(const char* line, MonitoringLabel* table, int count);

// Converts the table into the records (enable, timeout and interval texts, actions). 0; 2 when
// a word is unknown, a number of an enabled block does not fit its field, or a line of an
// enabled block is missing.
int convertMonitoringData(const MonitoringLabel* table, WDTMonitorSetting* wdt,
                          SDMonitorSetting* sd);

// Removes leading and trailing blanks in place.
void trimSpace(char* text);

extern "C" {

// The report's Monitoring section: the system-information section, then the monitoring text,
// or its banner and a failure line when the watchdog driver is missing or the settings cannot
// be read. The system-information result combined (OR) with the monitoring result.
HALWICK_EXPORT int get_bmcOutputDataMonitoring(FILE* out);

}  // extern "C"
