#pragma once
// One table of command handlers keyed by NetFn and command, as BMC firmware keeps it. The BMC
// and the management engine behind it each have one; every command group adds its handlers
// from a file of its own (handlers.h).
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "protocol/ipmi.h"

namespace sim {

namespace cc = ::protocol::cc;

struct IpmiRequest {
  uint8_t netfn = 0;
  uint8_t lun = 0;
  uint8_t cmd = 0;
  std::vector<uint8_t> data;

  protocol::Command command() const { return {static_cast<protocol::NetFn>(netfn), cmd}; }
};

struct IpmiReply {
  uint8_t cc = cc::kOk;
  std::vector<uint8_t> data;

  static IpmiReply ok(std::vector<uint8_t> data = {}) { return {cc::kOk, std::move(data)}; }
  static IpmiReply error(uint8_t code) { return {code, {}}; }
};

class Bmc;
using CommandHandler = std::function<IpmiReply(Bmc&, const IpmiRequest&)>;

class DispatchTable {
 public:
  // A later registration of the same NetFn and command replaces the earlier one.
  void add(protocol::Command command, CommandHandler handler);
  bool has(protocol::Command command) const;
  // Unknown commands answer 0xC1.
  IpmiReply dispatch(Bmc& bmc, const IpmiRequest& request) const;

 private:
  std::map<protocol::Command, CommandHandler> handlers_;
};

}  // namespace sim
