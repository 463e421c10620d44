#pragma once
// Standard configuration parameters of one group (PEF, a LAN channel, the system boot options)
// as a BMC keeps them: Get and Set by parameter number with set and block selectors, values kept
// in the state file once the owner writes them, and parameter 0 (set in progress) held in memory.
// Another party can be made to hold the set-in-progress lock for a number of reads. A set in
// progress with no write from its holder to the group for kSetInProgressAbandonMs of
// platform::clock is released, as a BMC releases the lock of a client that died (others only
// read parameter 0 while they wait). Another session (a client beside the host, knob
// claim_set_in_progress) can wait for the lock and take it when it is released; while it holds
// it, the host's set in progress and commit write answer 0x81 and its set complete changes
// nothing. A BMC with parameter rollback holds what is written inside a set-in-progress bracket
// until a commit write (2) and drops it when set complete (0) follows without one.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/dispatch.h"

namespace sim {

class Bmc;
class Profile;

struct ParameterSpec {
  uint8_t number = 0;
  size_t length = 0;  // data bytes after the selectors
  int selectors = 0;  // 0, 1 (set selector) or 2 (set and block selectors)
  uint8_t first_selector = 0;
  uint8_t last_selector = 0;     // selectors outside [first, last] are out of range
  std::vector<uint8_t> initial;  // the value before the owner writes one (zero-filled)
};

// Longer than the engine's wait for a set in progress to end (about 4 s), so a live holder is
// still seen busy; its own brackets write to the group at least every second.
inline constexpr int64_t kSetInProgressAbandonMs = 5000;

// How parameter 0 behaves ("set_in_progress.rollback", ".commit_write", ".commit_write_code").
struct SetInProgressRules {
  bool rollback = false;
  bool commit_write = true;                                // whether commit write (2) is supported
  uint8_t commit_write_code = cc::kParameterNotSupported;  // the answer when it is not
};

class ParameterGroup {
 public:
  // key_prefix names the values in the state file ("pef", "lan.1", "boot"); head is what a Get
  // reply carries before the data (the revision; for boot options also the parameter number).
  // busy_reads: reads of parameter 0 that another party's set in progress answers first.
  ParameterGroup(std::string key_prefix, std::vector<ParameterSpec> specs, int busy_reads,
                 SetInProgressRules rules = {});

  // Get: the data of the parameter (the selectors it is kept under first).
  IpmiReply get(Bmc& bmc, uint8_t parameter, uint8_t set_selector, uint8_t block_selector,
                std::vector<uint8_t> head);
  // Set: data are the selectors, then the value.
  IpmiReply set(Bmc& bmc, uint8_t parameter, const std::vector<uint8_t>& data);

  // The stored value (without selectors), for the group's other commands.
  std::optional<std::vector<uint8_t>> value(Bmc& bmc, uint8_t parameter, uint8_t set_selector = 0,
                                            uint8_t block_selector = 0) const;

 private:
  const ParameterSpec* spec(uint8_t parameter) const;
  IpmiReply set_in_progress(Bmc& bmc, uint8_t value);
  std::string key(uint8_t parameter, uint8_t set_selector, uint8_t block_selector,
                  int selectors) const;

  void release_abandoned_set(Bmc& bmc);
  void release(Bmc& bmc);

  std::string prefix_;
  std::map<uint8_t, ParameterSpec> specs_;
  uint8_t set_in_progress_ = 0;
  bool held_by_other_ = false;  // another session holds the set in progress, not the host
  int64_t written_ms_ = 0;
  int busy_reads_ = 0;
  SetInProgressRules rules_;
  std::map<std::string, std::vector<uint8_t>> pending_;  // written, not yet committed
};

// The busy reads of a group from the profile ("pef.busy_reads").
int busy_reads_of(const Profile& profile, const std::string& group);
// The set-in-progress rules of the profile, shared by PEF, LAN and boot options.
SetInProgressRules set_in_progress_rules_of(const Profile& profile);

}  // namespace sim
