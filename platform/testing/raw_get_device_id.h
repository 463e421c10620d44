#pragma once
// One Get Device ID straight on an open driver, as a raw ioctl loop (ipmitool's open interface)
// makes it: the measure the library's own cost on the kernel path is taken against.
#include <cerrno>

#include "platform/kernel_ipmi.h"

namespace testing_support {

// Sends the request with `msgid` and waits for its answer; false when either fails.
inline bool raw_get_device_id(platform::kernel_ipmi::Driver& driver, long msgid) {
  ipmi_system_interface_addr bmc{};
  bmc.addr_type = IPMI_SYSTEM_INTERFACE_ADDR_TYPE;
  bmc.channel = IPMI_BMC_CHANNEL;
  ipmi_req req{};
  req.addr = reinterpret_cast<unsigned char*>(&bmc);
  req.addr_len = sizeof bmc;
  req.msgid = msgid;
  req.msg.netfn = 0x06;
  req.msg.cmd = 0x01;
  if (driver.send(req) != 0) return false;
  platform::kernel_ipmi::ReceivedMessage message;
  int err = 0;
  while ((err = driver.receive(message.recv)) == EAGAIN) driver.wait(1000);
  return err == 0 && message.recv.msgid == msgid;
}

}  // namespace testing_support
