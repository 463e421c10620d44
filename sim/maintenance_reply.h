#pragma once
// The answer of one of the BMC's maintenance commands, before the driver frames it: a
// completion code and the data after it.
#include <cstdint>
#include <vector>

namespace sim {

struct MaintenanceReply {
  uint8_t cc = 0;
  std::vector<uint8_t> data;

  static MaintenanceReply ok(std::vector<uint8_t> data = {}) { return {0, std::move(data)}; }
  static MaintenanceReply error(uint8_t code) { return {code, {}}; }
};

namespace mcc {
inline constexpr uint8_t kFruBusy = 0x81;
inline constexpr uint8_t kReservationCancelled = 0xC5;
inline constexpr uint8_t kRequestLength = 0xC7;
inline constexpr uint8_t kOutOfRange = 0xC9;
inline constexpr uint8_t kCannotReturnCount = 0xCA;
inline constexpr uint8_t kNotPresent = 0xCB;
inline constexpr uint8_t kInvalidData = 0xCC;
}  // namespace mcc

}  // namespace sim
