#pragma once
// A test's guard against a hang that trips only on a hang, never on a slow machine: the process
// ends itself (SIGALRM, which its parent or the test runner reports) once no step of its work
// has completed for kQuietSecondsMax seconds of real time. A forked child or a test calls
// progressed() as it starts and after each step of its work (a call, a round, a message from
// the other side); endGuard() ends the guard, say while a child waits for its next command.
//
// The longest step measured on two CPUs loaded about 18 times over was 38.4 s (a bridged call
// behind other processes' exchanges, in the AddressSanitizer build; docs/performance.md, "Guards
// against a hang"): ten minutes is 15 times that.
#include <unistd.h>

namespace testing_support {

inline constexpr unsigned kQuietSecondsMax = 600;

inline void progressed() { ::alarm(kQuietSecondsMax); }
inline void endGuard() { ::alarm(0); }

}  // namespace testing_support
