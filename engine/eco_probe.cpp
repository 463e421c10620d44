// The ECO capability probe: which Node Manager features the management engine offers and the
// values the policy functions need. Each step runs once; a failing step is where the next
// call resumes, whether get_EcoSupportInfo or a function that needs what the step decides.
// Every step decides by what its answers say (engine/reply_length.h): a whole answer from its
// data, a refusal "not offered", and "not now" nothing, so the step stays open.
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
#include "engine/startup_question.h"
#include "protocol/message.h"

using engine::Heard;
using engine::MachineInfo;
using engine::machineInfo;
using engine::NodeManagerAnswer;

namespace {

// Health event data of a management engine that works.
constexpr uint8_t kHealthyStates[] = {0, 1, 7, 11, 16};
constexpr uint8_t kCpuCoreSelectors[] = {0x0A, 0x12, 0x1A, 0x22};
// A core count answer: the selector's two bytes, then the count as text.
constexpr size_t kCpuCoreHeader = 5;
constexpr uint32_t kSafeCapLimit = 50;
constexpr uint32_t kSafeCapTriggerMin = 10;
constexpr uint32_t kSafeCapTimeMinMs = 2000;

NodeManagerAnswer capabilities(uint8_t type) {
  const uint8_t body[2] = {0x00, type};
  return engine::nodeManagerRequest(protocol::OemGroupCommand::GetCapabilities, body, sizeof body);
}

// What an answer of the engine (a Get Message answer, whole at `bytes` bytes) says: a whole
// answer with code 0, a refusal, or nothing (a "not now" code, a cut answer).
Heard engineSaid(const protocol::ReplyReader& answer, size_t bytes, const char* function,
                 int line) {
  const std::optional<uint8_t> code = answer.byte(engine::kBridgedCode);
  const bool holdsAll = code == 0 && engine::replyHolds(answer, bytes, function, line);
  const engine::AnswerKind kind = engine::kindOf(code, true, holdsAll);
  const Heard said = engine::decidesOf(kind, answer);
  if (said == Heard::Nothing) engine::noteNotNowHeard({engine::Speaker::Engine, kind, code});
  return said;
}

// The same for a Node Manager answer with its first `bytes` data bytes; nothing without one.
Heard heard(const NodeManagerAnswer& a, size_t bytes, const char* function = __builtin_FUNCTION(),
            int line = __builtin_LINE()) {
  if (!a.answered()) return Heard::Nothing;
  return engineSaid(a.reader(), engine::kBridgedData + bytes, function, line);
}

// How a step of the probe ended. A step that did not pass stays where the next run resumes.
enum class Step {
  Passed,
  Stopped,       // by the word of the BMC or the engine: an engine that is not healthy, a value
                 // refused that the probe cannot go on without
  EngineSilent,  // the engine answered nothing: the verdict callers waiting on the run share
  EngineNotNow,  // the engine said "not now", or its answer came cut
  BmcNotNow,     // the BMC gave no word: silent, busy, a cut reply, or it failed a step of an
                 // exchange with the engine
};

// A step after a bridged request that brought no answer of the engine.
Step unansweredStep(engine::Bridged end) {
  if (engine::engineSilent(end)) return Step::EngineSilent;
  return end == engine::Bridged::BmcFailed ? Step::BmcNotNow : Step::Stopped;
}

// A step after a Node Manager request whose answer decided nothing: one that came (a "not now"
// code, a cut answer), or none.
Step notHeardStep(const NodeManagerAnswer& a) {
  return a.answered() ? Step::EngineNotNow : unansweredStep(a.outcome);
}

// Whether a request got no word of the BMC at all since engine::bmcSilences() read `silences`: a
// step whose answers came whole although the BMC fell silent after one goes no further, as the
// next request would only meet the silence again, at the cost of its attempts.
bool bmcFellSilentSince(uint64_t silences) { return engine::bmcSilences() != silences; }

// A step after a request to the BMC itself that its answer did not let pass.
Step bmcStep(Heard heard) { return heard == Heard::Nothing ? Step::BmcNotNow : Step::Stopped; }

// What became of a bridged request that brought no answer of the engine.
const char* unanswered(engine::Bridged end) {
  switch (end) {
    case engine::Bridged::Refused:
      return "The BMC refused to pass the request to the management engine";
    case engine::Bridged::BmcFailed:
      return "The BMC gave no whole answer to a step of the exchange with the management engine";
    case engine::Bridged::BmcRefused:
      return "The BMC refused a step of the exchange with the management engine";
    case engine::Bridged::EngineSilent:
      return "No answer from the management engine to the request this one waited for";
    case engine::Bridged::NotRecorded:
      return "The request to the management engine was not sent: its record of sequence numbers "
             "cannot be kept";
    case engine::Bridged::RecordLost:
      return "The request to the management engine was not sent: its record of sequence numbers "
             "was lost, and answers to requests sent before may still come";
    case engine::Bridged::NotSent:
      return "The request to the management engine was not sent";
    default:
      return "No answer from the management engine";
  }
}

// check_NodeManagerAccessInfo.
Step healthStep() {
  engine::putLogf("check_NodeManagerAccessInfo", __LINE__,
                  "***** check_NodeManagerAccessInfo() *****");
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t count = 0;
  const int result = engine::sendCommand(protocol::Request(protocol::OemCommand::GetEngineHealth),
                                         response, nullptr, &count);
  const Heard said = engine::heard(result, protocol::ReplyReader(response, count), 4,
                                   "check_NodeManagerAccessInfo");
  if (said != Heard::Answered) return bmcStep(said);
  const uint8_t health = response[3];
  engine::putLogf("check_NodeManagerAccessInfo", __LINE__, "ME FW Health EventData:[%02x]", health);
  for (uint8_t state : kHealthyStates) {
    if (health == state) return Step::Passed;
  }
  return Step::Stopped;
}

// check_MemThrInfo: only the engine's own word decides.
Step memThrStep() {
  engine::putLogf("check_MemThrInfo", __LINE__, "***** check_MemThrInfo() *****");
  protocol::Request request(protocol::AppCommand::GetDeviceId);
  uint8_t reply[engine::kIpmiBufferSize] = {};
  BmcCommandDesc desc{request.data(), reply, static_cast<uint8_t>(request.size()), 0};
  const engine::Bridged end = engine::bridge(&desc);
  if (!engine::engineAnswered(end)) {
    engine::putLogf("check_MemThrInfo", __LINE__, "%s: memory throttling asked again later",
                    unanswered(end));
    return unansweredStep(end);
  }
  // Byte 11 of the engine's Get Device ID data.
  const protocol::ReplyReader answer(reply, desc.responseLength);
  const Heard said = engineSaid(answer, 20, "check_MemThrInfo", __LINE__);
  if (said == Heard::Nothing) {
    engine::putLogf("check_MemThrInfo", __LINE__, "%s: memory throttling asked again later",
                    engine::lastNotNowText().c_str());
    return Step::EngineNotNow;
  }
  MachineInfo& info = machineInfo();
  if (said == Heard::Refused) {
    engine::storeShared(info.unsupported.MemThr, 1);
    return Step::Passed;
  }
  engine::putLogf("check_MemThrInfo", __LINE__, "NM Get Device ID Byte11:[%02x]", reply[19]);
  const bool supported = reply[19] != 1;
  engine::storeShared(info.unsupported.MemThr, supported ? 0 : 1);
  engine::putLogf("check_MemThrInfo", __LINE__,
                  supported ? "***** Memory Throttling Support *****"
                            : "***** Memory Throttling Not Support *****");
  return Step::Passed;
}

// getPower_ConsumptionInfo.
Step powerConsumptionStep() {
  engine::putLogf("getPower_ConsumptionInfo", __LINE__, "***** getPower_ConsumptionInfo() *****");
  const protocol::Request request =
      protocol::Request(protocol::OemCommand::ReadBiosBlock).add(protocol::kPowerConsumptionBlock);
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t count = 0;
  const int result = engine::sendCommand(request, response, nullptr, &count);
  const Heard said =
      engine::heard(result, protocol::ReplyReader(response, count), 17, "getPower_ConsumptionInfo");
  if (said != Heard::Answered) return bmcStep(said);
  MachineInfo& info = machineInfo();
  std::snprintf(info.maxDuringPower, sizeof info.maxDuringPower, "%d",
                response[9] | response[10] << 8);
  std::snprintf(info.minInStandbyPower, sizeof info.minInStandbyPower, "%d",
                response[15] | response[16] << 8);
  // An older BMC leaves out the byte that says safe power capping is not offered.
  engine::storeShared(info.unsupported.SafePowerCapping, count >= 18 ? (response[17] & 0x01) : 0);
  return Step::Passed;
}

// The engine refused the capabilities of safe power capping: it does not offer it.
void safeCapNotOffered(const char* function) {
  engine::storeShared(machineInfo().unsupported.SafePowerCapping, 1);
  engine::putLogf(function, __LINE__, "***** Safe Power Capping Not Support *****");
}

// check_EcoConfigValue.
Step safeCapValuesStep(uint32_t* values) {
  engine::putLogf("check_EcoConfigValue", __LINE__, "***** check_EcoConfigValue() *****");
  const NodeManagerAnswer a = capabilities(engine::kSafeCapPolicyType);
  const Heard said = heard(a, 9, "check_EcoConfigValue");
  if (said != Heard::Answered) {
    engine::putLogf("check_EcoConfigValue", __LINE__,
                    "check_EcoConfigValue(Get Node Manager Capabilities) error.");
    if (said == Heard::Refused) {
      safeCapNotOffered("check_EcoConfigValue");
      return Step::Passed;
    }
    return notHeardStep(a);
  }
  if (values != nullptr) {
    values[0] = kSafeCapLimit;
    values[1] = std::max<uint32_t>(a.u16(3), kSafeCapTriggerMin);
    values[2] = std::max<uint32_t>(a.u32(5), kSafeCapTimeMinMs);
  }
  return Step::Passed;
}

// get_MaxStatReportPeriod. A type the engine refuses is a policy type it does not offer: boot
// time and safe power capping are then not supported, and the power policies have no period;
// nothing said leaves the step open.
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
    const uint64_t asked = engine::bmcSilences();
    const NodeManagerAnswer a = capabilities(p.type);
    if (bmcFellSilentSince(asked)) return Step::BmcNotNow;
    const Heard said = heard(a, 17, "get_MaxStatReportPeriod");
    if (said == Heard::Nothing) return notHeardStep(a);
    const bool offered = said == Heard::Answered;
    if (offered) std::snprintf(p.text, sizeof info.powerStatsPeriod, "%d", a.u16(15));
    if (p.type == engine::kBootTimePolicyType) {
      engine::storeShared(info.unsupported.BootTime, offered ? 0 : 1);
      if (!offered)
        engine::putLogf("get_MaxStatReportPeriod", __LINE__,
                        "***** Boot time Config Not Support *****");
    } else if (p.type == engine::kSafeCapPolicyType) {
      if (!offered) safeCapNotOffered("get_MaxStatReportPeriod");
    } else if (!offered) {
      engine::putLogf("get_MaxStatReportPeriod", __LINE__,
                      "The management engine refused the power policies' capabilities");
    }
  }
  return Step::Passed;
}

