// The ECO capability probe: which Node Manager features the management engine offers and the
// values the policy functions need. Each step runs once; a failing step is where the next
// call resumes, whether get_EcoSupportInfo or a function that needs what the step decides.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/machine_info.h"
#include "engine/maintenance.h"
#include "engine/me_bridge.h"
#include "engine/node_manager.h"
#include "engine/probe_turns.h"
#include "engine/reply_length.h"
#include "protocol/message.h"

using engine::MachineInfo;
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

// What the engine's answer says (engine/reply_length.h): its first `bytes` Node Manager data
// bytes with code 0, a refusal, or nothing (no answer, a cut one, busy or timeout).
engine::Heard heard(const NodeManagerAnswer& a, int bytes,
                    const char* function = __builtin_FUNCTION(), int line = __builtin_LINE()) {
  if (!a.answered()) return engine::Heard::Nothing;
  const std::optional<uint8_t> code = a.reader().byte(engine::kBridgedCode);
  if (!code || engine::isPassingCode(*code)) return engine::Heard::Nothing;
  if (*code != 0) return engine::Heard::Refused;
  return engine::answerHolds(a, bytes, function, line) ? engine::Heard::Answered
                                                       : engine::Heard::Nothing;
}

// How a step of the probe ended. A step stopped stays where the next run resumes; stopped
// because the engine was silent, its verdict is shared with the callers waiting on the run.
enum class Step { Passed, Stopped, EngineSilent };

Step stopped(engine::Bridged end) {
  return engine::engineSilent(end) ? Step::EngineSilent : Step::Stopped;
}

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

// check_MemThrInfo: only the engine's own word decides.
Step decideMemThr() {
  engine::putLogf("check_MemThrInfo", __LINE__, "***** check_MemThrInfo() *****");
  protocol::Request request(protocol::AppCommand::GetDeviceId);
  uint8_t reply[engine::kIpmiBufferSize] = {};
  BmcCommandDesc desc{request.data(), reply, static_cast<uint8_t>(request.size()), 0};
  const engine::Bridged end = engine::bridge(&desc);
  if (!engine::engineAnswered(end)) {
    engine::putLogf("check_MemThrInfo", __LINE__, "%s: memory throttling asked again later",
                    unanswered(end));
    return stopped(end);
  }
  const protocol::ReplyReader answer(reply, desc.responseLength);
  const std::optional<uint8_t> code = answer.byte(engine::kBridgedCode);
  if (!code || engine::isPassingCode(*code)) {
    engine::putLogf("check_MemThrInfo", __LINE__,
                    "The management engine was busy: memory throttling asked again later");
    return Step::Stopped;
  }
  MachineInfo& info = machineInfo();
  if (end != engine::Bridged::Answered) {
    engine::storeShared(info.unsupported.MemThr, 1);
    return Step::Passed;
  }
  // Byte 11 of the engine's Get Device ID data; an answer cut before it says nothing.
  if (!engine::replyHolds(answer, 20, "check_MemThrInfo")) return Step::Stopped;
  engine::putLogf("check_MemThrInfo", __LINE__, "NM Get Device ID Byte11:[%02x]", reply[19]);
  const bool supported = *code == 0 && reply[19] != 1;
  engine::storeShared(info.unsupported.MemThr, supported ? 0 : 1);
  engine::putLogf("check_MemThrInfo", __LINE__,
                  supported ? "***** Memory Throttling Support *****"
                            : "***** Memory Throttling Not Support *****");
  return Step::Passed;
}

// check_EcoConfigValue.
Step safeCapValuesStep(uint32_t* values) {
  engine::putLogf("check_EcoConfigValue", __LINE__, "***** check_EcoConfigValue() *****");
  const NodeManagerAnswer a = capabilities(engine::kSafeCapPolicyType);
  if (heard(a, 9, "check_EcoConfigValue") != engine::Heard::Answered) {
    engine::putLogf("check_EcoConfigValue", __LINE__,
                    "check_EcoConfigValue(Get Node Manager Capabilities) error.");
    return stopped(a.outcome);
  }
  if (values != nullptr) {
    values[0] = kSafeCapLimit;
    values[1] = std::max<uint32_t>(a.u16(3), kSafeCapTriggerMin);
    values[2] = std::max<uint32_t>(a.u32(5), kSafeCapTimeMinMs);
  }
  return Step::Passed;
}

