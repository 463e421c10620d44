#pragma once
// What a start of the engine decided, as the program reads it: the class, every capability, the
// versions and the delay, one line each, so that a difference names itself.
#include <string>
#include <utility>
#include <vector>

#include "engine/machine_info.h"

namespace engine_testing {

inline std::vector<std::string> startDecisions() {
  const std::pair<const char*, int (*)()> reads[] = {
      {"Blade", is_Blade},
      {"Highend", is_HighendServer},
      {"NoPilot3", is_NoPilot3Server},
      {"HighDensity", is_HighDensityServer},
      {"SharedLan", is_SharedLan},
      {"Sntp", is_Sntp},
      {"Battery", is_Battery},
      {"RandomSupport", is_RandomSupport},
      {"StandbyPwSv", is_StandbyPwSv},
      {"AdvancedFanCtrl", is_AdvancedFanCtrl},
      {"PowerCtrl", is_PowerCtrl},
      {"NodeManager", is_NodeManager},
      {"BootTime", is_BootTime},
      {"SafePowerCapping", is_SafePowerCapping},
      {"MemThr", is_MemThr},
      {"HighendSystemSize", is_HighendSystemSize},
      {"PartitionNumber", is_PartitionNumber},
      {"DelayTime", getDelayTime},
      {"EcoProbeState", [] { return int(engine::machineInfo().ecoProbeState); }},
      {"MaxCores", [] { return int(engine::machineInfo().maxCores); }},
  };
  std::vector<std::string> lines;
  for (const auto& [name, read] : reads)
    lines.push_back(std::string(name) + "=" + std::to_string(read()));
  char sdr[256] = {};
  char bios[16] = {};
  char firmware[6] = {};
  char aux[6] = {};
  str_SdrVersion(sdr);
  str_BiosVersion(bios);
  str_FwVersion(firmware, aux);
  lines.push_back(std::string("SdrVersion=") + sdr);
  lines.push_back(std::string("BiosVersion=") + bios);
  lines.push_back(std::string("Firmware=") + firmware);
  return lines;
}

}  // namespace engine_testing
