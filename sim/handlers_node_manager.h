#pragma once
// The BMC's BIOS block read serves both the BIOS support block (handlers_oem.cpp) and the power
// consumption block of the management engine (here).
#include <iterator>
#include <vector>

#include "sim/dispatch.h"

namespace sim {

inline const std::vector<uint8_t> kPowerConsumptionBlock(
    std::begin(protocol::kPowerConsumptionBlock), std::end(protocol::kPowerConsumptionBlock));

IpmiReply power_consumption_block(Bmc& bmc);

}  // namespace sim
