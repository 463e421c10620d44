#pragma once
// The kernel's IPMI driver (ipmi_si with ipmi_devintf): its character device and the ioctls of
// linux/ipmi.h, behind one seam so tests can put a scripted driver in its place.
#include <linux/ipmi.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/export.h"

namespace platform::kernel_ipmi {

// One open character device of the driver. Results are 0 or an errno value.
class Driver {
 public:
  virtual ~Driver() = default;
  // IPMICTL_SEND_COMMAND.
  virtual int send(ipmi_req& request) = 0;
  // IPMICTL_SEND_COMMAND_SETTIME: the same with the retries and the retry time of an IPMB
  // request, in place of the kernel's defaults.
  virtual int send(ipmi_req_settime& request) = 0;
  // IPMICTL_RECEIVE_MSG_TRUNC: EAGAIN when nothing waits; EMSGSIZE when the message was longer
  // than the buffer (it is then filled in, cut, and gone from the queue).
  virtual int receive(ipmi_recv& message) = 0;
  // Returns when a message waits, or after timeout_ms.
  virtual void wait(int timeout_ms) = 0;
};

// Room for one message of IPMICTL_RECEIVE_MSG_TRUNC, the longest the driver gives: pass `recv`.
struct ReceivedMessage {
  ReceivedMessage() {
    recv.addr = reinterpret_cast<unsigned char*>(&from);
    recv.addr_len = sizeof from;
    recv.msg.data = data;
    recv.msg.data_len = sizeof data;
  }
  ReceivedMessage(const ReceivedMessage&) = delete;
  ReceivedMessage& operator=(const ReceivedMessage&) = delete;

  ipmi_addr from{};
  uint8_t data[IPMI_MAX_MSG_LENGTH] = {};
  ipmi_recv recv{};
};

// An open attempt: a driver, or the errno of the open (ENOENT when no device node exists).
struct Opened {
  std::unique_ptr<Driver> driver;
  int error = 0;
  std::string path;  // the device node tried
};
using Opener = std::function<Opened()>;

// The kernel sends a bridged (IPMB) request once (the system sends it again itself when it
// wants) and answers C3 when no answer has come within the retry time, about as long as the
// system waits for one; with the kernel's defaults it retries for 10 s.
inline constexpr int kBridgedRetries = 0;
inline constexpr unsigned kBridgedRetryTimeMs = 5000;

// The device nodes ipmi_devintf makes, in the order they are tried.
inline constexpr const char* kDeviceNodes[] = {"/dev/ipmi0", "/dev/ipmi/0", "/dev/ipmidev/0"};

// Opens the driver through the installed opener (the real device nodes by default).
HALWICK_EXPORT Opened open_driver();
// Replaces the opener (a scripted driver); an empty one restores the real device nodes.
HALWICK_EXPORT void set_opener(Opener opener);
// Counts the openers installed, so a file kept open can tell whether its opener still serves.
uint64_t opener_generation();

}  // namespace platform::kernel_ipmi
