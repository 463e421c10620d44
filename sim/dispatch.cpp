#include "sim/dispatch.h"

namespace sim {

void DispatchTable::add(uint8_t netfn, uint8_t cmd, CommandHandler handler) {
  handlers_[{netfn, cmd}] = std::move(handler);
}

bool DispatchTable::has(uint8_t netfn, uint8_t cmd) const {
  return handlers_.count({netfn, cmd}) != 0;
}

IpmiReply DispatchTable::dispatch(Bmc& bmc, const IpmiRequest& request) const {
  auto it = handlers_.find({request.netfn, request.cmd});
  if (it == handlers_.end()) return IpmiReply::error(cc::kInvalidCommand);
  return it->second(bmc, request);
}

}  // namespace sim