// Whether the core count of a selector came cut alike at the last kStartupAsks askings of the
// step, counting this one: the start's and those of the reads that go on with the probe, so an
// engine slow enough to end the start's askings early never keeps the step open for good. Any
// other answer, or none, starts the count again.
bool coreCountCutAlike(MachineInfo::CutCount& cuts, const protocol::ReplyReader& reply,
                       Heard said) {
  const bool cut = said != Heard::Answered && reply.completionCode() == 0;
  if (!cut) {
    cuts = {};
    return false;
  }
  const auto length = static_cast<uint32_t>(reply.size());
  cuts.askings = cuts.length == length ? cuts.askings + 1 : 1;
  cuts.length = length;
  return said == Heard::Refused || cuts.askings >= engine::kStartupAsks;
}

// get_CpuCore: the smallest core count the BMC reports. A selector it refuses, or answers without
// a number, has no cores; an answer cut before its number says nothing. One the BMC cut alike at
// every asking it cannot give: the smallest count is then not known, and no core is offered to
// disable rather than more than a socket may have.
Step cpuCoreStep() {
  engine::putLogf("get_CpuCore", __LINE__, "***** get_CpuCore() *****");
  uint32_t smallest = 0;
  std::optional<uint8_t> notGiven;
  for (size_t i = 0; i < std::size(kCpuCoreSelectors); ++i) {
    const uint8_t selector = kCpuCoreSelectors[i];
    const protocol::Request request =
        protocol::Request(protocol::OemCommand::GetCpuCores).add({0x00, selector});
    uint8_t response[engine::kIpmiBufferSize] = {};
    uint8_t count = 0;
    const int result = engine::sendCommand(request, response, nullptr, &count);
    const protocol::ReplyReader reply(response, count);
    const Heard said = engine::heard(result, reply, kCpuCoreHeader, "get_CpuCore");
    if (coreCountCutAlike(machineInfo().coreCuts[i], reply, said)) {
      notGiven = selector;
      continue;
    }
    if (said == Heard::Nothing) return Step::BmcNotNow;
    if (said == Heard::Refused) continue;
    uint32_t cores = 0;
    for (int k = kCpuCoreHeader;
         k < count && response[k] >= '0' && response[k] <= '9' && cores < 100000; ++k) {
      cores = cores * 10 + static_cast<uint32_t>(response[k] - '0');
    }
    if (cores != 0 && (smallest == 0 || cores < smallest)) smallest = cores;
  }
  if (notGiven) {
    engine::putLogf("get_CpuCore", __LINE__,
                    "The BMC never gave the core count of selector %02X whole: no cores are "
                    "offered to disable",
                    static_cast<unsigned>(*notGiven));
    machineInfo().maxCores = 0;
    return Step::Passed;
  }
  machineInfo().maxCores = smallest != 0 ? smallest - 1 : kMaxCoresNone;
  return Step::Passed;
}

