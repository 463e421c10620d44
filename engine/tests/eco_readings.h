#pragma once
// What the two ECO pages show, as one text, so a shifted block or policy shows in a diff.
#include <cstdint>
#include <string>

#include "engine/me_bridge.h"
#include "engine/node_manager.h"

namespace engine_testing {

// The statistics blocks as get_NodeManagerStatus reads them; *result its result.
inline std::string statusReading(int* result) {
  EcoStatusRec s{};
  *result = get_NodeManagerStatus(&s);
  return std::string("power ") + s.powerCurrent + "/" + s.powerMaximum + "/" + s.powerMinimum +
         "/" + s.powerAverage + " cpu " + s.cpuCurrent + "/" + s.cpuMaximum + "/" + s.cpuMinimum +
         "/" + s.cpuAverage + " mem " + s.memCurrent + "/" + s.memMaximum + "/" + s.memMinimum +
         "/" + s.memAverage;
}

// The policies and ranges as get_NodeManagerPowerInfo reads them; *result its result.
inline std::string policyReading(int* result) {
  NodeManagerPowerRec p{};
  *result = get_NodeManagerPowerInfo(&p);
  return std::string("policy1 ") + p.paPower + "/" + p.paTime + " off " + std::to_string(p.paOff) +
         std::to_string(p.pnOff) + std::to_string(p.coresOff) + std::to_string(p.safeCapOff) +
         " missing " + std::to_string(p.paMissing) + std::to_string(p.pnMissing) +
         std::to_string(p.coresMissing) + std::to_string(p.safeCapMissing) + " range " +
         p.powerMin + "-" + p.powerMax;
}

// What the standard machine's engine holds: its statistics by block, and both pages.
inline const std::string kPowerFigures = "230/310/180/240";
inline const std::string kCpuFigures = "10/40/0/12";
inline const std::string kMemoryFigures = "5/20/0/6";
inline const std::string kStatusFigures =
    "power " + kPowerFigures + " cpu " + kCpuFigures + " mem " + kMemoryFigures;
inline const std::string kPolicyFigures = "policy1 400/6 off 0111 missing 0110 range 110-450";
inline const std::string kStandardReadings = kStatusFigures + " " + kPolicyFigures;

// One block's statistics (kStatsPower, kStatsCpu, kStatsMemory) in one bridged request, as
// get_NodeManagerStatus reads it: "current/maximum/minimum/average", or "failed".
inline std::string blockReading(uint8_t mode) {
  const uint8_t body[3] = {mode, 0x00, 0x00};
  const engine::NodeManagerAnswer a =
      engine::nodeManagerRequest(protocol::OemGroupCommand::GetStatistics, body, sizeof body);
  if (a.result != 0 || a.code() != 0) return "failed";
  return std::to_string(a.u16(0)) + "/" + std::to_string(a.u16(4)) + "/" +
         std::to_string(a.u16(2)) + "/" + std::to_string(a.u16(6));
}

inline const std::string& blockFigures(uint8_t mode) {
  return mode == engine::kStatsPower ? kPowerFigures
         : mode == engine::kStatsCpu ? kCpuFigures
                                     : kMemoryFigures;
}

// Both pages; *result the first failure.
inline std::string ecoReadings(int* result) {
  int status = -1, power = -1;
  const std::string read = statusReading(&status) + " " + policyReading(&power);
  *result = status != 0 ? status : power;
  return read;
}

}  // namespace engine_testing
