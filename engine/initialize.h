#pragma once
// The engine's initialisation: identifies the machine with Get Device ID, rejects machines that
// are not targets and runs the capability probes its class allows, filling MachineInfo.
#include <cstdint>

#include "platform/export.h"

namespace engine {

// Indexes of the skip flags (MachineInfo::skip) and the probes they guard.
enum Probe : int {
  kProbeSharedLan = 0,
  kProbeSntp = 1,
  kProbePowerRestoreDelay = 2,
  kProbeBiosSupport = 3,
  kProbeNodeManager = 4,
  kProbeSdrVersion = 5,
  kProbeBattery = 6,
  kProbeBiosVersion = 7,
  kProbeSystemSize = 8,
  kProbePartition = 9,
};

}  // namespace engine

extern "C" {

// 0, -1 (no answer, an invalid answer, a failed required probe or a question the BMC left
// unanswered) or -2 (not a target). After -1 the record is as a start with no BMC leaves it.
HALWICK_EXPORT int initializeBmcConfig();
// Fills the skip flags from the machine class.
HALWICK_EXPORT int check_GetInformation();

// The probes of the BMC: each asks its question until the BMC gives its word
// (engine/startup_question.h) and returns 0 when it answered, -1 when it refused or never
// answered. get_BiosVersion reads the system-information library instead.
HALWICK_EXPORT int getPowerRestDelay();
HALWICK_EXPORT int getSdrVersion();
HALWICK_EXPORT int get_BiosVersion();
HALWICK_EXPORT int getShLan_Support();
HALWICK_EXPORT int getSntp_Support();
HALWICK_EXPORT int getBiosSupportInfo();
HALWICK_EXPORT int get_HighendSystemSize();
HALWICK_EXPORT int get_PartitionNumber();

}  // extern "C"
