#include "sim/journal.h"

#include <algorithm>

namespace sim {

namespace {

void mask_from(std::vector<uint8_t>& bytes, size_t from, size_t to = SIZE_MAX) {
  for (size_t i = from; i < bytes.size() && i < to; ++i) bytes[i] = kMaskByte;
}

}  // namespace

void mask_secrets(JournalEntry& e) {
  if (e.device != "IPMIDEV" || e.request.size() < 2) return;
  const uint8_t netfn = e.request[0] >> 2;
  const uint8_t cmd = e.request[1];
  const uint8_t phase = e.request.size() > 2 ? e.request[2] : 0xFF;
  if (netfn == 0x06 && cmd == 0x47) {
    mask_from(e.request, 4);  // Set User Password: user ID, operation, password
  } else if (netfn == 0x3E && cmd == 0x34 && phase == 1) {
    mask_from(e.request, 8);  // configuration-block write: handle, offset, text
  } else if (netfn == 0x3E && cmd == 0x35 && phase == 2) {
    mask_from(e.response, 4, 20);  // configuration-block read: the 16 text bytes
  }
}

void Journal::add(JournalEntry entry) {
  mask_secrets(entry);
  if (entries_.size() >= kCapacity) entries_.pop_front();
  entries_.push_back(std::move(entry));
}

}  // namespace sim
