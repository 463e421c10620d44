// User commands (App NetFn): access and payload access per channel, and the name,
// password and enable of each user ID ("users.count" in the profile, 15 by default). The
// password stays in the state file (created 0600) and never leaves the BMC.
#include <string>

#include "sim/bmc.h"
#include "sim/handlers.h"

namespace sim {

namespace {

// Names and passwords travel and are stored at this full length, padding included.
constexpr size_t kTextBytes = 16;

// Settings that hold for the user on all channels, such as "users.3.name".
std::string user_key(uint8_t id, const char* item) {
  return "users." + std::to_string(id) + "." + item;
}

// Settings kept apart for each channel, such as "users.3.channel.1.privilege".
std::string channel_key(uint8_t channel, uint8_t id, const char* item) {
  return "users." + std::to_string(id) + ".channel." + std::to_string(channel) + "." + item;
}

// ID 0 is refused, as is one above the profile's count. The handlers mask the ID to six bits
// first, so 63 is the highest that can arrive.
bool valid_user(Bmc& bmc, uint8_t id) {
  return id >= 1 && id <= bmc.profile().number("users.count").value_or(15);
}

IpmiReply set_access(Bmc& b, const IpmiRequest& r) {
  // The fourth byte is optional and changes nothing here.
  if (r.data.size() != 4 && r.data.size() != 3) return IpmiReply::error(cc::kRequestLength);
  const uint8_t channel = r.data[0] & 0x0F;
  const uint8_t id = r.data[1] & 0x3F;
  if (!valid_user(b, id)) return IpmiReply::error(cc::kInvalidData);
  // Bit 7 tells whether bits 4 to 6 are to be changed: 0x91 stores flags 0x10 for channel 1, while
  // 0x11 keeps the earlier flags. The privilege is written either way.
  if (r.data[0] & 0x80) b.state().set_number(channel_key(channel, id, "flags"), r.data[0] & 0x70);
  b.state().set_number(channel_key(channel, id, "privilege"), r.data[2] & 0x0F);
  return IpmiReply::ok();
}

IpmiReply get_access(Bmc& b, const IpmiRequest& r) {
  if (r.data.size() != 2) return IpmiReply::error(cc::kRequestLength);
  const uint8_t channel = r.data[0] & 0x0F;
  const uint8_t id = r.data[1] & 0x3F;
  if (!valid_user(b, id)) return IpmiReply::error(cc::kInvalidData);
  const auto flags = b.state().number(channel_key(channel, id, "flags")).value_or(0);
  // A user never given access on this channel reads as privilege 0x0F with no flags. The two
  // values were masked to separate bits when stored, so 0x10 and 0x04 join to 0x14.
  const auto privilege = b.state().number(channel_key(channel, id, "privilege")).value_or(0x0F);
  const auto count = b.profile().number("users.count").value_or(15);
  return IpmiReply::ok(
      {static_cast<uint8_t>(count), 0, 0, static_cast<uint8_t>(flags | privilege)});
}

IpmiReply set_name(Bmc& b, const IpmiRequest& r) {
  if (r.data.size() != 1 + kTextBytes) return IpmiReply::error(cc::kRequestLength);
  if (!valid_user(b, r.data[0] & 0x3F)) return IpmiReply::error(cc::kInvalidData);
  b.state().set_bytes(user_key(r.data[0] & 0x3F, "name"), {r.data.begin() + 1, r.data.end()});
  return IpmiReply::ok();
}

IpmiReply get_name(Bmc& b, const IpmiRequest& r) {
  if (r.data.size() != 1) return IpmiReply::error(cc::kRequestLength);
  if (!valid_user(b, r.data[0] & 0x3F)) return IpmiReply::error(cc::kInvalidData);
  // A user without a name reads as 16 zero bytes, so the reply keeps its length.
  auto name = b.state()
                  .bytes(user_key(r.data[0] & 0x3F, "name"))
                  .value_or(std::vector<uint8_t>(kTextBytes, 0));
  return IpmiReply::ok(std::move(name));
}

// Operations: 0 disable, 1 enable, 2 set password, 3 test password.
IpmiReply set_password(Bmc& b, const IpmiRequest& r) {
  // The full length is required for every operation, although enable and disable do not use the
  // text.
  if (r.data.size() != 2 + kTextBytes) return IpmiReply::error(cc::kRequestLength);
  const uint8_t id = r.data[0] & 0x3F;
  if (!valid_user(b, id)) return IpmiReply::error(cc::kInvalidData);
  const std::vector<uint8_t> text(r.data.begin() + 2, r.data.end());
  switch (r.data[1] & 0x03) {
    case 0:
      b.state().set_number(user_key(id, "enabled"), 0);
      break;
    case 1:
      b.state().set_number(user_key(id, "enabled"), 1);
      break;
    case 2:
      b.state().set_bytes(user_key(id, "password"), text);
      break;
    case 3:
      // A user with no stored password never matches, since an empty optional differs from any
      // text, even one of all zeros.
      if (b.state().bytes(user_key(id, "password")) != text) {
        return IpmiReply::error(cc::kPasswordMismatch);
      }
      break;
  }
  return IpmiReply::ok();
}

IpmiReply set_payload_access(Bmc& b, const IpmiRequest& r) {
  if (r.data.size() != 6) return IpmiReply::error(cc::kRequestLength);
  const uint8_t channel = r.data[0] & 0x0F;
  const uint8_t id = r.data[1] & 0x3F;
  if (!valid_user(b, id)) return IpmiReply::error(cc::kInvalidData);
  // The top two bits choose the operation and the low six the user: 0x43 disables for user 3. Any
  // other pattern of the top bits enables.
  const bool disable = (r.data[1] & 0xC0) == 0x40;
  auto payloads =
      b.state().bytes(channel_key(channel, id, "payloads")).value_or(std::vector<uint8_t>(4, 0));
  // Only the bits set in the request change. From a stored 0x03, disabling 0x02 leaves 0x01, and
  // enabling 0x04 gives 0x07.
  for (size_t i = 0; i < 4; ++i) {
    payloads[i] = disable ? static_cast<uint8_t>(payloads[i] & ~r.data[2 + i])
                          : static_cast<uint8_t>(payloads[i] | r.data[2 + i]);
  }
  b.state().set_bytes(channel_key(channel, id, "payloads"), payloads);
  return IpmiReply::ok();
}

}  // namespace

// The handlers keep nothing between calls; what one sets, another finds through the same state
// key.
void register_user_handlers(Bmc& bmc) {
  using protocol::AppCommand;
  auto& t = bmc.commands();
  t.add(AppCommand::SetUserAccess, set_access);
  t.add(AppCommand::GetUserAccess, get_access);
  t.add(AppCommand::SetUserName, set_name);
  t.add(AppCommand::GetUserName, get_name);
  t.add(AppCommand::SetUserPassword, set_password);
  t.add(AppCommand::SetUserPayloadAccess, set_payload_access);
}

}  // namespace sim
