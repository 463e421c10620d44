// Node Manager statistics, the four power policies and the clearing of the management
// engine's settings. Policy 1 is the aggressive power policy, 2 the non-aggressive one, 3 the
// core-disabling boot-time policy and 4 safe power capping.
#include "engine/node_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/engine_log.h"
#include "engine/field_bounds.h"
#include "engine/machine_info.h"
#include "engine/me_bridge.h"
#include "engine/reply_length.h"

using engine::machineInfo;
using engine::NodeManagerAnswer;

namespace engine {
namespace {

SafeCapValues g_safe_cap{50, 10, 2000};

using NmCommand = protocol::OemGroupCommand;
constexpr uint8_t kNoPolicy = protocol::cc::kNoPolicy;
constexpr uint8_t kPolicyEnabled = 0x10;
constexpr int kClearPoliciesMax = 255;

NodeManagerAnswer request(NmCommand command, std::initializer_list<uint8_t> body) {
  return nodeManagerRequest(command, body.begin(), static_cast<int>(body.size()));
}

// The largest number a text field of `bytes` bytes holds: one digit fewer than its bytes.
constexpr long long fieldMax(size_t bytes) {
  long long max = 0;
  for (size_t i = 1; i < bytes; ++i) max = max * 10 + 9;
  return max;
}

// Writes value into a text field as decimal, held to the numbers the field holds (a correction
// time of 4000 s reads 999): cut to the field, it would read as another number.
template <size_t N>
void putNumber(char (&field)[N], long long value) {
  constexpr long long kMax = fieldMax(N);
  constexpr long long kMin = -fieldMax(N - 1);
  std::snprintf(field, N, "%lld", std::clamp(value, kMin, kMax));
}

void putStatistics(const NodeManagerAnswer& a, char* current, char* maximum, char* minimum,
                   char* average) {
  constexpr size_t kWidth = 6;
  if (a.code() != 0) {
    for (char* text : {current, maximum, minimum, average}) std::snprintf(text, kWidth, "0");
    return;
  }
  std::snprintf(current, kWidth, "%d", a.u16(0));
  std::snprintf(maximum, kWidth, "%d", a.u16(4));
  std::snprintf(minimum, kWidth, "%d", a.u16(2));
  std::snprintf(average, kWidth, "%d", a.u16(6));
}

// A policy as Set Policy writes it; the figures are held as given, and written only once
// policyFits has found that each fits its field.
struct PolicyRequest {
  uint8_t id;
  bool off;
  uint8_t trigger;
  uint8_t exceptions;
  uint32_t limit;
  uint32_t correctionMs;
  uint32_t triggerLimit;
  uint32_t period;
};

constexpr long long kTwoBytesMost = 0xFFFF;

bool policyFits(const PolicyRequest& p) {
  return fieldCarries(p.limit, kTwoBytesMost, "Policy limit") &&
         fieldCarries(p.triggerLimit, kTwoBytesMost, "Policy trigger limit") &&
         fieldCarries(p.period, kTwoBytesMost, "Policy statistics reporting period");
}

NodeManagerAnswer setPolicy(uint8_t domainAndEnable, const PolicyRequest& p) {
  return request(
      NmCommand::SetPolicy,
      {domainAndEnable, p.id, p.trigger, p.exceptions, static_cast<uint8_t>(p.limit),
       static_cast<uint8_t>(p.limit >> 8), static_cast<uint8_t>(p.correctionMs),
       static_cast<uint8_t>(p.correctionMs >> 8), static_cast<uint8_t>(p.correctionMs >> 16),
       static_cast<uint8_t>(p.correctionMs >> 24), static_cast<uint8_t>(p.triggerLimit),
       static_cast<uint8_t>(p.triggerLimit >> 8), static_cast<uint8_t>(p.period),
       static_cast<uint8_t>(p.period >> 8)});
}

// Get Policy of domain 0, taken as an answer when the engine holds the policy (with `bytes` data
// bytes) or says it holds none (0x80).
bool readPolicy(uint8_t id, int bytes, NodeManagerAnswer* a,
                const char* function = __builtin_FUNCTION()) {
  *a = request(NmCommand::GetPolicy, {0x00, id});
  if (a->result != 0) return false;
  putLogf(function, __LINE__, "Get Node Manager Policy Completion Code:[%02x]", a->code());
  if (a->code() == kNoPolicy) return true;
  return a->code() == 0 && answerHolds(*a, bytes, function);
}

// Enable/Disable Node Manager Policy Control: flags 0x01 enables globally, 0x03 the domain, 0x04
// disables policy id, 0x05 enables it.
int controlPolicy(uint8_t flags, uint8_t id, const char* function = __builtin_FUNCTION()) {
  const NodeManagerAnswer a = request(NmCommand::EnablePolicyControl, {flags, 0x00, id});
  if (a.result != 0) return -1;
  putLogf(function, __LINE__, "Enable/Disable Node Manager Policy Control Completion Code:[%02x]",
          a.code());
  return a.code() == 0 ? 0 : -1;
}

// After a failed write of a policy that was on and was disabled for the write: -1 once it is on
// again, kCapLeftOff when the engine says it stays off. An enable whose answers all came too late
// may still have been carried out, so the engine is asked; while that is not known the cap is
// not said to be off.
int enableAgain(uint8_t id) {
  if (controlPolicy(0x05, id) == 0) return -1;
  NodeManagerAnswer held;
  if (!readPolicy(id, 1, &held)) {
    ENGINE_LOG("Whether policy %u is enabled again after its write failed is not known",
               static_cast<unsigned>(id));
    return -1;
  }
  if (held.code() == 0 && (held.byte(0) & kPolicyEnabled) != 0) return -1;
  ENGINE_LOG("Policy %u could not be enabled again after its write failed: it stays disabled",
             static_cast<unsigned>(id));
  return kCapLeftOff;
}

uint32_t period(const char* text) {
  return leadingNumber(text, sizeof MachineInfo{}.powerStatsPeriod);
}

}  // namespace

SafeCapValues& safeCapValues() { return g_safe_cap; }

bool answerHolds(const NodeManagerAnswer& a, int bytes, const char* function, int line) {
  return bytes >= 0 &&
         replyHolds(a.reader(), static_cast<size_t>(kBridgedData + bytes), function, line);
}

uint32_t leadingNumber(const char* text, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  return value;
}

}  // namespace engine

