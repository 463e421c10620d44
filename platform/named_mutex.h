#pragma once
// System-wide named mutexes as Windows has them, for threads of one process and for processes.
//
// Across processes the mutex is an exclusive flock on $HALWICK_SYSROOT/locks/<name>, so a
// holder that dies releases it (its next owner simply acquires it). Within a process one
// thread at a time owns it, recursively: the owner may wait again and must release as many
// times. Ownership belongs to the process's handles of that name together; closing the last of
// them gives up an ownership still held. A thread that ends while owning it leaves it owned
// until the process ends. A forked child owns nothing and locks the file through descriptors of
// its own, so parent and child exclude each other as two processes do.
//
// A handle marked lendable is a library's own lock: while every level the thread holds was taken
// through such handles, release_all may lend them all out during a wait and take_back has them
// again. A level taken through an unmarked handle is a caller's hold, which lasts until the
// caller releases it: while the thread holds one, release_all gives nothing up. Releasing through
// either kind of handle gives up a level of that kind where there is one.
//
// "Already existed" (as Windows reports for creation) is true when any handle of the name is
// open, in this process or another: every handle holds a shared flock on
// locks/.<name>, and creation tests for others' shared locks under an exclusive flock on the
// locks folder. Names are case-sensitive; they may not be empty, start with '.' or hold '/'.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/export.h"
#include "platform/unique_fd.h"

namespace platform {

class HALWICK_EXPORT NamedMutex {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFF;

  enum class Status { Ok, NotFound, InvalidName, IoError };
  enum class WaitResult { Acquired, Timeout, Failed };

  NamedMutex();
  ~NamedMutex();
  NamedMutex(NamedMutex&&) noexcept;
  NamedMutex& operator=(NamedMutex&&) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Opens the name, making it when no handle of it is open anywhere (not owned either way).
  Status create(const std::string& name);
  // Opens the name only when a handle of it is open somewhere; NotFound otherwise.
  Status open(const std::string& name);
  // After create: whether the name was already open in this or another process.
  bool already_existed() const { return already_existed_; }
  // After a create or open that gave IoError: the errno of the step that failed (making or
  // opening the folder of the lock files, or a lock file).
  int error() const { return error_; }

  // Waits for ownership: forever with kInfinite; otherwise polls through the platform clock
  // until the timeout (0 tries once).
  WaitResult wait(uint32_t timeout_ms = kInfinite);
  // Gives up one level of the calling thread's ownership; false when it does not own it.
  bool release();
  // Gives up every level of the calling thread's ownership at once, so that others may have it
  // while the thread waits for something else, when all were taken through lendable handles; the
  // number of levels given up, for take_back: 0 when the thread does not own it or holds a level
  // taken through an unmarked handle (it keeps them all).
  unsigned release_all();
  // Waits for ownership without a time limit and holds it at `levels` lendable levels (at least
  // one), as release_all gave them up.
  WaitResult take_back(unsigned levels);
  void close();

  // Marks levels taken through this handle as lendable by release_all; the mark stays through
  // close and create.
  void mark_lendable() { lendable_ = true; }

  bool is_open() const { return shared_ != nullptr; }
  const std::string& name() const { return name_; }

  struct Shared;

 private:
  Status attach(const std::string& name, bool create);

  std::shared_ptr<Shared> shared_;
  UniqueFd handle_fd_;  // holds the shared lock that marks this handle open
  std::string name_;
  bool already_existed_ = false;
  int error_ = 0;
  bool lendable_ = false;
};

// Owns a named mutex for a scope: waits in the constructor, releases in the destructor.
class HALWICK_EXPORT NamedMutexLock {
 public:
  explicit NamedMutexLock(NamedMutex& mutex, uint32_t timeout_ms = NamedMutex::kInfinite);
  ~NamedMutexLock();
  NamedMutexLock(const NamedMutexLock&) = delete;
  NamedMutexLock& operator=(const NamedMutexLock&) = delete;

  bool owns() const { return owns_; }

 private:
  NamedMutex& mutex_;
  bool owns_;
};

// The folder of the lock files, made 0700 when missing.
HALWICK_EXPORT std::string named_mutex_folder();

}  // namespace platform
