// LAN configuration parameters (Transport NetFn) per LAN channel: addresses, masks,
// gateways, the address source, the community, the alert destinations and the IPv6/IPv4
// addressing enables. The profile's "lan.channels" lists the channels (1 and 2 by default);
// "lan.CH.ip", ".mask", ".gateway", ".source", ".destinations" set their first values.
#include <map>
#include <memory>
#include <string>

#include "sim/bmc.h"
#include "sim/handlers.h"
#include "sim/parameter_group.h"

namespace sim {

namespace {

constexpr uint8_t kLanRevision = 0x11;

std::vector<uint8_t> bytes_or(const Profile& p, const std::string& path, std::vector<uint8_t> v) {
  return p.bytes(path).value_or(std::move(v));
}

std::vector<ParameterSpec> lan_parameters(const Profile& p, uint8_t channel) {
  const std::string c = "lan." + std::to_string(channel) + ".";
  // Only the low four bits count, so 3 stays 3 but 16 becomes 0. The same number fills parameter
  // 17 and goes into the rows of 18 and 19, which keeps the three in agreement.
  const uint8_t destinations =
      static_cast<uint8_t>(p.number(c + "destinations").value_or(3) & 0x0F);
  std::vector<uint8_t> community = bytes_or(p, c + "community", {'p', 'u', 'b', 'l', 'i', 'c'});
  // The row for parameter 16 is 18 bytes wide: "public" gets 12 zero bytes after it, and a longer
  // text is cut.
  community.resize(18, 0);
  return {
      {3, 4, 0, 0, 0, bytes_or(p, c + "ip", {192, 168, 0, static_cast<uint8_t>(100 + channel)})},
      {4, 1, 0, 0, 0, {static_cast<uint8_t>(p.number(c + "source").value_or(1))}},
      {6, 4, 0, 0, 0, bytes_or(p, c + "mask", {255, 255, 255, 0})},
      {12, 4, 0, 0, 0, bytes_or(p, c + "gateway", {192, 168, 0, 1})},
      {16, 18, 0, 0, 0, community},
      {17, 1, 0, 0, 0, {destinations}},
      {18, 3, 1, 0, destinations, {0x00, 0x02, 0x03}},
      {19, 12, 1, 0, destinations, {}},
      {0x33, 1, 0, 0, 0, {static_cast<uint8_t>(p.number(c + "addressing").value_or(1))}},
  };
}

}  // namespace

void register_lan_handlers(Bmc& bmc) {
  const Profile& p = bmc.profile();
  // Shared ownership keeps the groups alive after this function returns, and both commands work on
  // the same groups.
  auto channels = std::make_shared<std::map<uint8_t, ParameterGroup>>();
  // A channel listed twice keeps its first group, since emplace does not replace. Numbers must be
  // 0 to 15 to be found by the lookup below.
  for (uint8_t channel : p.bytes("lan.channels").value_or(std::vector<uint8_t>{1, 2})) {
    channels->emplace(channel,
                      ParameterGroup("lan." + std::to_string(channel), lan_parameters(p, channel),
                                     busy_reads_of(p, "lan"), set_in_progress_rules_of(p)));
  }
  // Drops the upper four bits of the channel byte, so 0x81 finds channel 1; an unlisted channel
  // gives nullptr, which both commands answer with kInvalidData.
  auto group = [channels](uint8_t channel) -> ParameterGroup* {
    auto it = channels->find(channel & 0x0F);
    return it == channels->end() ? nullptr : &it->second;
  };

  bmc.commands().add(protocol::TransportCommand::GetLanConfigurationParameters,
                     [group](Bmc& b, const IpmiRequest& r) {
                       if (r.data.size() != 4) return IpmiReply::error(cc::kRequestLength);
                       ParameterGroup* g = group(r.data[0]);
                       if (g == nullptr) return IpmiReply::error(cc::kInvalidData);
                       return g->get(b, r.data[1], r.data[2], r.data[3], {kLanRevision});
                     });
  bmc.commands().add(protocol::TransportCommand::SetLanConfigurationParameters,
                     [group](Bmc& b, const IpmiRequest& r) {
                       // Channel and parameter number are the minimum; the bytes after them,
                       // possibly none, go to the group as the value.
                       if (r.data.size() < 2) return IpmiReply::error(cc::kRequestLength);
                       ParameterGroup* g = group(r.data[0]);
                       if (g == nullptr) return IpmiReply::error(cc::kInvalidData);
                       return g->set(b, r.data[1], {r.data.begin() + 2, r.data.end()});
                     });
}

}  // namespace sim
