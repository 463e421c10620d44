#pragma once
// The system event log as far as clearing it goes: reservations (a newer one cancels the older),
// Clear SEL with its "CLR" signature, and an erasure that takes a number of status polls.
#include <cstdint>
#include <vector>

#include "sim/maintenance_reply.h"

namespace sim {

class SelLog {
 public:
  // entries: records held; erase_polls: status polls that still answer "in progress".
  SelLog(int entries, int erase_polls) : entries_(entries), erase_polls_(erase_polls) {}

  MaintenanceReply reserve();
  // Data: reservation ID (2 bytes, low first), 'C', 'L', 'R', operation (0xAA initiate,
  // 0x00 status). Answers the erasure status: 0 in progress, 1 completed.
  MaintenanceReply clear(const std::vector<uint8_t>& data);

  // Knob: the next n reservations are cancelled as soon as they are granted (another
  // requester reserved after them), so a Clear SEL with them answers 0xC5.
  void cancel_reservations(int n) { cancel_next_ = n; }

  int entries() const { return entries_; }
  bool erasing() const { return erasing_; }

 private:
  int entries_;
  int erase_polls_;
  int polls_left_ = 0;
  bool erasing_ = false;
  uint16_t reservation_ = 0;
  bool reservation_valid_ = false;
  int cancel_next_ = 0;
};

}  // namespace sim
