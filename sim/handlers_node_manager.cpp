// The management engine's Node Manager (OEM group NetFn behind the IPMB, its manufacturer ID):
// capabilities, policies, statistics and the clear; and the BMC's own reports about the
// engine: its health, the power consumption block and the CPU core counts. Policies and
// statistics resets are kept in the state file; the profile's section `node_manager` gives
// the starting values.
#include "sim/handlers_node_manager.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "protocol/me_record.h"
#include "sim/bmc.h"
#include "sim/handlers.h"

namespace sim {

namespace {

using protocol::OemGroupCommand;
// Sent low index first at the head of each Node Manager request and reply. The handlers read their
// own fields from index 3 on, so the ID has to stay three bytes long.
const std::vector<uint8_t> kManufacturer(std::begin(protocol::kMeManufacturer),
                                         std::end(protocol::kMeManufacturer));

// Shares a byte with the domain number, which takes the low four bits: 0x13 is domain 3 with its
// policy enabled.
constexpr uint8_t kPolicyEnabled = 0x10;

// Names both the profile's starting list and the packed bytes in the state file; load_policies
// decides which of the two counts.
constexpr const char* kPoliciesKey = "node_manager.policies";

// One stored policy, in the order of its Get Policy data after the first byte.
struct Policy {
  uint8_t domain = 0;
  uint8_t id = 0;
  bool enabled = false;
  uint8_t trigger = 0;
  uint8_t exceptions = 0;
  uint16_t limit = 0;
  uint32_t correction_ms = 0;
  uint16_t trigger_limit = 0;
  uint16_t period = 0;
};
// Five single bytes, then 2 + 4 + 2 + 2 for the wider fields. A new field in Policy changes this
// number together with the offsets in load_policies and the order in save_policies.
constexpr size_t kPolicyBytes = 15;

// Low byte first, and bits above 16 are dropped: 0x1234 goes out as 34 12.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
// Does not check the size, so the caller must know that d[at + 1] exists; here a fixed request
// length or the loop bound in load_policies ensures it.
uint16_t get16(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}
// The upper half is widened before the shift; as a plain int, a half of 0x8000 or more would be
// shifted into the sign bit.
uint32_t get32(const std::vector<uint8_t>& d, size_t at) {
  return get16(d, at) | static_cast<uint32_t>(get16(d, at + 2)) << 16;
}

// The fallback serves both for a key that is absent and for a value that parse_number cannot turn
// into a number.
int64_t member(json_object* object, const char* key, int64_t fallback) {
  json_object* v = nullptr;
  if (!json_object_object_get_ex(object, key, &v)) return fallback;
  return parse_number(v).value_or(fallback);
}

std::vector<Policy> profile_policies(const Profile& profile) {
  std::vector<Policy> policies;
  json_object* list = profile.node(kPoliciesKey);
  if (list == nullptr || !json_object_is_type(list, json_type_array)) return policies;
  for (size_t i = 0; i < json_object_array_length(list); ++i) {
    json_object* p = json_object_array_get_idx(list, i);
    json_object* enabled = nullptr;
    // A policy without an "enabled" member counts as enabled, while absent numbers become 0. The
    // casts keep only the low bits of a number too large for its field. The values follow the
    // member order of Policy, so reordering the struct breaks this list without a compile error
    // where types agree.
    policies.push_back(
        {static_cast<uint8_t>(member(p, "domain", 0)), static_cast<uint8_t>(member(p, "id", 0)),
         !json_object_object_get_ex(p, "enabled", &enabled) || json_object_get_boolean(enabled),
         static_cast<uint8_t>(member(p, "trigger", 0)),
         static_cast<uint8_t>(member(p, "exceptions", 0)),
         static_cast<uint16_t>(member(p, "limit", 0)),
         static_cast<uint32_t>(member(p, "correction_ms", 0)),
         static_cast<uint16_t>(member(p, "trigger_limit", 0)),
         static_cast<uint16_t>(member(p, "period", 0))});
  }
  return policies;
}

// The two sources are never merged. Once anything is stored under the key, the profile's list no
// longer counts, so the first change to one policy must save all the others with it.
std::vector<Policy> load_policies(Bmc& bmc) {
  const auto stored = bmc.state().bytes(kPoliciesKey);
  if (!stored) return profile_policies(bmc.profile());
  std::vector<Policy> policies;
  // Only whole records are read: 32 stored bytes give two policies, and the last two bytes are
  // ignored.
  for (size_t at = 0; at + kPolicyBytes <= stored->size(); at += kPolicyBytes) {
    const auto& d = *stored;
    policies.push_back({d[at], d[at + 1], d[at + 2] != 0, d[at + 3], d[at + 4], get16(d, at + 5),
                        get32(d, at + 7), get16(d, at + 11), get16(d, at + 13)});
  }
  return policies;
}

// Replaces the whole stored list, so callers load, change and save all policies. The layout must
// match the offsets read back: limit at 5, correction time at 7, trigger limit at 11, period at
// 13.
void save_policies(Bmc& bmc, const std::vector<Policy>& policies) {
  std::vector<uint8_t> out;
  for (const Policy& p : policies) {
    out.insert(out.end(),
               {p.domain, p.id, static_cast<uint8_t>(p.enabled ? 1 : 0), p.trigger, p.exceptions});
    put16(out, p.limit);
    put32(out, p.correction_ms);
    put16(out, p.trigger_limit);
    put16(out, p.period);
  }
  bmc.state().set_bytes(kPoliciesKey, out);
}

// The manufacturer ID goes in front whatever the code is, so a refusal such as kNoPolicy can still
// carry data after it.
IpmiReply answer(std::vector<uint8_t> data = {}, uint8_t code = cc::kOk) {
  std::vector<uint8_t> out = kManufacturer;
  out.insert(out.end(), data.begin(), data.end());
  return {code, std::move(out)};
}

// Every Node Manager request starts with the manufacturer ID and has a fixed length.
bool well_formed(const IpmiRequest& r, size_t length) {
  // The size is compared first, so std::equal never reads beyond a short request.
  return r.data.size() == length &&
         std::equal(kManufacturer.begin(), kManufacturer.end(), r.data.begin());
}

// The digits are uppercase and padded, and the profile must spell its keys the same way: type 0x1B
// is looked up as "node_manager.capabilities.0x1B".
std::string capability_key(uint8_t type) {
  char key[48];
  std::snprintf(key, sizeof key, "node_manager.capabilities.0x%02X", type);
  return key;
}

IpmiReply get_capabilities(Bmc& bmc, const IpmiRequest& r) {
  if (!well_formed(r, 5)) return IpmiReply::error(cc::kInvalidData);
  const std::string key = capability_key(r.data[4]);
  json_object* caps = bmc.profile().node(key);
  if (caps == nullptr) return IpmiReply::error(cc::kUnknownTrigger);
  std::vector<uint8_t> data = {1};  // one policy of this type at a time
  // Power goes out with the maximum first, but the correction times and periods with the minimum
  // first. With the leading 1 and the scope byte this makes 18 bytes after the manufacturer ID.
  put16(data, static_cast<uint32_t>(member(caps, "max_power", 0)));
  put16(data, static_cast<uint32_t>(member(caps, "min_power", 0)));
  put32(data, static_cast<uint32_t>(member(caps, "min_correction_ms", 0)));
  put32(data, static_cast<uint32_t>(member(caps, "max_correction_ms", 0)));
  put16(data, static_cast<uint32_t>(member(caps, "min_period", 1)));
  put16(data, static_cast<uint32_t>(member(caps, "max_period", 0)));
  data.push_back(0x00);  // limiting scope: the platform
  return answer(std::move(data));
}

// The next policy of the domain after id, 0 when none follows.
uint8_t next_policy(const std::vector<Policy>& policies, uint8_t domain, uint8_t id) {
  uint8_t next = 0;
  for (const Policy& p : policies) {
    // The list is in no particular order, so each entry is compared: with IDs 5, 2 and 9, the one
    // after 2 is 5. An ID above another is at least 1, which leaves 0 free to mean that none was
    // found.
    if (p.domain == domain && p.id > id && (next == 0 || p.id < next)) next = p.id;
  }
  return next;
}

IpmiReply get_policy(Bmc& bmc, const IpmiRequest& r) {
  if (!well_formed(r, 5)) return IpmiReply::error(cc::kInvalidData);
  const uint8_t domain = r.data[3] & 0x0F;
  const uint8_t id = r.data[4];
  const auto policies = load_policies(bmc);
  for (const Policy& p : policies) {
    if (p.domain != domain || p.id != id) continue;
    // The reply does not repeat the policy ID; the first byte joins the domain with the enabled
    // bit, as Set Policy takes them.
    std::vector<uint8_t> data = {static_cast<uint8_t>(domain | (p.enabled ? kPolicyEnabled : 0)),
                                 p.trigger, p.exceptions};
    put16(data, p.limit);
    put32(data, p.correction_ms);
    put16(data, p.trigger_limit);
    put16(data, p.period);
    return answer(std::move(data));
  }
  // The next ID lets a caller walk through a domain without knowing its policies. With policies 2
  // and 5, asking for 3 returns 5, and asking for 6 returns 0, the end of the walk.
  return answer({next_policy(policies, domain, id)}, cc::kNoPolicy);
}

IpmiReply set_policy(Bmc& bmc, const IpmiRequest& r) {
  if (!well_formed(r, 17)) return IpmiReply::error(cc::kRequestLength);
  const auto& d = r.data;
  // The 17 bytes are three of manufacturer ID, four single bytes, then limit, correction time,
  // trigger limit and period at 7, 9, 13 and 15.
  const Policy p{static_cast<uint8_t>(d[3] & 0x0F),
                 d[4],
                 (d[3] & kPolicyEnabled) != 0,
                 d[5],
                 d[6],
                 get16(d, 7),
                 get32(d, 9),
                 get16(d, 13),
                 get16(d, 15)};
  auto policies = load_policies(bmc);
  auto it = std::find_if(policies.begin(), policies.end(),
                         [&](const Policy& q) { return q.domain == p.domain && q.id == p.id; });
  // Decided before the limit check, so a removal succeeds whatever its limit field holds.
  if (p.trigger == 0) {  // removes the policy
    if (it == policies.end()) return answer({}, cc::kNoPolicy);
    policies.erase(it);
    save_policies(bmc, policies);
    return answer();
  }
  // The range is taken from the capabilities of type 0x10 for both triggers checked below. Without
  // that section, or with another trigger, the limit is stored unchecked.
  json_object* caps = bmc.profile().node(capability_key(0x10));
  const bool power_policy = p.trigger == 0x50 || p.trigger == 0x30;
  // Both bounds are allowed values: with 100 to 500, a limit of 500 passes and 501 is refused. The
  // fallbacks 0xFFFF and 0 cannot refuse a 16-bit limit, so an absent bound is no bound.
  if (power_policy && caps != nullptr &&
      (p.limit > member(caps, "max_power", 0xFFFF) || p.limit < member(caps, "min_power", 0))) {
    return answer({}, cc::kLimitOutOfRange);
  }
  // Replacing in place keeps domain and ID unique in the list, which the searches for the first
  // match rely on.
  if (it == policies.end()) {
    policies.push_back(p);
  } else {
    *it = p;
  }
  save_policies(bmc, policies);
  return answer();
}

// Flags: 0/1 global disable/enable, 2/3 the domain's, 4/5 one policy's.
IpmiReply policy_control(Bmc& bmc, const IpmiRequest& r) {
  if (!well_formed(r, 6)) return IpmiReply::error(cc::kInvalidData);
  const uint8_t flags = r.data[3] & 0x07;
  const uint8_t domain = r.data[4] & 0x0F;
  // Bit 0 is the new state in all three pairs, and the branches below pick the scope: flags 5
  // enables one policy, flags 2 disables a domain.
  const bool enable = flags & 0x01;
  if (flags <= 1) {
    bmc.state().set_number("node_manager.global_enabled", enable);
  } else if (flags <= 3) {
    // The global and domain switches are numbers of their own and leave each policy's enabled flag
    // as it was.
    bmc.state().set_number("node_manager.domain_enabled." + std::to_string(domain), enable);
  } else if (flags <= 5) {
    auto policies = load_policies(bmc);
    auto it = std::find_if(policies.begin(), policies.end(), [&](const Policy& q) {
      return q.domain == domain && q.id == r.data[5];
    });
    if (it == policies.end()) return answer({}, cc::kNoPolicy);
    it->enabled = enable;
    save_policies(bmc, policies);
  } else {
    return IpmiReply::error(cc::kInvalidData);
  }
  return answer();
}

// Reading and resetting number the power block differently: 0x01 reads it and 0x00 resets it, and
// each is refused in the other direction. A null result makes the caller answer kInvalidData.
const char* statistics_block(uint8_t mode, bool reset) {
  switch (mode) {
    case 0x00:
      return reset ? "power" : nullptr;  // a reset of the global statistics
    case 0x01:
      return reset ? nullptr : "power";
    case 0x1D:
      return "cpu";
    case 0x1E:
      return "memory";
    default:
      return nullptr;
  }
}

IpmiReply get_statistics(Bmc& bmc, const IpmiRequest& r) {
  if (!well_formed(r, 6)) return IpmiReply::error(cc::kInvalidData);
  const char* block = statistics_block(r.data[3], false);
  if (block == nullptr) return IpmiReply::error(cc::kInvalidData);
  const std::string key = std::string("node_manager.statistics.") + block;
  json_object* list = bmc.profile().node(key);  // current, minimum, maximum, average
  if (list == nullptr || !json_object_is_type(list, json_type_array) ||
      json_object_array_length(list) != 4) {
    return IpmiReply::error(cc::kInvalidData);
  }
  int64_t v[4];
  for (size_t i = 0; i < 4; ++i)
    v[i] = parse_number(json_object_array_get_idx(list, i)).value_or(0);
  // A reset leaves the profile's numbers alone and is applied on each read: 200, 120, 350, 210 is
  // then reported as four times 200.
  if (bmc.state().number(key + ".reset").value_or(0) != 0) v[1] = v[2] = v[3] = v[0];
  std::vector<uint8_t> data;
  for (int64_t value : v) put16(data, static_cast<uint32_t>(value));
  put32(data, 0);        // time stamp
  put32(data, 3600);     // statistics period, seconds
  data.push_back(0x10);  // measurements in progress
  return answer(std::move(data));
}

IpmiReply reset_statistics(Bmc& bmc, const IpmiRequest& r) {
  if (!well_formed(r, 6)) return IpmiReply::error(cc::kInvalidData);
  const char* block = statistics_block(r.data[3], true);
  if (block == nullptr) return IpmiReply::error(cc::kInvalidData);
  const std::string key = std::string("node_manager.statistics.") + block;
  // Checked before storing, so no reset mark is written for a block the profile does not have.
  if (!bmc.profile().has(key)) return IpmiReply::error(cc::kInvalidData);
  bmc.state().set_number(key + ".reset", 1);
  return answer();
}

// Clears every Node Manager setting: no policy is left.
IpmiReply clear(Bmc& bmc, const IpmiRequest& r) {
  if (!well_formed(r, 4) || r.data[3] != 0x02) return IpmiReply::error(cc::kInvalidData);
  // Stores an empty list instead of dropping the key, because load_policies takes the profile's
  // policies when nothing is stored.
  save_policies(bmc, {});
  return answer();
}

// BMC side: the health event data of the engine's firmware.
IpmiReply engine_health(Bmc& bmc, const IpmiRequest&) {
  if (!bmc.profile().has("node_manager")) return IpmiReply::error(cc::kInvalidCommand);
  return IpmiReply::ok(
      {static_cast<uint8_t>(bmc.profile().number("node_manager.health").value_or(0))});
}

// BMC side: the CPU core count behind a selector, as ASCII text after two bytes.
IpmiReply cpu_cores(Bmc& bmc, const IpmiRequest& r) {
  if (!bmc.profile().has("node_manager")) return IpmiReply::error(cc::kInvalidCommand);
  if (r.data.size() != 2) return IpmiReply::error(cc::kRequestLength);
  char key[48];
  std::snprintf(key, sizeof key, "node_manager.cpu_cores.0x%02X", r.data[1]);
  std::vector<uint8_t> data = {0x00, r.data[1]};
  // A selector the profile does not list still succeeds, with the two leading bytes and no text.
  if (const auto text = bmc.profile().text(key))
    data.insert(data.end(), text->begin(), text->end());
  return IpmiReply::ok(std::move(data));
}

}  // namespace

// Response bytes 9-10 the highest power while running, 15-16 the lowest in standby, and bit 0
// of byte 17 set when safe power capping is not offered; an older BMC leaves byte 17 out.
IpmiReply power_consumption_block(Bmc& bmc) {
  const Profile& p = bmc.profile();
  if (!p.has("node_manager")) return IpmiReply::error(cc::kInvalidCommand);
  std::vector<uint8_t> data(14, 0);  // response bytes 3 to 16
  const auto during = static_cast<uint16_t>(p.number("node_manager.max_during_power").value_or(0));
  const auto standby =
      static_cast<uint16_t>(p.number("node_manager.min_standby_power").value_or(0));
  // The vector starts at response byte 3, so an index is the byte number minus 3: byte 9 is index
  // 6 and byte 15 is index 12. 300 is written as 2C 01.
  data[6] = static_cast<uint8_t>(during);
  data[7] = static_cast<uint8_t>(during >> 8);
  data[12] = static_cast<uint8_t>(standby);
  data[13] = static_cast<uint8_t>(standby >> 8);
  // The flag has three states: true appends 0x00, false appends 0x01, and an absent one leaves the
  // reply at 14 bytes.
  if (const auto safe = p.flag("node_manager.safe_power_capping")) {
    data.push_back(*safe ? 0x00 : 0x01);
  }
  return IpmiReply::ok(std::move(data));
}

// The first seven go into the engine's own table, the last two into the BMC's, whose replies carry
// no manufacturer ID. The power consumption block is not added here, as it is reached through the
// BIOS block read.
void register_node_manager_handlers(Bmc& bmc) {
  auto& me = bmc.me_commands();
  me.add(OemGroupCommand::EnablePolicyControl, policy_control);
  me.add(OemGroupCommand::SetPolicy, set_policy);
  me.add(OemGroupCommand::GetPolicy, get_policy);
  me.add(OemGroupCommand::ResetStatistics, reset_statistics);
  me.add(OemGroupCommand::GetStatistics, get_statistics);
  me.add(OemGroupCommand::GetCapabilities, get_capabilities);
  me.add(OemGroupCommand::ClearPolicies, clear);
  auto& t = bmc.commands();
  t.add(protocol::OemCommand::GetEngineHealth, engine_health);
  t.add(protocol::OemCommand::GetCpuCores, cpu_cores);
}

}  // namespace sim