using Run = engine::ProbeTurns::Run;

// A run that stopped at a step (or, with Passed, came through them all).
Run ranTo(int result, Step step) {
  return {result, step == Step::EngineSilent,
          step == Step::BmcNotNow || step == Step::EngineNotNow};
}

// getEcoSupportInfo's steps, from the step `state` holds. Each step passed is stored (with
// release) once what it decided is written.
Run runProbe(uint32_t* state) {
  engine::putLogf("getEcoSupportInfo", __LINE__, "***** getEcoSupportInfo() *****");
  const auto at = [state](uint32_t step) { return engine::loadShared(*state) == step; };
  const auto stop = [](Step step) { return ranTo(-1, step); };
  // A step that passed although the BMC fell silent during it is the last of the run.
  uint64_t stepBegan = engine::bmcSilences();
  const auto reach = [state, &stepBegan](uint32_t step) {
    engine::storeShared(*state, step, std::memory_order_release);
    const bool bmcFellSilent = bmcFellSilentSince(stepBegan);
    stepBegan = engine::bmcSilences();
    return !bmcFellSilent;
  };
  if (at(1)) {
    if (const Step step = healthStep(); step != Step::Passed) return stop(step);
    if (!reach(2)) return stop(Step::BmcNotNow);
  }
  if (at(2)) {
    if (const Step step = memThrStep(); step != Step::Passed) return stop(step);
    if (!reach(3)) return stop(Step::BmcNotNow);
  }
  if (at(3)) {
    if (const Step step = powerConsumptionStep(); step != Step::Passed) return stop(step);
    if (!reach(4)) return stop(Step::BmcNotNow);
  }
  if (at(4)) {
    if (is_SafePowerCapping() == 1) {
      engine::SafeCapValues& safe = engine::safeCapValues();
      uint32_t values[3] = {safe.limit, safe.trigger, safe.timeMs};
      if (const Step step = safeCapValuesStep(values); step != Step::Passed) return stop(step);
      safe = {values[0], values[1], values[2]};
    }
    if (!reach(5)) return stop(Step::BmcNotNow);
  }
  if (at(5)) {
    if (const Step step = periodsStep(); step != Step::Passed) return stop(step);
    if (!reach(is_BootTime() == 0 ? 7 : 6)) return stop(Step::BmcNotNow);
  }
  if (at(6)) {
    if (const Step step = cpuCoreStep(); step != Step::Passed) return stop(step);
    if (!reach(7)) return stop(Step::BmcNotNow);
  }
  const Step health = healthStep();
  return ranTo(health == Step::Passed ? 0 : -1, health);
}

