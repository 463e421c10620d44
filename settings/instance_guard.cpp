/*
 * Wraps named mutexes as opaque handles and checks for administrator rights. A handle owns a heap
 * object: it is made by checkMultiStart or bmc_CreateMutex and must be closed once, by finish or
 * bmc_FreeMutex. In between, bmc_LockMutex and bmc_UnlockMutex are used in pairs by one thread.
 */
#include "settings/instance_guard.h"

#include <cerrno>
#include <memory>

#include "engine/engine_log.h"
#include "platform/admin.h"
#include "platform/named_mutex.h"

namespace {

platform::NamedMutex* as_mutex(MutexHandle handle) {
  return static_cast<platform::NamedMutex*>(handle);
}

// Opens the name into a new handle; null when it cannot be made, or when it must be new and
// the name was held already.
MutexHandle make_mutex(const char* name, bool must_be_new) {
  if (name == nullptr) return nullptr;
  auto mutex = std::make_unique<platform::NamedMutex>();
  if (mutex->create(name) != platform::NamedMutex::Status::Ok) return nullptr;
  // A name that exists still opens, so this flag is what reveals another holder; returning here
  // destroys the handle just made.
  if (must_be_new && mutex->already_existed()) return nullptr;
  return mutex.release();
}

}  // namespace

extern "C" {

int checkAdmin(void) {
  if (platform::is_admin()) return 0;
  ENGINE_LOG("Not admin user(GetLastError %d).", 0);
  return -1;
}

MutexHandle checkMultiStart(const char* name) { return make_mutex(name, true); }

void finish(MutexHandle mutex) { delete as_mutex(mutex); }

int bmc_CreateMutex(MutexHandle* mutex, const char* name) {
  MutexHandle made = make_mutex(name, false);
  if (mutex == nullptr || made == nullptr) {
    // The mutex may have been made with nowhere to put it, and would leak; in the other case
    // delete accepts null.
    delete as_mutex(made);
    ENGINE_LOG("CreateMutex error.");
    return -1;
  }
  *mutex = made;
  return 0;
}

int bmc_LockMutex(MutexHandle mutex, uint32_t timeoutMs) {
  // Errors are retried as well as timeouts. With a timeoutMs of 500, a mutex held elsewhere costs
  // about 5 seconds in all; a null handle fails all ten rounds without waiting.
  for (int attempt = 0; attempt < kLockMutexWaits; ++attempt) {
    const auto outcome = mutex != nullptr ? as_mutex(mutex)->wait(timeoutMs)
                                          : platform::NamedMutex::WaitResult::Failed;
    if (outcome == platform::NamedMutex::WaitResult::Acquired) return 0;
    if (outcome == platform::NamedMutex::WaitResult::Timeout) {
      ENGINE_LOG("WaitForSingleObject() is timeout!! (time=[%lu]ms)",
                 static_cast<unsigned long>(timeoutMs));
    } else {
      ENGINE_LOG("WaitForSingleObject() error! (errcd=[%d])", mutex != nullptr ? errno : EBADF);
    }
  }
  ENGINE_LOG("bmc_LockMutex retry over!");
  return -1;
}

void bmc_UnlockMutex(MutexHandle mutex) {
  if (mutex == nullptr) {
    ENGINE_LOG("MutexHandle argument is null !!");
    return;
  }
  as_mutex(mutex)->release();
}

void bmc_FreeMutex(MutexHandle mutex) {
  if (mutex == nullptr) {
    ENGINE_LOG("MutexHandle argument is null !!");
    return;
  }
  delete as_mutex(mutex);
}

}  // extern "C"
