#pragma once
// Backup of the settings groups that the BMC keeps as configuration blocks into a folder, one
// file per group, and their restore; the folder records of the last backup and restore.
#include <cstdint>
#include <string>

#include "engine/config_block.h"
#include "platform/export.h"
#include "platform/files.h"

// One backup or restore request: the folder, the file that records it afterwards, and a skip
// flag per group (0 selects the group).
struct BackupTargetBlock {
  char folder[256];
  char iniPath[256];
  uint32_t skipUserAccount;
  uint32_t skipNetwork;
  uint32_t skipAlert;
  uint32_t skipOperation;
  uint32_t skipEco;
  uint32_t skipBasic;
  uint32_t skipBattery;
  uint32_t skipMonitoring;
};
static_assert(sizeof(BackupTargetBlock) == 544);

extern "C" {
// Outcome per file: "\n" and the file name appended to one of the caller's lists.
HALWICK_EXPORT void execute_backup(BackupTargetBlock* block, char* failedList, char* doneList);
HALWICK_EXPORT void execute_restore(BackupTargetBlock* block, char* failedList, char* invalidList,
                                    char* doneList);
// Creates or replaces path with length bytes of data (0600, put in place only once complete);
// 0, or -1 (also for a length of 0, which leaves an empty file).
HALWICK_EXPORT int write_backupData(const char* data, const char* path, unsigned length,
                                    int binary);
// A group file as a heap text that the caller releases with free; the current time is taken
// out of a "network.json". 0 or -1 (also for what is no regular UTF-8 text within
// kRestoreFileLimit).
HALWICK_EXPORT int read_backupData(char** text, const char* path);
// 0 when text is exactly one JSON document of the group kind, else -1.
HALWICK_EXPORT int check_backupData(int kind, const char* text);
// which 0: the last backup folder, 1: the last restore folder, from "bkup_rstr_config.ini" in
// dir into the caller's 256 bytes.
HALWICK_EXPORT int read_bkup_rstr_config(const char* dir, int which, char* folder);
HALWICK_EXPORT void write_bkup_rstr_config(const char* dir, const char* folder, int which);
}  // extern "C"

namespace settings {

struct BackupFile {
  const char* name;
  uint8_t kind;
  const char* topKey;
  uint32_t BackupTargetBlock::*skip;
};

// The group files of a backup folder, in the order they are handled.
inline constexpr BackupFile kBackupFileSet[] = {
    {"useraccount.json", 1, "USERACCOUNTCONFIG", &BackupTargetBlock::skipUserAccount},
    {"network.json", 2, "NETWORKCONFIG", &BackupTargetBlock::skipNetwork},
    {"alert.json", 3, "ALERTCONFIG", &BackupTargetBlock::skipAlert},
    {"operation.json", 4, "OPERATIONCONFIG", &BackupTargetBlock::skipOperation},
    {"basic.json", 0, "BASICCONFIG", &BackupTargetBlock::skipBasic},
    {"eco.json", 6, "ECOCONFIG", &BackupTargetBlock::skipEco},
    {"battery.json", 8, "BATTERYCONFIG", &BackupTargetBlock::skipBattery},
};

inline constexpr uint32_t kRestorePauseMs = 2000;

// No restore file is larger than the largest block the BMC transfers.
inline constexpr size_t kRestoreFileLimit = engine::kBlockReadLimit;

// The one reader of the files a restore takes in (group files and the monitoring text): never
// waits on a FIFO or device and never takes in more than kRestoreFileLimit bytes.
inline platform::files::TextFileStatus read_restore_file(const std::string& path,
                                                         std::string& text) {
  return platform::files::read_text_file(path, kRestoreFileLimit, text);
}

// read_backupData's reading with its outcome told apart: 0, -1 (not read), or kInvalidFile (not
// a regular file, too large, a NUL byte or text that is not UTF-8).
inline constexpr int kInvalidFile = 2;
int read_group_file(char** text, const char* path);

// Records folder in the ini file at iniPath as the last backup (restore false) or restore
// folder, keeping the other operation's line. Never fails the operation.
void record_folder(const char* iniPath, const char* folder, bool restore);

}  // namespace settings
