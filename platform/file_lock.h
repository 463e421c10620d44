#pragma once
// flock for a scope, given up explicitly at its end: closing the descriptor would leave the lock
// held for as long as a child forked meanwhile keeps its copy of the descriptor.
#include <sys/file.h>

#include <cerrno>

namespace platform {

// flock, again when a signal interrupts it.
inline int flock_retry(int fd, int operation) {
  int rc;
  while ((rc = ::flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return rc;
}

class FileLock {
 public:
  // Waits for the lock, unless operation holds LOCK_NB.
  explicit FileLock(int fd, int operation = LOCK_EX)
      : fd_(fd), owns_(flock_retry(fd, operation) == 0) {}
  ~FileLock() {
    if (owns_) flock_retry(fd_, LOCK_UN);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool owns() const { return owns_; }

 private:
  int fd_;
  bool owns_;
};

}  // namespace platform
