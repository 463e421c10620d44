// Maintenance commands (sim/maintenance.h) on the BMC's command table. What the owner changes
// (FRU data, the NVRAM, the configuration flags) is kept in the state file; a reset or a clear
// makes the BMC silent for the restart once its answer has gone out, and a clear also drops the
// configuration blocks written since the factory.
#include <memory>
#include <string>

#include "sim/bmc.h"
#include "sim/handlers.h"
#include "sim/maintenance.h"

namespace sim {

namespace {

constexpr const char* kNvramKey = "maintenance.nvram";
constexpr const char* kFlagsKey = "maintenance.config_flags";

std::string fru_key(uint8_t device) { return "maintenance.fru." + std::to_string(device); }

MaintenanceSettings settings_of(const Profile& p) {
  MaintenanceSettings s;
  s.reset_silent_ms = p.number("maintenance.reset_ms").value_or(s.reset_silent_ms);
  s.clear_silent_ms = p.number("maintenance.clear_ms").value_or(s.clear_silent_ms);
  s.sel_entries = static_cast<int>(p.number("maintenance.sel_entries").value_or(s.sel_entries));
  s.sel_erase_polls =
      static_cast<int>(p.number("maintenance.sel_erase_polls").value_or(s.sel_erase_polls));
  s.fru_size = static_cast<uint32_t>(p.number("maintenance.fru_size").value_or(s.fru_size));
  s.fru_internal_offset = static_cast<uint32_t>(
      p.number("maintenance.fru_internal_offset").value_or(s.fru_internal_offset));
  s.fru_product_offset = static_cast<uint32_t>(
      p.number("maintenance.fru_product_offset").value_or(s.fru_product_offset));
  s.fru_devices = p.bytes("maintenance.fru_devices").value_or(s.fru_devices);
  s.fru_read_limit =
      static_cast<uint32_t>(p.number("maintenance.fru_read_limit").value_or(s.fru_read_limit));
  s.fru_limit_code =
      static_cast<uint8_t>(p.number("maintenance.fru_limit_code").value_or(s.fru_limit_code));
  s.fru_return_limit =
      static_cast<uint32_t>(p.number("maintenance.fru_return_limit").value_or(s.fru_return_limit));
  s.fru_write_limit =
      static_cast<uint32_t>(p.number("maintenance.fru_write_limit").value_or(s.fru_write_limit));
  s.agent_addresses = p.bytes("maintenance.agent_addresses").value_or(s.agent_addresses);
  s.eco_led = static_cast<uint8_t>(p.number("maintenance.eco_led").value_or(s.eco_led));
  return s;
}

void restore(Maintenance& m, const StateStore& state, const MaintenanceSettings& s) {
  for (uint8_t device : s.fru_devices) {
    if (auto image = state.bytes(fru_key(device))) m.fru().set_device(device, std::move(*image));
  }
  if (auto nvram = state.bytes(kNvramKey)) m.set_nvram(std::move(*nvram));
  if (auto flags = state.number(kFlagsKey)) m.set_config_flags(static_cast<uint16_t>(*flags));
}

// The configuration blocks the system wrote (kept by the block store under "config_block.N")
// give way to the profile's texts again.
bool forget_configuration_blocks(StateStore& state) {
  bool saved = true;
  for (int kind = 0; kind < 256; ++kind) {
    const std::string key = "config_block." + std::to_string(kind);
    if (state.text(key)) saved = state.erase(key) && saved;
  }
  return saved;
}

// After a successful command: what it changed goes to the state file; false when it could not.
bool save(const Maintenance& m, StateStore& state, const IpmiRequest& r, bool factory) {
  bool saved = true;
  if (r.command() == protocol::StorageCommand::WriteFruData && !r.data.empty()) {
    if (const auto* image = m.fru().device(r.data[0])) {
      saved = state.set_bytes(fru_key(r.data[0]), *image) && saved;
    }
  }
  if (factory) saved = forget_configuration_blocks(state) && saved;
  if (factory || r.command() == protocol::OemNvramCommand::WriteNvram) {
    saved = state.set_bytes(kNvramKey, m.nvram()) && saved;
  }
  if (factory || r.command() == protocol::OemControlCommand::SetConfigurationFlag) {
    saved = state.set_number(kFlagsKey, m.config_flags()) && saved;
  }
  return saved;
}

}  // namespace

void register_maintenance_handlers(Bmc& bmc) {
  const MaintenanceSettings settings = settings_of(bmc.profile());
  auto model = std::make_shared<Maintenance>(settings);
  restore(*model, bmc.state(), settings);
  model->sel().cancel_reservations(
      static_cast<int>(bmc.profile().number("maintenance.sel_cancelled_reservations").value_or(0)));

  for (const protocol::Command command : Maintenance::commands()) {
    bmc.commands().add(command, [model](Bmc& b, const IpmiRequest& r) {
      const Maintenance before = *model;
      auto reply = model->handle(r.command(), r.data);
      if (!reply) return IpmiReply::error(cc::kInvalidCommand);
      const auto restart = model->take_restart();
      if (reply->cc == cc::kOk && !save(*model, b.state(), r, restart && restart->factory)) {
        *model = before;  // a change the state file did not take is refused, not half kept
        return IpmiReply::error(cc::kOutOfSpace);
      }
      if (restart) b.begin_reset(restart->silent_ms);
      return IpmiReply{reply->cc, std::move(reply->data)};
    });
  }
}

}  // namespace sim
