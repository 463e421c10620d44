/*
 * Finds the handler registered for a request's NetFn and command, whatever its LUN, runs it on the
 * given BMC and returns its reply unchanged.
 */
#include "sim/dispatch.h"

#include <utility>

namespace sim {

void DispatchTable::add(protocol::Command command, CommandHandler handler) {
  handlers_[command] = std::move(handler);
}

bool DispatchTable::has(protocol::Command command) const { return handlers_.count(command) != 0; }

IpmiReply DispatchTable::dispatch(Bmc& bmc, const IpmiRequest& request) const {
  auto it = handlers_.find(request.command());
  if (it == handlers_.end()) return IpmiReply::error(cc::kInvalidCommand);
  return it->second(bmc, request);
}

}  // namespace sim
