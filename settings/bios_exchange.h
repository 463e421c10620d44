#pragma once
#include <cstdint>

#include "platform/export.h"
#include "settings/settings_records.h"

// The System BIOS page's settings, kept by the BMC in three blocks (0 current, 1 after the next
// reboot, 2 default). Getters fill an array of three records; setters write the after-reboot
// record into block 1. 0 or -1.
extern "C" {

HALWICK_EXPORT int get_biosStatus();
HALWICK_EXPORT int get_biosBasic(BiosBasicRec* recs);
HALWICK_EXPORT int set_biosBasic(BiosBasicRec* rec);
HALWICK_EXPORT int get_biosSrlPort(BiosSrlPortRec* recs);
HALWICK_EXPORT int set_biosSrlPort(BiosSrlPortRec* rec);
HALWICK_EXPORT int get_biosConsRedir(BiosConsRedirRec* recs);
HALWICK_EXPORT int set_biosConsRedir(BiosConsRedirRec* rec);

// The guard that keeps two programs from changing the BIOS settings at once: 0 taken (status
// receives the progress byte as written), 1 busy, -1 failure.
HALWICK_EXPORT int catch_biosInProg(uint8_t* status);
// status: the byte from the catch, used when the progress byte cannot be read again.
// Clears the being-changed bit this program set and sets the changed bit when changed is 1 or
// when a setter wrote (or tried to write) block 1 since the catch, so that a partial write is
// never taken for no change; 0, or non-zero when the guard could not be released.
HALWICK_EXPORT int release_biosInProg(uint8_t status, int changed);

}  // extern "C"

namespace settings {

inline constexpr uint8_t kBiosChangedBit = 0x02;

// Called by the setters before they write block 1.
void note_bios_write();
// A guard this program recorded, and has not seen clear since, is taken over when the process
// that took it is gone or it is older than this: a whole BIOS write takes a few seconds.
inline constexpr int64_t kBiosGuardStaleSeconds = 600;
// Where the record is kept: the taking process's id and the wall time it took the guard.
inline constexpr const char* kBiosGuardKey = "SOFTWARE\\QYX\\HALWICK\\BiosChangeGuard";
inline constexpr const char* kBiosGuardProcess = "Process";
inline constexpr const char* kBiosGuardTime = "Time";

}  // namespace settings