engine::ProbeTurns g_turns([] { g_turns.restartInChild(); });

// The probe from `state` in the caller's turn (engine/probe_turns.h). Only the record's own
// state is shared: a run of another neither takes a verdict nor leaves one.
Run probeInTurn(uint32_t* state) {
  return g_turns.take([state] { return runProbe(state); }, state == &machineInfo().ecoProbeState);
}

}  // namespace

namespace engine {

bool ecoProbePassed(uint32_t step) {
  const uint32_t reached = loadShared(machineInfo().ecoProbeState, std::memory_order_acquire);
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

Heard ecoProbeAsking(const char*) {
  return probeInTurn(&machineInfo().ecoProbeState).notNow ? Heard::Nothing : Heard::Answered;
}

EngineSearch findEngine() {
  const EngineSearch search = searchEngineRecord();
  if (search == EngineSearch::Unanswered) return search;
  MachineInfo& info = machineInfo();
  storeShared(info.unsupported.NodeManager, search == EngineSearch::NotFound ? 1 : 0);
  if (search == EngineSearch::Found && !is_NoPilot3Server()) {
    storeShared(info.ecoProbeState, 1, std::memory_order_release);
  }
  return search;
}

}  // namespace engine

extern "C" {

int check_NodeManagerAccessInfo() { return healthStep() == Step::Passed ? 0 : -1; }

void check_MemThrInfo() { memThrStep(); }

int getPower_ConsumptionInfo() { return powerConsumptionStep() == Step::Passed ? 0 : -1; }

int check_EcoConfigValue(uint32_t* values) {
  return safeCapValuesStep(values) == Step::Passed ? 0 : -1;
}

int get_MaxStatReportPeriod() { return periodsStep() == Step::Passed ? 0 : -1; }

int get_CpuCore() { return cpuCoreStep() == Step::Passed ? 0 : -1; }

int getEcoSupportInfo(uint32_t* state) { return probeInTurn(state).result; }

int get_EcoSupportInfo() { return getEcoSupportInfo(&machineInfo().ecoProbeState); }

}  // extern "C"