// get_MaxStatReportPeriod. Boot time is decided by the engine's answer for its type: a refusal
// says the engine has no such policy, nothing said leaves the step open.
Step periodsStep() {
  engine::putLogf("get_MaxStatReportPeriod", __LINE__, "***** get_MaxStatReportPeriod() *****");
  MachineInfo& info = machineInfo();
  struct Period {
    uint8_t type;
    char* text;
  };
  const Period periods[] = {{engine::kPowerPolicyType, info.powerStatsPeriod},
                            {engine::kBootTimePolicyType, info.bootTimeStatsPeriod},
                            {engine::kSafeCapPolicyType, info.safeCapStatsPeriod}};
  for (const Period& p : periods) {
    // Its period serves only the safe power capping policy: a machine without it may not know
    // the type, and must not be kept from the steps after.
    if (p.type == engine::kSafeCapPolicyType && is_SafePowerCapping() == 0) continue;
    const NodeManagerAnswer a = capabilities(p.type);
    const engine::Heard said = heard(a, 17, "get_MaxStatReportPeriod");
    if (said == engine::Heard::Nothing) return stopped(a.outcome);
    const bool ok = said == engine::Heard::Answered;
    if (ok) std::snprintf(p.text, sizeof info.powerStatsPeriod, "%d", a.u16(15));
    if (p.type == engine::kBootTimePolicyType) {
      engine::storeShared(info.unsupported.BootTime, ok ? 0 : 1);
      if (!ok)
        engine::putLogf("get_MaxStatReportPeriod", __LINE__,
                        "***** Boot time Config Not Support *****");
    } else if (!ok) {
      return Step::Stopped;
    }
  }
  return Step::Passed;
}

// A run of the probe: its result, and whether it stopped on the engine's silence.
struct Run {
  int result;
  bool engineSilent;
};

// getEcoSupportInfo's steps, from the step `state` holds. Each step passed is stored (with
// release) once what it decided is written.
Run runProbe(uint32_t* state) {
  engine::putLogf("getEcoSupportInfo", __LINE__, "***** getEcoSupportInfo() *****");
  const auto at = [state](uint32_t step) { return engine::loadShared(*state) == step; };
  const auto reach = [state](uint32_t step) {
    engine::storeShared(*state, step, std::memory_order_release);
  };
  const auto stop = [](Step step) { return Run{-1, step == Step::EngineSilent}; };
  if (engine::loadShared(machineInfo().engineSearchPending) != 0) {
    engine::putLogf("get_SdrInfo", __LINE__, "***** get_SdrInfo() *****");
    if (engine::findEngine() != engine::EngineSearch::Found) return {-1, false};
    if (is_NoPilot3Server()) return {set_EnableMessageChannelReceive(), false};
    reach(1);
  }
  if (at(1)) {
    if (check_NodeManagerAccessInfo() != 0) return {-1, false};
    reach(2);
  }
  if (at(2)) {
    if (const Step step = decideMemThr(); step != Step::Passed) return stop(step);
    reach(3);
  }
  if (at(3)) {
    if (getPower_ConsumptionInfo() != 0) return {-1, false};
    reach(4);
  }
  if (at(4)) {
    if (is_SafePowerCapping() == 1) {
      engine::SafeCapValues& safe = engine::safeCapValues();
      uint32_t values[3] = {safe.limit, safe.trigger, safe.timeMs};
      if (const Step step = safeCapValuesStep(values); step != Step::Passed) return stop(step);
      safe = {values[0], values[1], values[2]};
    }
    reach(5);
  }
  if (at(5)) {
    if (const Step step = periodsStep(); step != Step::Passed) return stop(step);
    reach(is_BootTime() == 0 ? 7 : 6);
  }
  if (at(6)) {
    if (get_CpuCore() != 0) return {-1, false};
    reach(7);
  }
  return {check_NodeManagerAccessInfo(), false};
}

engine::ProbeTurns g_turns([] { g_turns.restartInChild(); });

