// Battery controller item queries in the profile's form: "oem" (NetFn 0x3E command 0xAA, data
// from response byte 4) or "group" (NetFn 0x2E command 0x21 behind the bytes 0A 3C 00 47, data
// from response byte 7). Items missing from the profile answer 0xCE (not mounted).
#include <algorithm>
#include <cstdio>

#include "sim/bmc.h"
#include "sim/handlers.h"

namespace sim {

namespace {

const std::vector<uint8_t> kGroupPrefix = {0x0A, 0x3C, 0x00, 0x47};
constexpr uint8_t kGroupItemQuery = 0x0A;

IpmiReply item(Bmc& bmc, uint8_t number, std::vector<uint8_t> head) {
  char key[32];
  std::snprintf(key, sizeof key, "battery.items.0x%02X", number);
  const auto data = bmc.profile().bytes(key);
  if (!data) return IpmiReply::error(cc::kNotMounted);
  head.insert(head.end(), data->begin(), data->end());
  return IpmiReply::ok(std::move(head));
}

bool has_form(Bmc& bmc, const char* form) {
  return bmc.profile().text("battery.form").value_or("") == form;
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
  if (r.data[4] != kGroupItemQuery) return IpmiReply::error(cc::kInvalidData);
  if (r.data.size() != 7) return IpmiReply::error(cc::kRequestLength);
  return item(bmc, r.data[6], kGroupPrefix);
}

}  // namespace

void register_battery_handlers(Bmc& bmc) {
  bmc.commands().add(0x3E, 0xAA, oem_item_query);
  bmc.commands().add(0x2E, 0x21, group_query);
}

}  // namespace sim
