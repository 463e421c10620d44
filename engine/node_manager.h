#pragma once
// Power capping and power statistics served by the management engine's Node Manager: the
// resumable ECO capability probe, the statistics of the ECO information page, the four power
// policies of the ECO configuration page and the clearing of the engine's settings.
#include <cstddef>
#include <cstdint>

#include "platform/export.h"
#include "settings/settings_records.h"

namespace engine {

// The safe power capping policy (policy 4): kept beside MachineInfo and not cleared by the
// initialisation.
struct SafeCapValues {
  uint32_t limit;    // always 50
  uint32_t trigger;  // at least 10
  uint32_t timeMs;   // at least 2000
};
SafeCapValues& safeCapValues();

// Policy types of Get Capabilities.
inline constexpr uint8_t kPowerPolicyType = 0x10;
inline constexpr uint8_t kSafeCapPolicyType = 0x12;
inline constexpr uint8_t kBootTimePolicyType = 0x14;

// set_NodeManagerPowerInfo failed and left a policy that was on disabled: a power cap is off.
inline constexpr int kCapLeftOff = -3;

// Statistics modes.
inline constexpr uint8_t kStatsPower = 0x01;
inline constexpr uint8_t kStatsCpu = 0x1D;
inline constexpr uint8_t kStatsMemory = 0x1E;

struct NodeManagerAnswer;
// The answer holds its first `bytes` Node Manager data bytes; a shorter one is logged under the
// calling function.
bool answerHolds(const NodeManagerAnswer& a, int bytes, const char* function = __builtin_FUNCTION(),
                 int line = __builtin_LINE());

// The value of a text's leading decimal digits (0 when it starts otherwise).
uint32_t leadingNumber(const char* text, size_t width);

enum class EngineSearch;  // engine/me_bridge.h
// The SDR search for the management engine and what its outcome says of Node Manager: found, it
// is there and the ECO probe starts at its first step; not found, it is not; unanswered, nothing
// is decided.
EngineSearch findEngine();

enum class Heard;  // engine/reply_length.h
// One asking of the ECO probe at start-up (engine/startup_question.h): Nothing when a run stopped
// on a "not now" of the BMC or the engine, so it is asked again after a pause. An engine that
// answered nothing at all is not asked again: its exchange takes seconds, and what it leaves
// open the ECO pages finish (ecoProbedPast).
Heard ecoProbeAsking(const char* question);

// Steps of the ECO probe (MachineInfo::ecoProbeState), where each decides what it asks for.
inline constexpr uint32_t kProbeMemThrStep = 2;
inline constexpr uint32_t kProbePowerConsumptionStep = 3;
inline constexpr uint32_t kProbeLastStep = 6;
// Whether the probe has gone past `step`, so what the step decides is known; on a machine whose
// probe never starts, nothing is waited for. A probe that has not resumes from where it stopped,
// so a caller never needs get_EcoSupportInfo first; with the engine still silent that costs one
// exchange. When the step stays open a function that needs it fails rather than read the
// defaults, and says why under its own name, with what it leaves undone.
bool ecoProbedPast(uint32_t step, const char* undone = "not read",
                   const char* function = __builtin_FUNCTION());
// The same without a request: whether the probe has already gone past `step`.
bool ecoProbePassed(uint32_t step);
// Tests: how many callers wait for a run of the probe to end.
int probeWaitersForTesting();

}  // namespace engine

extern "C" {

// The ECO probe from the step that state points to; a failing step leaves state there. Runs of
// the probe, here and in ecoProbedPast, take turns.
HALWICK_EXPORT int getEcoSupportInfo(uint32_t* state);
HALWICK_EXPORT int get_EcoSupportInfo();

// Probe steps. Only the engine's own answer decides a capability: a request that got no answer,
// or was not sent, leaves the step to be done again.
HALWICK_EXPORT int check_NodeManagerAccessInfo();
HALWICK_EXPORT void check_MemThrInfo();
HALWICK_EXPORT int getPower_ConsumptionInfo();
// values: limit, trigger and correction time of the safe power capping policy.
HALWICK_EXPORT int check_EcoConfigValue(uint32_t* values);
HALWICK_EXPORT int get_MaxStatReportPeriod();
HALWICK_EXPORT int get_CpuCore();

HALWICK_EXPORT int get_NodeManagerStatus(EcoStatusRec* rec);
// kind 0 power, 1 CPU, 2 memory.
HALWICK_EXPORT int reset_NodeManagerStat(int kind);

HALWICK_EXPORT int get_NodeManagerPowerInfo(NodeManagerPowerRec* rec);
// A policy disabled for its write is enabled again when the write fails; -1 then, or
// engine::kCapLeftOff when it could not be.
HALWICK_EXPORT int set_NodeManagerPowerInfo(const NodeManagerPowerRec* rec);
HALWICK_EXPORT int get_EcoSettingRange(NodeManagerPowerRec* rec);
// mode 0 disables policy + 1 (policy 0 to 3), 1 enables globally, 2 enables the domain.
HALWICK_EXPORT int set_NodeManagerPolicy(int policy, int mode);

HALWICK_EXPORT int clear_NodeManager();
HALWICK_EXPORT int clear_NodeManagerNoPilotDevice();

HALWICK_EXPORT int getMaxDuring();
HALWICK_EXPORT int getMinInstandby();

}  // extern "C"