// The probe from `state` in the caller's turn (engine/probe_turns.h). Only the record's own
// state is shared: a run of another neither takes a verdict nor leaves one.
int probeInTurn(uint32_t* state) {
  return g_turns.take(
      [state] {
        const Run run = runProbe(state);
        return engine::ProbeTurns::Run{run.result, run.engineSilent};
      },
      state == &machineInfo().ecoProbeState);
}

}  // namespace

namespace engine {

bool ecoProbePassed(uint32_t step) {
  const MachineInfo& info = machineInfo();
  // The search is closed (acquire) before the step it set is read.
  if (loadShared(info.engineSearchPending, std::memory_order_acquire) != 0) return false;
  const uint32_t reached = loadShared(info.ecoProbeState, std::memory_order_acquire);
  return reached == 0 || reached > step;
}

bool ecoProbedPast(uint32_t step, const char* undone, const char* function) {
  if (ecoProbePassed(step)) return true;
  // The probe goes on from where it stopped; it stops again at the first step the engine or the
  // BMC still leaves open.
  MachineInfo& info = machineInfo();
  probeInTurn(&info.ecoProbeState);
  if (ecoProbePassed(step)) return true;
  putLogf(function, __LINE__,
          "The management engine's capabilities are not known yet (probe at step %u): %s",
          loadShared(info.ecoProbeState), undone);
  return false;
}

int probeWaitersForTesting() { return g_turns.waiting(); }

EngineSearch findEngine() {
  const EngineSearch search = searchEngineRecord();
  MachineInfo& info = machineInfo();
  // A search with no whole answer leaves Node Manager on offer: only the BMC's answer says the
  // engine is absent.
  storeShared(info.unsupported.NodeManager, search == EngineSearch::NotFound ? 1 : 0);
  if (search == EngineSearch::Found && !is_NoPilot3Server()) {
    storeShared(info.ecoProbeState, 1, std::memory_order_release);
  }
  storeShared(info.engineSearchPending, search == EngineSearch::Unanswered ? 1 : 0,
              std::memory_order_release);
  if (search == EngineSearch::Unanswered) {
    ENGINE_LOG("SDR search had no whole answer from the BMC: searched again by the ECO probe");
  }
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
  engine::storeShared(info.unsupported.SafePowerCapping, count >= 18 ? (response[17] & 0x01) : 0);
  return 0;
}

int check_EcoConfigValue(uint32_t* values) {
  return safeCapValuesStep(values) == Step::Passed ? 0 : -1;
}

int get_MaxStatReportPeriod() { return periodsStep() == Step::Passed ? 0 : -1; }

int get_CpuCore() {
  ENGINE_LOG("***** get_CpuCore() *****");
  uint32_t smallest = 0;
  for (uint8_t selector : kCpuCoreSelectors) {
    const protocol::Request request =
        protocol::Request(protocol::OemCommand::GetCpuCores).add({0x00, selector});
    uint8_t response[engine::kIpmiBufferSize] = {};
    uint8_t count = 0;
    const int result = engine::sendCommand(request, response, nullptr, &count);
    // No reply, a cut one or busy (a BMC restarting) says nothing of the cores: the step is done
    // again. A refusal, or a reply without a number, is a selector without cores.
    switch (engine::heard(result, protocol::ReplyReader(response, count), 3)) {
      case engine::Heard::Nothing:
        return -1;
      case engine::Heard::Refused:
        continue;
      case engine::Heard::Answered:
        break;
    }
    if (count < 6) continue;
    uint32_t cores = 0;
    for (int i = 5; i < count && response[i] >= '0' && response[i] <= '9' && cores < 100000; ++i) {
      cores = cores * 10 + static_cast<uint32_t>(response[i] - '0');
    }
    if (cores != 0 && (smallest == 0 || cores < smallest)) smallest = cores;
  }
  machineInfo().maxCores = smallest != 0 ? smallest - 1 : static_cast<uint32_t>(-1);
  return 0;
}

int getEcoSupportInfo(uint32_t* state) { return probeInTurn(state); }

int get_EcoSupportInfo() { return getEcoSupportInfo(&machineInfo().ecoProbeState); }

}  // extern "C"
