/*
 * Waits for an exclusive flock on a file in the locks directory; failure leaves fd_ at -1, so
 * callers must check held().
 */
#include "engine/ipmi_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sysroot.h"

namespace engine {

IpmiCommandLock::IpmiCommandLock(const std::string& name) {
  std::string dir = platform::sysroot_path("locks");
  ::mkdir(dir.c_str(), 0755);
  int fd = ::open((dir + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  int rc;
  do {
    // A signal can interrupt the blocking wait, so EINTR repeats it.
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

IpmiCommandLock::~IpmiCommandLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace engine
