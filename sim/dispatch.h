#pragma once
// One table of command handlers keyed by NetFn and command, as BMC firmware keeps it. The BMC
// and the management engine behind it each have one; every command group adds its handlers
// from a file of its own (handlers.h).
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace sim {

namespace cc {
inline constexpr uint8_t kOk = 0x00;
inline constexpr uint8_t kDataNotAvailable = 0x80;  // Get Message: the receive queue is empty
inline constexpr uint8_t kNak = 0x83;               // nobody acknowledged on the IPMB
inline constexpr uint8_t kNodeBusy = 0xC0;
inline constexpr uint8_t kOutOfSpace = 0xC4;
inline constexpr uint8_t kInvalidCommand = 0xC1;
inline constexpr uint8_t kReservationCancelled = 0xC5;
inline constexpr uint8_t kRequestLength = 0xC7;
inline constexpr uint8_t kOutOfRange = 0xC9;
inline constexpr uint8_t kNotPresent = 0xCB;
inline constexpr uint8_t kInvalidData = 0xCC;
inline constexpr uint8_t kNotMounted = 0xCE;
}  // namespace cc

struct IpmiRequest {
  uint8_t netfn = 0;
  uint8_t lun = 0;
  uint8_t cmd = 0;
  std::vector<uint8_t> data;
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
  void add(uint8_t netfn, uint8_t cmd, CommandHandler handler);
  bool has(uint8_t netfn, uint8_t cmd) const;
  // Unknown commands answer 0xC1.
  IpmiReply dispatch(Bmc& bmc, const IpmiRequest& request) const;

 private:
  std::map<std::pair<uint8_t, uint8_t>, CommandHandler> handlers_;
};

}  // namespace sim
