#pragma once
// The engine's process-wide state as a new process finds it. Every fixture starts from it, so
// the cases of a binary pass in any order in one process.
#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/machine_info.h"

namespace engine_testing {

inline void freshEngine() {
  engine::resetLogForTesting();
  engine::resetMachineInfoForTesting();
  engine::resetRequestLayerForTesting();
}

}  // namespace engine_testing
