/*
 * Plays the clearing of an event log: reserve() hands out an ID, and clear() takes only the newest
 * valid one, both to start the erasure and to poll it.
 */
#include "sim/sel_log.h"

namespace sim {

MaintenanceReply SelLog::reserve() {
  // The counter wraps from 0xFFFF to 0, which is skipped, so the next ID is 1.
  if (++reservation_ == 0) reservation_ = 1;
  reservation_valid_ = true;
  if (cancel_next_ > 0) {
    --cancel_next_;
    reservation_valid_ = false;
  }
  return MaintenanceReply::ok(
      {static_cast<uint8_t>(reservation_ & 0xFF), static_cast<uint8_t>(reservation_ >> 8)});
}

MaintenanceReply SelLog::clear(const std::vector<uint8_t>& data) {
  if (data.size() != 6) return MaintenanceReply::error(cc::kRequestLength);
  const uint16_t id = static_cast<uint16_t>(data[0] | (data[1] << 8));
  if (!reservation_valid_ || id != reservation_) {
    return MaintenanceReply::error(cc::kReservationCancelled);
  }
  if (data[2] != 'C' || data[3] != 'L' || data[4] != 'R') {
    return MaintenanceReply::error(cc::kInvalidData);
  }
  switch (data[5]) {
    case 0xAA:
      entries_ = 0;
      erasing_ = erase_polls_ > 0;
      polls_left_ = erase_polls_;
      break;
    case 0x00:
      // With erase_polls_ at 2, the start and two polls answer 0, and the third poll answers 1.
      if (polls_left_ > 0) {
        --polls_left_;
      } else {
        erasing_ = false;
      }
      break;
    default:
      return MaintenanceReply::error(cc::kInvalidData);
  }
  return MaintenanceReply::ok({static_cast<uint8_t>(erasing_ ? 0 : 1)});
}

}  // namespace sim
