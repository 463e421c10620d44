// App NetFn: Get Device ID, message flags, Send Message, Get Message and the receive
// enable of a message channel.
#include <string>

#include "sim/bmc.h"
#include "sim/handlers.h"

namespace sim {

namespace {

using protocol::AppCommand;

// Bit 0 of the flags byte, shared by the get and clear handlers so that both mean the same bit.
constexpr uint8_t kReceiveMessageAvailable = 0x01;

IpmiReply get_device_id(Bmc& bmc, const IpmiRequest&) {
  return IpmiReply::ok(bmc.profile().device_id_data());
}

IpmiReply get_message_flags(Bmc& bmc, const IpmiRequest&) {
  const uint8_t flags = bmc.message_ready() ? kReceiveMessageAvailable : 0;
  return IpmiReply::ok({flags});
}

IpmiReply clear_message_flags(Bmc& bmc, const IpmiRequest& r) {
  if (r.data.size() != 1) return IpmiReply::error(cc::kRequestLength);
  // Other bits in the mask are accepted and ignored: 0x08 answers ok and clears nothing, 0x09
  // clears the ready messages.
  if (r.data[0] & kReceiveMessageAvailable) bmc.clear_ready_messages();
  return IpmiReply::ok();
}

IpmiReply get_message(Bmc& bmc, const IpmiRequest&) {
  auto message = bmc.take_message();
  // Having no message is reported by completion code, so a polling client can tell it from a
  // message without data.
  if (!message) return IpmiReply::error(cc::kDataNotAvailable);
  return IpmiReply::ok(std::move(*message));
}

IpmiReply send_message(Bmc& bmc, const IpmiRequest& r) {
  // One channel byte plus the shortest IPMB message of 7 bytes: two addresses, NetFn, sequence,
  // command and two checksums.
  if (r.data.size() < 8) return IpmiReply::error(cc::kRequestLength);
  const uint8_t channel = r.data[0] & 0x0F;
  // The code from send_ipmb becomes the completion code as it is, whatever its value; the channel
  // byte is stripped before sending.
  return IpmiReply::error(bmc.send_ipmb(channel, {r.data.begin() + 1, r.data.end()}));
}

// Enable Message Channel Receive: 0 disable, 1 enable, 2 read; answers channel and state.
IpmiReply enable_message_channel_receive(Bmc& bmc, const IpmiRequest& r) {
  if (r.data.size() != 2) return IpmiReply::error(cc::kRequestLength);
  const uint8_t channel = r.data[0] & 0x0F;
  const std::string key = "channel_receive." + std::to_string(channel);
  switch (r.data[1]) {
    case 0:
    case 1:
      bmc.state().set_number(key, r.data[1]);
      break;
    case 2:
      break;
    default:
      return IpmiReply::error(cc::kInvalidData);
  }
  // Read back from the state after the switch, so a write and a plain read share this answer. A
  // channel never set counts as disabled: {0x02, 2} then answers {2, 0}.
  return IpmiReply::ok({channel, static_cast<uint8_t>(bmc.state().number(key).value_or(0))});
}

}  // namespace

void register_app_handlers(Bmc& bmc) {
  auto& t = bmc.commands();
  t.add(AppCommand::GetDeviceId, get_device_id);
  t.add(AppCommand::ClearMessageFlags, clear_message_flags);
  t.add(AppCommand::GetMessageFlags, get_message_flags);
  t.add(AppCommand::EnableMessageChannelReceive, enable_message_channel_receive);
  t.add(AppCommand::GetMessage, get_message);
  t.add(AppCommand::SendMessage, send_message);
}

}  // namespace sim
