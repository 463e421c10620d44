/*
 * Turns a root process into an unprivileged one, with no way back.
 */
#include "platform/testing/unprivileged.h"

#include <grp.h>
#include <unistd.h>

namespace testing_support {

bool drop_root() {
  if (::geteuid() != 0) return true;
  // Groups go first: after setuid the process may no longer change them.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
      ::setuid(kUnprivilegedId) != 0) {
    return false;
  }
  return ::geteuid() != 0;
}

}  // namespace testing_support
