// The battery controller in the profile's form: "oem" (OEM commands for the item query, write
// settings, read settings and approximate backup times) or "group" (the OEM group's query and
// write behind the group bytes and a sub-command, protocol/battery_group.h). Item data follow
// the item number (oem) or the four group bytes; settings and times follow nothing (oem) or the
// group bytes without the first (group). Items missing from the profile answer "response not
// provided" (not mounted). Settings written are kept in the state file.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "protocol/battery_group.h"
#include "sim/bmc.h"
#include "sim/handlers.h"

namespace sim {

namespace {

const std::vector<uint8_t> kGroupPrefix(std::begin(protocol::kBatteryGroupBytes),
                                        std::end(protocol::kBatteryGroupBytes));
constexpr auto kGroupItemQuery = static_cast<uint8_t>(protocol::BatteryGroupCommand::QueryItem);
constexpr auto kGroupWriteSettings =
    static_cast<uint8_t>(protocol::BatteryGroupCommand::WriteSettings);
constexpr auto kGroupSettings = static_cast<uint8_t>(protocol::BatteryGroupCommand::ReadSettings);
constexpr auto kGroupBackupTimes =
    static_cast<uint8_t>(protocol::BatteryGroupCommand::ReadBackupTimes);
const std::vector<uint8_t> kGroupHead(kGroupPrefix.begin() + 1, kGroupPrefix.end());
constexpr size_t kSettingsBytes = 7;
constexpr const char* kSettingsKey = "battery.settings";

IpmiReply item(Bmc& bmc, uint8_t number, std::vector<uint8_t> head) {
  char key[32];
  std::snprintf(key, sizeof key, "battery.items.0x%02X", number);
  const auto data = bmc.profile().bytes(key);
  if (!data) return IpmiReply::error(cc::kResponseNotProvided);
  head.insert(head.end(), data->begin(), data->end());
  return IpmiReply::ok(std::move(head));
}

bool has_form(Bmc& bmc, const char* form) {
  return bmc.profile().text("battery.form").value_or("") == form;
}

// Flags (bit 0 shutdown at power loss, bit 1 boot after power recovery), shutdown delay,
// turn-off delay (2), 0, boot timeout (2).
std::vector<uint8_t> settings(Bmc& bmc) {
  if (auto stored = bmc.state().bytes(kSettingsKey)) return *stored;
  auto from_profile = bmc.profile().bytes(kSettingsKey).value_or(std::vector<uint8_t>{});
  from_profile.resize(kSettingsBytes, 0);
  return from_profile;
}

IpmiReply with_head(std::vector<uint8_t> head, const std::vector<uint8_t>& data) {
  head.insert(head.end(), data.begin(), data.end());
  return IpmiReply::ok(std::move(head));
}

IpmiReply backup_times(Bmc& bmc, std::vector<uint8_t> head) {
  auto times = bmc.profile().bytes("battery.backup_times");
  if (!times) return IpmiReply::error(cc::kResponseNotProvided);
  return with_head(std::move(head), *times);
}

IpmiReply write_settings(Bmc& bmc, const std::vector<uint8_t>& values) {
  if (values.size() != kSettingsBytes) return IpmiReply::error(cc::kRequestLength);
  if (values[4] != 0 || (values[0] & ~0x03) != 0) return IpmiReply::error(cc::kInvalidData);
  bmc.state().set_bytes(kSettingsKey, values);
  return IpmiReply::ok();
}

IpmiReply oem_read(Bmc& bmc, const IpmiRequest& r) {
  if (!has_form(bmc, "oem")) return IpmiReply::error(cc::kInvalidCommand);
  if (!r.data.empty()) return IpmiReply::error(cc::kRequestLength);
  return r.command() == protocol::OemCommand::ReadBatterySettings ? with_head({}, settings(bmc))
                                                                  : backup_times(bmc, {});
}

IpmiReply oem_write(Bmc& bmc, const IpmiRequest& r) {
  if (!has_form(bmc, "oem")) return IpmiReply::error(cc::kInvalidCommand);
  return write_settings(bmc, r.data);
}

IpmiReply group_write(Bmc& bmc, const IpmiRequest& r) {
  if (!has_form(bmc, "group")) return IpmiReply::error(cc::kInvalidCommand);
  if (r.data.size() < 5 || !std::equal(kGroupPrefix.begin(), kGroupPrefix.end(), r.data.begin()) ||
      r.data[4] != kGroupWriteSettings) {
    return IpmiReply::error(cc::kInvalidData);
  }
  return write_settings(bmc, {r.data.begin() + 5, r.data.end()});
}

IpmiReply oem_item_query(Bmc& bmc, const IpmiRequest& r) {
  if (!has_form(bmc, "oem")) return IpmiReply::error(cc::kInvalidCommand);
  if (r.data.size() != 2) return IpmiReply::error(cc::kRequestLength);
  return item(bmc, r.data[1], {r.data[1]});
}

IpmiReply group_query(Bmc& bmc, const IpmiRequest& r) {
  if (!has_form(bmc, "group")) return IpmiReply::error(cc::kInvalidCommand);
  if (r.data.size() < 5 || !std::equal(kGroupPrefix.begin(), kGroupPrefix.end(), r.data.begin())) {
    return IpmiReply::error(cc::kInvalidData);
  }
  if (r.data[4] == kGroupSettings || r.data[4] == kGroupBackupTimes) {
    if (r.data.size() != 5) return IpmiReply::error(cc::kRequestLength);
    return r.data[4] == kGroupSettings ? with_head(kGroupHead, settings(bmc))
                                       : backup_times(bmc, kGroupHead);
  }
  if (r.data[4] != kGroupItemQuery) return IpmiReply::error(cc::kInvalidData);
  if (r.data.size() != 7) return IpmiReply::error(cc::kRequestLength);
  return item(bmc, r.data[6], kGroupPrefix);
}

}  // namespace

void register_battery_handlers(Bmc& bmc) {
  using protocol::OemCommand;
  using protocol::OemGroupCommand;
  auto& t = bmc.commands();
  t.add(OemCommand::QueryBatteryItem, oem_item_query);
  t.add(OemGroupCommand::QueryBatteryGroup, group_query);
  t.add(OemCommand::WriteBatterySettings, oem_write);
  t.add(OemCommand::ReadBatterySettings, oem_read);
  t.add(OemCommand::ReadBatteryBackupTimes, oem_read);
  t.add(OemGroupCommand::WriteBatteryGroup, group_write);
}

}  // namespace sim
