// The OEM capability probes of the engine's initialisation: power-restore delay, shared LAN,
// SNTP, BIOS support, system size and partition (high-end machines), and the common module of
// a machine with two BMC modules. A machine whose profile lacks the section does not know the
// command (invalid command).
#include <iterator>

#include "sim/bmc.h"
#include "sim/handlers.h"
#include "sim/handlers_node_manager.h"

namespace sim {

namespace {

using protocol::OemCommand;
using protocol::OemControlCommand;
using protocol::OemHighendCommand;

IpmiReply power_restore_delay(Bmc& bmc, const IpmiRequest&) {
  const Profile& p = bmc.profile();
  if (!p.has("power_restore")) return IpmiReply::error(cc::kInvalidCommand);
  const auto delay = static_cast<uint8_t>(p.number("power_restore.delay").value_or(0));
  const uint8_t random = p.flag("power_restore.random").value_or(false) ? 1 : 0;
  if (!p.flag("power_restore.random_reported").value_or(true)) {
    return IpmiReply::ok({0x00, delay, 0x00});  // an older BMC: no random-delay byte
  }
  return IpmiReply::ok({0x00, delay, 0x00, random});
}

CommandHandler support_bit(const char* key) {
  return [key](Bmc& bmc, const IpmiRequest&) {
    const auto supported = bmc.profile().flag(key);
    if (!supported) return IpmiReply::error(cc::kInvalidCommand);
    return IpmiReply::ok({static_cast<uint8_t>(*supported ? 1 : 0)});
  };
}

// BIOS configuration block read; the initialisation reads block 04 00 00 06, whose reply
// carries standby power saving in bit 6 of byte 10 and advanced fan control in bits 0-3 of
// byte 6 together with bit 0 of byte 10.
IpmiReply bios_support(Bmc& bmc, const IpmiRequest& r) {
  if (r.data == kPowerConsumptionBlock) return power_consumption_block(bmc);
  const Profile& p = bmc.profile();
  if (!p.has("bios_support")) return IpmiReply::error(cc::kInvalidCommand);
  const std::vector<uint8_t> support_block(std::begin(protocol::kBiosSupportBlock),
                                           std::end(protocol::kBiosSupportBlock));
  if (r.data != support_block) return IpmiReply::error(cc::kInvalidData);
  const bool standby = p.flag("bios_support.standby_power_saving").value_or(false);
  const bool fan = p.flag("bios_support.advanced_fan_control").value_or(false);
  std::vector<uint8_t> data(8, 0);  // response bytes 3 to 10
  data[3] = fan ? 0x0F : 0x00;
  data[7] = static_cast<uint8_t>((standby ? 0x40 : 0) | (fan ? 0x01 : 0));
  return IpmiReply::ok(std::move(data));
}

CommandHandler byte_value(const char* key) {
  return [key](Bmc& bmc, const IpmiRequest&) {
    const auto value = bmc.profile().number(key);
    if (!value) return IpmiReply::error(cc::kInvalidCommand);
    return IpmiReply::ok({static_cast<uint8_t>(*value)});
  };
}

}  // namespace

void register_oem_handlers(Bmc& bmc) {
  auto& t = bmc.commands();
  t.add(OemCommand::GetPowerRestoreDelay, power_restore_delay);
  t.add(OemCommand::GetSharedLanSupport, support_bit("shared_lan"));
  t.add(OemCommand::GetSntpSupport, support_bit("sntp"));
  t.add(OemCommand::ReadBiosBlock, bios_support);
  t.add(OemHighendCommand::GetSystemSize, byte_value("system_size"));
  t.add(OemHighendCommand::GetPartition, byte_value("partition"));
  t.add(OemControlCommand::GetCommonModule, byte_value("modules.common_reply"));
}

}  // namespace sim
