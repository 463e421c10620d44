#pragma once
// What the two ECO pages show, as one text, so a shifted block or policy shows in a diff.
#include <string>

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

// Both pages; *result the first failure.
inline std::string ecoReadings(int* result) {
  int status = -1, power = -1;
  const std::string read = statusReading(&status) + " " + policyReading(&power);
  *result = status != 0 ? status : power;
  return read;
}

}  // namespace engine_testing
