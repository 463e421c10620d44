#pragma once
#include <cstdint>
#include <ctime>
#include <functional>

#include "platform/export.h"

// Every wait and time stamp of the system goes through this clock, so tests can replace it
// with one whose sleeps return at once and only advance its time.
namespace platform::clock {

HALWICK_EXPORT void sleep_ms(uint32_t ms);

// Milliseconds on a monotonic scale (for timeouts and intervals).
HALWICK_EXPORT int64_t monotonic_ms();

// Seconds since the epoch.
HALWICK_EXPORT std::time_t wall_time();

// Broken-down local time of a wall time.
HALWICK_EXPORT std::tm local_time(std::time_t t);

// A clock that never sleeps: each sleep advances its time by the requested amount.
// Install it for the whole process, or for the calling thread only (a thread's own clock
// wins over the process's). Shared installs it for the whole process with its time in memory
// that the processes forked while it lives share, so they and a simulator in the parent agree
// on time; a sleep in any of them advances it for all.
class HALWICK_EXPORT TestClock {
 public:
  enum class Scope { Process, Thread, Shared };
  explicit TestClock(Scope scope = Scope::Process,
                     std::time_t wall_start = 1797465600);  // 2026-12-16
  ~TestClock();
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;

  void advance_ms(int64_t ms);
  int64_t elapsed_ms() const;    // total advanced since installation
  uint64_t sleep_count() const;  // sleeps taken through this clock
  uint64_t slept_ms_total() const;
  // Runs at each sleep through this clock, on the sleeping thread, before its time advances: a
  // test looks at what holds while the code under test waits. Set it before the code runs.
  void on_each_sleep(std::function<void(uint32_t ms)> hook) { sleep_hook_ = std::move(hook); }

  // Called by the clock functions.
  void on_sleep(uint32_t ms);
  int64_t now_ms() const;
  std::time_t now_wall() const;

 private:
  struct State;
  State* state_;
  Scope scope_;
  TestClock* previous_;
  std::function<void(uint32_t)> sleep_hook_;
};

}  // namespace platform::clock
