#pragma once
// Backups for outside tools that carry a machine's configuration: the FRU product area and
// UUID record, the BMC values outside the configuration blocks, and the BIOS NVRAM image made
// by external batch files.
#include <cstdint>

#include "platform/export.h"

extern "C" {
HALWICK_EXPORT int execute_fru_backup(const char* folder);
HALWICK_EXPORT int execute_fru_restore(const char* folder, int skipUuid);
HALWICK_EXPORT int execute_other_bmc_backup(const char* folder);
HALWICK_EXPORT int execute_other_bmc_restore(const char* folder);
HALWICK_EXPORT int execute_bios_backup(const char* programDir, const char* outputDir);
HALWICK_EXPORT int execute_bios_restore(const char* programDir, const char* inputDir);
}  // extern "C"

namespace settings {

inline constexpr int kFruProductSize = 88;
inline constexpr int kFruUuidSize = 21;

// Reads up to length + 1 bytes of a binary file into buffer (which holds that many); 0 or -1.
int read_backupData_binary(uint8_t* buffer, const char* path, int length);

}  // namespace settings
