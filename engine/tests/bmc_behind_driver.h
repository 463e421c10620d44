#pragma once
// The simulated BMC behind a scripted kernel IPMI driver, as the kernel carries requests to it: a
// system-interface request goes to the BMC as it stands; an IPMB request goes out in a Send
// Message of the kernel's own, whose answer the kernel takes from the BMC's receive queue.
#include <cstdint>
#include <vector>

#include "platform/testing/scripted_ipmi.h"
#include "protocol/message.h"
#include "sim/simulator.h"

namespace engine_testing {

inline testing_support::ScriptedIpmi::Responder bmcBehindTheDriver(sim::Simulator& bmc) {
  using testing_support::ScriptedIpmi;
  using Bytes = std::vector<uint8_t>;
  constexpr uint32_t kIpmiDefault = 0x810C2004;
  return [&bmc](const ScriptedIpmi::Request& r) -> std::vector<ScriptedIpmi::Message> {
    const uint8_t netfnLun = static_cast<uint8_t>(r.netfn << 2 | r.lun);
    if (r.addr_type != IPMI_IPMB_ADDR_TYPE) {
      Bytes request = {netfnLun, r.cmd};
      request.insert(request.end(), r.data.begin(), r.data.end());
      const auto reply = bmc.control("IPMIDEV", kIpmiDefault, request, IPMI_MAX_MSG_LENGTH);
      if (!reply.ok || reply.output.size() < 3) return {};
      return {ScriptedIpmi::answer(r, Bytes(reply.output.begin() + 2, reply.output.end()))};
    }
    Bytes frame = {r.slave_addr, netfnLun, 0, 0x20, 0x04, r.cmd};
    frame[2] = protocol::ipmbChecksum(frame.data(), 2);
    frame.insert(frame.end(), r.data.begin(), r.data.end());
    frame.push_back(protocol::ipmbChecksum(frame.data() + 3, frame.size() - 3));
    Bytes send = {0x18, 0x34, static_cast<uint8_t>(r.channel)};
    protocol::append(send, frame);
    const auto sent = bmc.control("IPMIDEV", kIpmiDefault, send, 127);
    if (!sent.ok || sent.output.size() < 3 || sent.output[2] != 0) {
      return {ScriptedIpmi::answer(r, {0xC3})};
    }
    // 1C 33 cc channel NetFn/LUN cs rsSA seq/LUN cmd completion-code data... cs
    const auto got = bmc.control("IPMIDEV", kIpmiDefault, {0x18, 0x33}, 127);
    if (!got.ok || got.output.size() < 11 || got.output[2] != 0) {
      return {ScriptedIpmi::answer(r, {0xC3})};
    }
    return {ScriptedIpmi::answer(r, Bytes(got.output.begin() + 9, got.output.end() - 1))};
  };
}

}  // namespace engine_testing
