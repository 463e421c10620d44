#pragma once
// Locks of process-wide state that a forked child can still take. A thread of the parent may
// hold such a lock at the moment another thread forks; the child has no such thread, so a plain
// mutex would stay locked in it for good, and what it guards might be half changed.
#include <mutex>

#include "platform/export.h"

namespace platform {

class HALWICK_EXPORT ForkSafeMutex {
 public:
  enum class Held {
    // Briefly, taking no other ForkSafeMutex and never forking meanwhile: fork waits until no
    // thread holds it, so the child finds it free and what it guards whole.
    Briefly,
    // Across whole requests, which fork does not wait for: the child gets it free. What it
    // guards must bear being cut short anywhere (a scratch buffer, a choice kept once complete).
    AcrossRequests,
  };

  // restart_in_child (Briefly only) runs in a forked child before the lock is free there, to
  // bring what it guards to what a new process must find.
  explicit ForkSafeMutex(Held held = Held::Briefly, void (*restart_in_child)() = nullptr);
  ~ForkSafeMutex();
  ForkSafeMutex(const ForkSafeMutex&) = delete;
  ForkSafeMutex& operator=(const ForkSafeMutex&) = delete;

  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  bool try_lock() { return mutex_.try_lock(); }

 private:
  static void before_fork();
  static void after_fork_in_parent();
  static void after_fork_in_child();

  std::mutex mutex_;
  const Held held_;
  void (*const restart_in_child_)();
  ForkSafeMutex* older_ = nullptr;
  ForkSafeMutex* newer_ = nullptr;
};

}  // namespace platform