using namespace engine;

extern "C" {

int get_NodeManagerStatus(EcoStatusRec* rec) {
  *rec = EcoStatusRec{};
  ENGINE_LOG("***** get_NodeManagerStatus() *****");
  if (!ecoProbedPast(kProbeMemThrStep)) return -1;  // the memory block may not be there
  struct Block {
    uint8_t mode;
    char* texts[4];
  };
  const Block blocks[] = {
      {kStatsPower, {rec->powerCurrent, rec->powerMaximum, rec->powerMinimum, rec->powerAverage}},
      {kStatsCpu, {rec->cpuCurrent, rec->cpuMaximum, rec->cpuMinimum, rec->cpuAverage}},
      {kStatsMemory, {rec->memCurrent, rec->memMaximum, rec->memMinimum, rec->memAverage}},
  };
  for (const Block& b : blocks) {
    if (b.mode == kStatsMemory && is_MemThr() == 0) {
      for (char* text : b.texts) std::snprintf(text, sizeof rec->memCurrent, "0");
      continue;
    }
    const NodeManagerAnswer a = request(NmCommand::GetStatistics, {b.mode, 0x00, 0x00});
    if (a.result != 0 || (a.code() == 0 && !answerHolds(a, 8))) return -1;
    ENGINE_LOG("Get Node Manager Statistics Completion Code:[%02x]", a.code());
    putStatistics(a, b.texts[0], b.texts[1], b.texts[2], b.texts[3]);
  }
  return 0;
}

int reset_NodeManagerStat(int kind) {
  ENGINE_LOG("***** reset_NodeManagerStat() *****");
  static constexpr uint8_t kModes[] = {0x00, kStatsCpu, kStatsMemory};
  if (kind < 0 || kind > 2) return -1;
  const NodeManagerAnswer a = request(NmCommand::ResetStatistics, {kModes[kind], 0x00, 0x00});
  if (a.result != 0) return -1;
  ENGINE_LOG("Reset Node Manager Statistics Completion Code:[%02x]", a.code());
  return a.code() == 0 ? 0 : -1;
}

int get_NodeManagerPowerInfo(NodeManagerPowerRec* rec) {
  *rec = NodeManagerPowerRec{};
  ENGINE_LOG("***** get_NodeManagerPowerInfo() *****");
  if (!ecoProbedPast(kProbeLastStep)) return -1;
  // A policy the machine does not offer is not read, and reads off: nothing of it is checked or
  // written.
  if (is_BootTime() == 0) rec->coresOff = 1;
  if (is_SafePowerCapping() == 0) rec->safeCapOff = 1;
  for (uint8_t id = 1; id <= 4; ++id) {
    if (id == 3 && is_BootTime() == 0) continue;
    if (id == 4 && is_SafePowerCapping() == 0) break;
    NodeManagerAnswer a;
    if (!readPolicy(id, 9, &a)) return -1;
    const bool missing = a.code() == kNoPolicy;
    const uint32_t off = (a.byte(0) & kPolicyEnabled) ? 0 : 1;
    switch (id) {
      case 1:
      case 2: {
        auto& power = id == 1 ? rec->paPower : rec->pnPower;
        auto& time = id == 1 ? rec->paTime : rec->pnTime;
        (id == 1 ? rec->paOff : rec->pnOff) = missing ? 1 : off;
        (id == 1 ? rec->paMissing : rec->pnMissing) = missing ? 1 : 0;
        if (missing) {
          putNumber(power, -1);
          putNumber(time, -1);
        } else {
          putNumber(power, a.u16(3));
          putNumber(time, a.u32(5) / 1000);
        }
        if (id == 1) rec->paShutdown = missing ? -1 : ((a.byte(2) & 0x02) ? 1 : 0);
        break;
      }
      case 3:
        rec->maxCores = machineInfo().maxCores;
        rec->coresOff = missing ? 1 : off;
        rec->coresMissing = missing ? 1 : 0;
        rec->coresMode = missing ? -1 : ((a.byte(3) & 0x01) ? 0 : 1);
        if (missing) {
          putNumber(rec->cores, -1);
        } else {
          putNumber(rec->cores, a.byte(3) >> 1);
        }
        break;
      default:
        rec->safeCapOff = missing ? 1 : off;
        rec->safeCapMissing = missing ? 1 : 0;
        break;
    }
  }
  return get_EcoSettingRange(rec);
}

int get_EcoSettingRange(NodeManagerPowerRec* rec) {
  ENGINE_LOG("***** get_EcoSettingRange() *****");
  if (!ecoProbedPast(kProbePowerConsumptionStep)) return -1;
  const NodeManagerAnswer a = request(NmCommand::GetCapabilities, {0x00, kPowerPolicyType});
  if (a.result != 0 || a.code() != 0 || !answerHolds(a, 13)) {
    ENGINE_LOG("get_EcoSettingRange(Get Node Manager Capabilities) error.");
    return -1;
  }
  const MachineInfo& info = machineInfo();
  const uint32_t during = leadingNumber(info.maxDuringPower, sizeof info.maxDuringPower);
  const uint32_t standby = leadingNumber(info.minInStandbyPower, sizeof info.minInStandbyPower);
  putNumber(rec->powerMax, std::min<uint32_t>(a.u16(1), during));
  putNumber(rec->powerMin, std::max<uint32_t>(a.u16(3), standby));
  const uint32_t minMs = a.u32(5);
  const uint32_t maxMs = a.u32(9);
  putNumber(rec->timeMin, minMs / 1000 + (minMs % 1000 ? 1 : 0));
  putNumber(rec->timeMax, maxMs / 1000);
  return 0;
}

int set_NodeManagerPolicy(int policy, int mode) {
  ENGINE_LOG("***** set_NodeManagerPolicy() *****");
  uint8_t flags;
  uint8_t id = 0;
  switch (mode) {
    case 0:
      if (policy < 0 || policy > 3) return -1;
      flags = 0x04;
      id = static_cast<uint8_t>(policy + 1);
      break;
    case 1:
      flags = 0x01;
      break;
    case 2:
      flags = 0x03;
      break;
    default:
      return -1;
  }
  return controlPolicy(flags, id);
}

int set_NodeManagerPowerInfo(const NodeManagerPowerRec* rec) {
  ENGINE_LOG("***** set_NodeManagerPowerInfo() *****");
  if (!ecoProbedPast(kProbeLastStep, "not written")) return -1;
  const MachineInfo& info = machineInfo();
  const SafeCapValues& safe = safeCapValues();
  const uint32_t cores = leadingNumber(rec->cores, sizeof rec->cores);
  // The correction times' texts hold at most 3 digits: in milliseconds they fit 32 bits.
  const PolicyRequest policies[] = {
      {1, rec->paOff != 0, 0x50, static_cast<uint8_t>(0x01 | (rec->paShutdown == 1 ? 0x02 : 0)),
       leadingNumber(rec->paPower, sizeof rec->paPower),
       leadingNumber(rec->paTime, sizeof rec->paTime) * 1000, 0, period(info.powerStatsPeriod)},
      {2, rec->pnOff != 0, 0x30, 0x01, leadingNumber(rec->pnPower, sizeof rec->pnPower),
       leadingNumber(rec->pnTime, sizeof rec->pnTime) * 1000, 0, period(info.powerStatsPeriod)},
      {3, rec->coresOff != 0, 0x14, 0x00, cores * 2 + (rec->coresMode == 0 ? 1 : 0), 0, 0,
       period(info.bootTimeStatsPeriod)},
      {4, rec->safeCapOff != 0, 0x52, 0x00, safe.limit, safe.timeMs, safe.trigger,
       period(info.safeCapStatsPeriod)},
  };
  const uint32_t missing[] = {rec->paMissing, rec->pnMissing, rec->coresMissing,
                              rec->safeCapMissing};
  const auto offered = [&](int i) {
    return (policies[i].id != 3 || is_BootTime() == 1) &&
           (policies[i].id != 4 || is_SafePowerCapping() == 1);
  };
  // Nothing is sent unless every figure to be written fits its field: the cores no more than
  // the machine offers (a count beyond 7 bits would be written as another), the rest 16 bits.
  // A disabled policy that exists is not written.
  for (int i = 0; i < 4; ++i) {
    if (!offered(i) || (policies[i].off && missing[i] == 0)) continue;
    if (policies[i].id == 3 &&
        !fieldCarries(cores, coresOffered(info.maxCores), "Disable CPU Cores")) {
      return -1;
    }
    if (!policyFits(policies[i])) return -1;
  }
  // The policies are written one after the other, each by requests of its own; a passing "not
  // now" is ridden out within each exchange. A write that fails for good returns at once and
  // leaves a half-done write on the engine: the policies before it hold what was written, the one
  // it failed at is as it was (on again when it was on), those after it and the global and
  // domain enables are untouched. The ECO configuration page then loads what the engine holds.
  for (int i = 0; i < 4; ++i) {
    const PolicyRequest& p = policies[i];
    if (!offered(i)) continue;
    const bool exists = missing[i] == 0;
    // An existing policy is disabled for its write; whether it was on is asked first, so that a
    // write that fails leaves it as it was.
    bool wasOn = false;
    if (exists && !p.off) {
      NodeManagerAnswer held;
      if (!readPolicy(p.id, 1, &held)) return -1;
      wasOn = held.code() == 0 && (held.byte(0) & kPolicyEnabled) != 0;
    }
    if (exists && set_NodeManagerPolicy(i, 0) != 0) return -1;
    // A disabled policy that exists stays as it is.
    if (p.off && exists) continue;
    const NodeManagerAnswer a = setPolicy(p.off ? 0x00 : kPolicyEnabled, p);
    if (a.result == 0) ENGINE_LOG("Set Node Manager Policy Completion Code:[%02x]", a.code());
    if (a.result != 0 || a.code() != 0) return wasOn ? enableAgain(p.id) : -1;
  }
  if (set_NodeManagerPolicy(0, 1) != 0 || set_NodeManagerPolicy(0, 2) != 0) return -1;
  return 0;
}

int clear_NodeManager() {
  ENGINE_LOG("***** clear_NodeManager() *****");
  const NodeManagerAnswer a = request(NmCommand::ClearPolicies, {0x02});
  if (a.result != 0) {
    ENGINE_LOG("clear_NodeManager error.");
    return -1;
  }
  // Only a plain success clears; an answer the clear does not know is no success.
  return a.code() == 0 ? 0 : -1;
}

int clear_NodeManagerNoPilotDevice() {
  ENGINE_LOG("***** clear_NodeManagerNoPilotDevice() *****");
  const int enabled = set_EnableMessageChannelReceive();
  if (enabled != 0) return enabled;
  int error = 0;
  for (uint8_t domain = 0; domain <= 2 && error == 0; ++domain) {
    uint8_t id = 0;
    int count = 0;
    while (count < kClearPoliciesMax) {
      ++count;
      const NodeManagerAnswer a = request(NmCommand::GetPolicy, {domain, id});
      // The next policy ID of a missing one, or the policy's values to write back.
      if (a.result != 0 || !answerHolds(a, a.code() == kNoPolicy ? 1 : 13)) {
        error = -1;
        break;
      }
      if (a.code() == kNoPolicy) {
        if (a.byte(0) == 0) break;
        id = a.byte(0);
        continue;
      }
      // Trigger byte 0 removes the policy.
      const PolicyRequest removal{id, true, 0x00, 0x00, a.u16(3), a.u32(5), 0, a.u16(11)};
      const NodeManagerAnswer removed = setPolicy(domain, removal);
      if (removed.result != 0) {
        error = -1;
        break;
      }
    }
    ENGINE_LOG("clear_exec_command_count=%d", count);
    if (count >= kClearPoliciesMax) break;
  }
  return error;
}

// Read once the probe has passed the step that writes them, which a run on another thread may
// be taking meanwhile; 0 before.
int getMaxDuring() {
  const MachineInfo& info = machineInfo();
  if (!ecoProbePassed(kProbePowerConsumptionStep)) return 0;
  return static_cast<int>(leadingNumber(info.maxDuringPower, sizeof info.maxDuringPower));
}

int getMinInstandby() {
  const MachineInfo& info = machineInfo();
  if (!ecoProbePassed(kProbePowerConsumptionStep)) return 0;
  return static_cast<int>(leadingNumber(info.minInStandbyPower, sizeof info.minInStandbyPower));
}

}  // extern "C"
