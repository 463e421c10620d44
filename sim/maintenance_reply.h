#pragma once
// The answer of one of the BMC's maintenance commands, before the driver frames it: a
// completion code and the data after it.
#include <cstdint>
#include <vector>

#include "protocol/ipmi.h"

namespace sim {

namespace cc = ::protocol::cc;

struct MaintenanceReply {
  uint8_t cc = cc::kOk;
  std::vector<uint8_t> data;

  static MaintenanceReply ok(std::vector<uint8_t> data = {}) { return {cc::kOk, std::move(data)}; }
  static MaintenanceReply error(uint8_t code) { return {code, {}}; }
};

}  // namespace sim
