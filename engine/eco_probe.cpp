// The ECO capability probe: which Node Manager features the management engine offers and the
// values the policy functions need. Each step runs once; a failing step is where the next
// call resumes, whether get_EcoSupportInfo or a function that needs what the step decides.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/machine_info.h"
#include "engine/maintenance.h"
#include "engine/me_bridge.h"
#include "engine/node_manager.h"
#include "engine/reply_length.h"
#include "platform/fork_safe_mutex.h"
#include "protocol/message.h"

using engine::machineInfo;
using engine::NodeManagerAnswer;

namespace {

// Health event data of a management engine that works.
constexpr uint8_t kHealthyStates[] = {0, 1, 7, 11, 16};
constexpr uint8_t kCpuCoreSelectors[] = {0x0A, 0x12, 0x1A, 0x22};
constexpr uint32_t kSafeCapLimit = 50;
constexpr uint32_t kSafeCapTriggerMin = 10;
constexpr uint32_t kSafeCapTimeMinMs = 2000;

NodeManagerAnswer capabilities(uint8_t type) {
  const uint8_t body[2] = {0x00, type};
  return engine::nodeManagerRequest(protocol::OemGroupCommand::GetCapabilities, body, sizeof body);
}

// Answered with completion code 0 and its first `bytes` Node Manager data bytes.
bool succeeded(const NodeManagerAnswer& a, int bytes, const char* function = __builtin_FUNCTION(),
               int line = __builtin_LINE()) {
  return a.result == 0 && a.code() == 0 && engine::answerHolds(a, bytes, function, line);
}

// Runs of the probe, from whichever thread, one at a time: each step is taken once and what it
// decides is whole before another caller reads it. Held across the probe's requests.
platform::ForkSafeMutex g_probe_mutex(platform::ForkSafeMutex::Held::AcrossRequests);

// What became of a bridged request that brought no answer of the engine.
const char* unanswered(engine::Bridged end) {
  switch (end) {
    case engine::Bridged::Refused:
      return "The BMC refused to pass the request to the management engine";
    case engine::Bridged::BmcFailed:
      return "The BMC failed a step of the exchange with the management engine";
    case engine::Bridged::EngineSilent:
      return "No answer from the management engine to the request this one waited for";
    case engine::Bridged::NotSent:
      return "The request to the management engine was not sent";
    default:
      return "No answer from the management engine";
  }
}

// check_MemThrInfo: false when the engine gave no answer, so nothing is decided.
bool decideMemThr() {
  engine::putLogf("check_MemThrInfo", __LINE__, "***** check_MemThrInfo() *****");
  protocol::Request request(protocol::AppCommand::GetDeviceId);
  uint8_t reply[engine::kIpmiBufferSize] = {};
  BmcCommandDesc desc{request.data(), reply, static_cast<uint8_t>(request.size()), 0};
  const engine::Bridged end = engine::bridge(&desc);
  if (!engine::engineAnswered(end)) {
    engine::putLogf("check_MemThrInfo", __LINE__, "%s: memory throttling asked again later",
                    unanswered(end));
    return false;
  }
  // Byte 11 of the engine's Get Device ID data.
  if (end != engine::Bridged::Answered ||
      !engine::replyHolds(protocol::ReplyReader(reply, desc.responseLength), 20,
                          "check_MemThrInfo")) {
    machineInfo().unsupported.MemThr = 1;
    return true;
  }
  engine::putLogf("check_MemThrInfo", __LINE__, "NM Get Device ID Byte11:[%02x]", reply[19]);
  if (reply[engine::kBridgedCode] == 0 && reply[19] != 1) {
    machineInfo().unsupported.MemThr = 0;
    engine::putLogf("check_MemThrInfo", __LINE__, "***** Memory Throttling Support *****");
  } else {
    machineInfo().unsupported.MemThr = 1;
    engine::putLogf("check_MemThrInfo", __LINE__, "***** Memory Throttling Not Support *****");
  }
  return true;
}

// getEcoSupportInfo under the probe's lock, which the caller holds.
int runProbe(uint32_t* state) {
  engine::putLogf("getEcoSupportInfo", __LINE__, "***** getEcoSupportInfo() *****");
  if (machineInfo().engineSearchPending != 0) {
    if (engine::findEngine() != engine::EngineSearch::Found) return -1;
    if (is_NoPilot3Server()) return set_EnableMessageChannelReceive();
    *state = 1;
  }
  if (*state == 1) {
    if (check_NodeManagerAccessInfo() != 0) return -1;
    *state = 2;
  }
  if (*state == 2) {
    if (!decideMemThr()) return -1;
    *state = 3;
  }
  if (*state == 3) {
    if (getPower_ConsumptionInfo() != 0) return -1;
    *state = 4;
  }
  if (*state == 4) {
    if (is_SafePowerCapping() == 1) {
      engine::SafeCapValues& safe = engine::safeCapValues();
      uint32_t values[3] = {safe.limit, safe.trigger, safe.timeMs};
      if (check_EcoConfigValue(values) != 0) return -1;
      safe = {values[0], values[1], values[2]};
    }
    *state = 5;
  }
  if (*state == 5) {
    if (get_MaxStatReportPeriod() != 0) return -1;
    *state = is_BootTime() == 0 ? 7 : 6;
  }
  if (*state == 6) {
    if (get_CpuCore() != 0) return -1;
    *state = 7;
  }
  return check_NodeManagerAccessInfo();
}

}  // namespace

