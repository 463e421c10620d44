#pragma once
// Archives of a backup for outside tools: the files of the working folder "temp" under the
// program folder, packed and unpacked by the external archive programs, with the marker file
// "_bmc_config_zip" that makes an archive one of this system's.
#include <string>
#include <vector>

#include "platform/export.h"

extern "C" {
// mode 0 packs the working folder into archive, mode 1 unpacks archive into it; any other
// mode does nothing. 0, 15 (the archive has no marker), -1 (marker not written, or more files
// than one archive takes), or the archive program's result.
HALWICK_EXPORT int execute_zip(const char* programDir, const char* archive, int mode);
// Deletes every file of folder (folders stay); -1 when one cannot be deleted.
HALWICK_EXPORT int clearBackupFiles(const char* folder);
}  // extern "C"

namespace settings {

inline constexpr const char* kMarkerName = "_bmc_config_zip";
inline constexpr size_t kMaxArchiveFiles = 16;
inline constexpr int kNoMarker = 15;

std::string working_folder(const std::string& programDir);

// Writes the marker into the working folder; 0 or -1.
int make_bmc_config_zip(const char* programDir);

// List mode (list given): the files of folder but the marker, in the order the file system
// gives; the count, or -1 when there are more than kMaxArchiveFiles. Delete mode (no list):
// deletes every file; 0 or -1.
int search_bkup_files(const char* folder, std::vector<std::string>* list);

}  // namespace settings
