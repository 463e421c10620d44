#pragma once
// What a user without root's rights meets, also in tests that run as root (as CI does): root
// passes every file mode, so such a test drops root in a child it forks.

namespace testing_support {

// The user a child that drops root becomes.
inline constexpr unsigned kUnprivilegedId = 65534;  // nobody, nogroup

// In a forked child, before anything else: a process running as root becomes the user nobody for
// good (groups, group, user). True when the process now runs without root.
bool drop_root();

}  // namespace testing_support
