/*
 * Opens the kernel's IPMI device, or whatever an installed opener supplies, and turns its ioctls
 * into calls that return 0 or an errno value. open_driver picks the opener; set_opener swaps it
 * and moves the generation on, so that a holder of an open driver can notice the change.
 */
#include "platform/kernel_ipmi.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/fork_safe_mutex.h"
#include "platform/unique_fd.h"

namespace platform::kernel_ipmi {
namespace {

class DeviceNode : public Driver {
 public:
  explicit DeviceNode(UniqueFd fd) : fd_(std::move(fd)) {}
  int send(ipmi_req& request) override { return call(IPMICTL_SEND_COMMAND, &request); }
  int send(ipmi_req_settime& request) override {
    return call(IPMICTL_SEND_COMMAND_SETTIME, &request);
  }
  int receive(ipmi_recv& message) override { return call(IPMICTL_RECEIVE_MSG_TRUNC, &message); }
  void wait(int timeout_ms) override {
    pollfd p{fd_.get(), POLLIN, 0};
    ::poll(&p, 1, timeout_ms);
  }

 private:
  int call(unsigned long request, void* arg) {
    int rc;
    // A signal that interrupts the ioctl repeats it, so callers never see EINTR.
    do {
      rc = ::ioctl(fd_.get(), request, arg);
    } while (rc < 0 && errno == EINTR);
    return rc < 0 ? errno : 0;
  }
  UniqueFd fd_;
};

Opened open_device_node() {
  Opened opened{nullptr, ENOENT, kDeviceNodes[0]};
  // The first error other than ENOENT is kept: ENOENT, EACCES, ENOENT gives EACCES with the second
  // path.
  for (const char* path : kDeviceNodes) {
    UniqueFd fd(::open(path, O_RDWR | O_CLOEXEC));
    if (fd.valid()) return {std::make_unique<DeviceNode>(std::move(fd)), 0, path};
    // A node that exists but refuses (no permission) says more than the ones that are missing.
    if (errno != ENOENT && opened.error == ENOENT) opened = {nullptr, errno, path};
  }
  return opened;
}

ForkSafeMutex g_mutex;
Opener g_opener;
std::atomic<uint64_t> g_generation{0};

}  // namespace

Opened open_driver() {
  Opener opener;
  {
    // Copied so that the opener runs unlocked and may itself call set_opener.
    std::lock_guard lock(g_mutex);
    opener = g_opener;
  }
  return opener ? opener() : open_device_node();
}

void set_opener(Opener opener) {
  std::lock_guard lock(g_mutex);
  g_opener = std::move(opener);
  ++g_generation;
}

uint64_t opener_generation() { return g_generation.load(); }

}  // namespace platform::kernel_ipmi
