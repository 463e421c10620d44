#include "platform/testing/full_disk.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace {

// 0, or the errno every fsync fails with.
std::atomic<int> g_flush_error{0};

}  // namespace

namespace testing_support {

void fail_flushes(std::optional<int> error) { g_flush_error.store(error.value_or(0)); }

}  // namespace testing_support

// The program's definition comes before the C library's for every caller in the process, the
// shared libraries included; it passes the call on unless a full disk is set.
extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  if (const int error = g_flush_error.load(); error != 0) {
    errno = error;
    return -1;
  }
  using Fsync = int (*)(int);
  static const auto next = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  return next(fd);
}
