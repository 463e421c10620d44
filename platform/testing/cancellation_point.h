#pragma once
// A test's thread blocked until it is cancelled (pthread_cancel), at a cancellation point of the
// C library, as a thread blocked on a socket or in a real sleep would be.
#include <condition_variable>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace testing_support {

[[noreturn]] inline void blockUntilCancelled() {
#if defined(__SANITIZE_ADDRESS__)
  // The cancellation unwinds from a signal, past frames whose end AddressSanitizer never sees:
  // their stack is unpoisoned now, as before a throw. Left poisoned, this compiler's runtime
  // fails its own check on them at the first cleanup of the unwinding.
  __asan_handle_no_return();
#endif
  // A wait on a condition nobody signals: ThreadSanitizer follows a thread cancelled there, but
  // loses track of one cancelled in its other blocking calls (pause, read), whose locks it then
  // no longer sees.
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock lock(mutex);
  for (;;) never.wait(lock);
}

}  // namespace testing_support
