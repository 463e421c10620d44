#pragma once
// Helpers of the report tool: the administrator check, a single-instance guard and named
// mutexes shared with other processes. A handle is an opaque pointer; null stands for none.
#include <cstdint>

#include "platform/export.h"

using MutexHandle = void*;

// How many waits bmc_LockMutex makes before it gives up.
inline constexpr int kLockMutexWaits = 10;

extern "C" {

// 0 when the process runs with the administrator's rights; -1 otherwise (logged).
HALWICK_EXPORT int checkAdmin(void);

// A handle of a new named mutex; null when the name is held already (in this or another
// process) or the mutex cannot be made. The name stays taken until finish.
HALWICK_EXPORT MutexHandle checkMultiStart(const char* name);

// Closes a handle of checkMultiStart; null is ignored.
HALWICK_EXPORT void finish(MutexHandle mutex);

// Makes or opens the named mutex into *mutex (not owned). 0; -1 (logged) on failure.
HALWICK_EXPORT int bmc_CreateMutex(MutexHandle* mutex, const char* name);

// Waits for the mutex up to kLockMutexWaits times, each at most timeoutMs. 0 owned (also when
// its previous owner ended without releasing it); -1 after the last wait failed. Owned until
// bmc_UnlockMutex on this thread: the library's requests meanwhile never give it up, not even
// while they wait out a busy BMC.
HALWICK_EXPORT int bmc_LockMutex(MutexHandle mutex, uint32_t timeoutMs);

// Releases the calling thread's ownership.
HALWICK_EXPORT void bmc_UnlockMutex(MutexHandle mutex);

// Closes the handle.
HALWICK_EXPORT void bmc_FreeMutex(MutexHandle mutex);

}  // extern "C"
