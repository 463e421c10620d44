#pragma once
// The BMC's block read of NetFn 0x3E command 0x2E serves both the BIOS support block
// (handlers_oem.cpp) and the power consumption block of the management engine (here).
#include <vector>

#include "sim/dispatch.h"

namespace sim {

inline const std::vector<uint8_t> kPowerConsumptionBlock = {0x0D, 0x01, 0x00, 0x0D};

IpmiReply power_consumption_block(Bmc& bmc);

}  // namespace sim
