/*
 * Answers Get and Set for numbered parameters and runs the set-in-progress lock that parameter 0
 * exposes. Values are looked up in pending_, then the state file, then the spec's initial bytes.
 * With rollback and commit write both on, a Set made while the lock is held goes to pending_;
 * commit write moves it to the state and release drops it. There is no timer: get and set each
 * begin by releasing an abandoned lock, so expiry takes effect only at the next request.
 */
#include "sim/parameter_group.h"

#include "platform/clock.h"
#include "sim/bmc.h"

namespace sim {

ParameterGroup::ParameterGroup(std::string key_prefix, std::vector<ParameterSpec> specs,
                               int busy_reads, SetInProgressRules rules)
    : prefix_(std::move(key_prefix)), busy_reads_(busy_reads), rules_(rules) {
  for (auto& s : specs) {
    // Brings each initial value to exactly length bytes, so value returns that size for an
    // unwritten parameter. If two specs share a number, the later one wins.
    s.initial.resize(s.length, 0);
    specs_[s.number] = std::move(s);
  }
}

const ParameterSpec* ParameterGroup::spec(uint8_t parameter) const {
  auto it = specs_.find(parameter);
  return it == specs_.end() ? nullptr : &it->second;
}

// Prefix "lan.1", parameter 5 and set selector 2 give "lan.1.5.2" with one selector and "lan.1.5"
// with none. Selectors the parameter does not use are left out, so they cannot split one value
// over several keys.
std::string ParameterGroup::key(uint8_t parameter, uint8_t set_selector, uint8_t block_selector,
                                int selectors) const {
  std::string k = prefix_ + "." + std::to_string(parameter);
  if (selectors >= 1) k += "." + std::to_string(set_selector);
  if (selectors >= 2) k += "." + std::to_string(block_selector);
  return k;
}

std::optional<std::vector<uint8_t>> ParameterGroup::value(Bmc& bmc, uint8_t parameter,
                                                          uint8_t set_selector,
                                                          uint8_t block_selector) const {
  const ParameterSpec* s = spec(parameter);
  if (s == nullptr) return std::nullopt;
  const std::string k = key(parameter, set_selector, block_selector, s->selectors);
  // The writer sees its own uncommitted values.
  if (auto it = pending_.find(k); it != pending_.end()) return it->second;
  auto stored = bmc.state().bytes(k);
  // A stored value of another length is passed over as if nothing had been written.
  if (stored && stored->size() == s->length) return stored;
  return s->initial;
}

void ParameterGroup::release(Bmc& bmc) {
  // Must be worked out before the two fields are cleared below.
  const bool host_held = set_in_progress_ != 0 && !held_by_other_;
  set_in_progress_ = 0;
  held_by_other_ = false;
  pending_.clear();  // uncommitted writes are rolled back
  // Another session waiting for the host's set takes it as it is released.
  if (host_held && bmc.knobs().take_set_in_progress_claim(prefix_)) {
    set_in_progress_ = 1;
    held_by_other_ = true;
    // Starts the abandonment period for the new holder, whose lock therefore also ends after
    // kSetInProgressAbandonMs.
    written_ms_ = platform::clock::monotonic_ms();
  }
}

void ParameterGroup::release_abandoned_set(Bmc& bmc) {
  // A lock last written at 1000 ms is released by a request at 6000 ms or later, but not at 5999.
  if ((set_in_progress_ & 0x03) != 0 &&
      platform::clock::monotonic_ms() - written_ms_ >= kSetInProgressAbandonMs) {
    release(bmc);
  }
}

IpmiReply ParameterGroup::get(Bmc& bmc, uint8_t parameter, uint8_t set_selector,
                              uint8_t block_selector, std::vector<uint8_t> head) {
  release_abandoned_set(bmc);
  std::vector<uint8_t> data = std::move(head);
  if (parameter == 0) {
    uint8_t value = set_in_progress_;
    // Only the reported value shows busy; set_in_progress_ stays as it is, so these reads do not
    // affect how a Set is handled.
    if (busy_reads_ > 0) {
      --busy_reads_;
      value |= 0x01;
    }
    data.push_back(value);
    return IpmiReply::ok(std::move(data));
  }
  const ParameterSpec* s = spec(parameter);
  if (s == nullptr) return IpmiReply::error(cc::kParameterNotSupported);
  if (s->selectors >= 1) {
    if (set_selector < s->first_selector || set_selector > s->last_selector) {
      return IpmiReply::error(cc::kOutOfRange);
    }
    data.push_back(set_selector);
  }
  if (s->selectors >= 2) data.push_back(block_selector);
  const auto stored = value(bmc, parameter, set_selector, block_selector);
  // stored has a value here: value returns nullopt only for an unknown parameter, which was
  // refused above.
  data.insert(data.end(), stored->begin(), stored->end());
  return IpmiReply::ok(std::move(data));
}

IpmiReply ParameterGroup::set_in_progress(Bmc& bmc, uint8_t value) {
  // Only the low two bits count. The value 3 is let through to the switch, where it is invalid
  // whoever holds the lock.
  if (held_by_other_ && (value & 0x03) != 3) {
    // Another session's set: the host's set complete leaves it alone.
    return (value & 0x03) == 0 ? IpmiReply::ok() : IpmiReply::error(cc::kNotSetComplete);
  }
  switch (value & 0x03) {
    case 0:  // set complete: without a commit write, a rollback BMC forgets the bracket's writes
      release(bmc);
      return IpmiReply::ok();
    case 1:
      set_in_progress_ = 1;
      return IpmiReply::ok();
    case 2:  // commit write: the bracket stays open
      if (!rules_.commit_write) return IpmiReply::error(rules_.commit_write_code);
      // Once these are stored and pending_ is emptied, a following set complete has nothing left
      // to roll back.
      for (const auto& [k, v] : pending_) bmc.state().set_bytes(k, v);
      pending_.clear();
      return IpmiReply::ok();
    default:
      return IpmiReply::error(cc::kInvalidData);
  }
}

IpmiReply ParameterGroup::set(Bmc& bmc, uint8_t parameter, const std::vector<uint8_t>& data) {
  release_abandoned_set(bmc);
  // Must follow the abandonment check, or a late Set would renew an expired lock. While another
  // session holds the lock, the host's Sets do not extend it.
  if (!held_by_other_) written_ms_ = platform::clock::monotonic_ms();
  if (parameter == 0) {
    if (data.size() != 1) return IpmiReply::error(cc::kRequestLength);
    return set_in_progress(bmc, data[0]);
  }
  const ParameterSpec* s = spec(parameter);
  if (s == nullptr) return IpmiReply::error(cc::kParameterNotSupported);
  const size_t selectors = static_cast<size_t>(s->selectors);
  // The length must match exactly: one selector and a 4-byte value need 5 bytes. This also makes
  // the reads of data[0] and data[1] below valid.
  if (data.size() != selectors + s->length) return IpmiReply::error(cc::kRequestLength);
  const uint8_t set_selector = selectors >= 1 ? data[0] : 0;
  const uint8_t block_selector = selectors >= 2 ? data[1] : 0;
  if (selectors >= 1 && (set_selector < s->first_selector || set_selector > s->last_selector)) {
    return IpmiReply::error(cc::kOutOfRange);
  }
  const std::string k = key(parameter, set_selector, block_selector, s->selectors);
  std::vector<uint8_t> v(data.begin() + static_cast<long>(selectors), data.end());
  // Rollback needs commit write: a BMC without it keeps what is written as it comes.
  if (rules_.rollback && rules_.commit_write && (set_in_progress_ & 0x01) != 0) {
    pending_[k] = std::move(v);
  } else {
    bmc.state().set_bytes(k, v);
  }
  return IpmiReply::ok();
}

int busy_reads_of(const Profile& profile, const std::string& group) {
  return static_cast<int>(profile.number(group + ".busy_reads").value_or(0));
}

SetInProgressRules set_in_progress_rules_of(const Profile& profile) {
  SetInProgressRules rules;
  // Each setting missing from the profile keeps the default given in SetInProgressRules.
  rules.rollback = profile.flag("set_in_progress.rollback").value_or(rules.rollback);
  rules.commit_write = profile.flag("set_in_progress.commit_write").value_or(rules.commit_write);
  rules.commit_write_code = static_cast<uint8_t>(
      profile.number("set_in_progress.commit_write_code").value_or(rules.commit_write_code));
  return rules;
}

}  // namespace sim