namespace engine {

bool ecoProbedPast(uint32_t step, const char* undone, const char* function) {
  std::lock_guard lock(g_probe_mutex);
  MachineInfo& info = engine::machineInfo();
  const auto past = [&] {
    return info.engineSearchPending == 0 && (info.ecoProbeState == 0 || info.ecoProbeState > step);
  };
  if (past()) return true;
  // The probe goes on from where it stopped; it stops again at the first step the engine or the
  // BMC still leaves open.
  runProbe(&info.ecoProbeState);
  if (past()) return true;
  putLogf(function, __LINE__,
          "The management engine's capabilities are not known yet (probe at step %u): %s",
          info.ecoProbeState, undone);
  return false;
}

EngineSearch findEngine() {
  const EngineSearch search = searchEngineRecord();
  MachineInfo& info = machineInfo();
  // A search with no whole answer leaves Node Manager on offer: only the BMC's answer says the
  // engine is absent.
  info.engineSearchPending = search == EngineSearch::Unanswered ? 1 : 0;
  info.unsupported.NodeManager = search == EngineSearch::NotFound ? 1 : 0;
  if (search == EngineSearch::Unanswered) {
    ENGINE_LOG("SDR search had no whole answer from the BMC: searched again by the ECO probe");
  }
  if (search == EngineSearch::Found && !is_NoPilot3Server()) info.ecoProbeState = 1;
  return search;
}

}  // namespace engine

