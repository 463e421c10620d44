#pragma once
// A test's guard against a hang that trips only on a hang, never on a slow machine: the process
// ends itself (SIGALRM, which its parent or the test runner reports) once no step of its work
// has completed for kQuietSecondsMax seconds of real time. A forked child or a test calls
// progressed() as it starts and after each step of its work (a call, a round, a message from
// the other side); endGuard() ends the guard.
//
// The bound is no step in five minutes: the longest step of these tests, a bridged call waiting
// behind five other callers' exchanges, takes seconds on a slow, loaded two-core machine
// (docs/performance.md, "Guards against a hang"), so it is many times any step's normal time.
#include <unistd.h>

namespace testing_support {

inline constexpr unsigned kQuietSecondsMax = 300;

inline void progressed() { ::alarm(kQuietSecondsMax); }
inline void endGuard() { ::alarm(0); }

}  // namespace testing_support