extern "C" {

int check_NodeManagerAccessInfo() {
  ENGINE_LOG("***** check_NodeManagerAccessInfo() *****");
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t count = 0;
  if (engine::sendCommand(protocol::Request(protocol::OemCommand::GetEngineHealth), response,
                          nullptr, &count) != 0) {
    return -1;
  }
  const protocol::ReplyReader reply(response, count);
  if (!engine::replyHolds(reply, 4)) return -1;
  const uint8_t health = *reply.byte(3);
  ENGINE_LOG("ME FW Health EventData:[%02x]", health);
  for (uint8_t state : kHealthyStates) {
    if (health == state) return 0;
  }
  return -1;
}

void check_MemThrInfo() { decideMemThr(); }

int getPower_ConsumptionInfo() {
  ENGINE_LOG("***** getPower_ConsumptionInfo() *****");
  const protocol::Request request =
      protocol::Request(protocol::OemCommand::ReadBiosBlock).add(protocol::kPowerConsumptionBlock);
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t count = 0;
  if (engine::sendCommand(request, response, nullptr, &count) != 0) return -1;
  if (!engine::replyHolds(protocol::ReplyReader(response, count), 17)) return -1;
  engine::MachineInfo& info = machineInfo();
  std::snprintf(info.maxDuringPower, sizeof info.maxDuringPower, "%d",
                response[9] | response[10] << 8);
  std::snprintf(info.minInStandbyPower, sizeof info.minInStandbyPower, "%d",
                response[15] | response[16] << 8);
  info.unsupported.SafePowerCapping = count >= 18 ? (response[17] & 0x01) : 0;
  return 0;
}

int check_EcoConfigValue(uint32_t* values) {
  ENGINE_LOG("***** check_EcoConfigValue() *****");
  const NodeManagerAnswer a = capabilities(engine::kSafeCapPolicyType);
  if (!succeeded(a, 9)) {
    ENGINE_LOG("check_EcoConfigValue(Get Node Manager Capabilities) error.");
    return -1;
  }
  if (values != nullptr) {
    values[0] = kSafeCapLimit;
    values[1] = std::max<uint32_t>(a.u16(3), kSafeCapTriggerMin);
    values[2] = std::max<uint32_t>(a.u32(5), kSafeCapTimeMinMs);
  }
  return 0;
}

int get_MaxStatReportPeriod() {
  ENGINE_LOG("***** get_MaxStatReportPeriod() *****");
  engine::MachineInfo& info = machineInfo();
  struct Period {
    uint8_t type;
    char* text;
  };
  const Period periods[] = {{engine::kPowerPolicyType, info.powerStatsPeriod},
                            {engine::kBootTimePolicyType, info.bootTimeStatsPeriod},
                            {engine::kSafeCapPolicyType, info.safeCapStatsPeriod}};
  for (const Period& p : periods) {
    const NodeManagerAnswer a = capabilities(p.type);
    if (!a.answered()) return -1;  // nothing decided: the step is done again
    const bool ok = succeeded(a, 17);
    if (ok) std::snprintf(p.text, sizeof info.powerStatsPeriod, "%d", a.u16(15));
    if (p.type == engine::kBootTimePolicyType) {
      info.unsupported.BootTime = ok ? 0 : 1;
      if (!ok) ENGINE_LOG("***** Boot time Config Not Support *****");
    } else if (!ok) {
      return -1;
    }
  }
  return 0;
}

int get_CpuCore() {
  ENGINE_LOG("***** get_CpuCore() *****");
  uint32_t smallest = 0;
  for (uint8_t selector : kCpuCoreSelectors) {
    const protocol::Request request =
        protocol::Request(protocol::OemCommand::GetCpuCores).add({0x00, selector});
    uint8_t response[engine::kIpmiBufferSize] = {};
    uint8_t count = 0;
    const int result = engine::sendCommand(request, response, nullptr, &count);
    // No reply at all (a BMC restarting) says nothing of the cores: the step is done again.
    if (count < 3) return -1;
    if (result != 0 || count < 6) continue;
    uint32_t cores = 0;
    for (int i = 5; i < count && response[i] >= '0' && response[i] <= '9' && cores < 100000; ++i) {
      cores = cores * 10 + static_cast<uint32_t>(response[i] - '0');
    }
    if (cores != 0 && (smallest == 0 || cores < smallest)) smallest = cores;
  }
  machineInfo().maxCores = smallest != 0 ? smallest - 1 : static_cast<uint32_t>(-1);
  return 0;
}

int getEcoSupportInfo(uint32_t* state) {
  std::lock_guard lock(g_probe_mutex);
  return runProbe(state);
}

int get_EcoSupportInfo() { return getEcoSupportInfo(&machineInfo().ecoProbeState); }

}  // extern "C"
