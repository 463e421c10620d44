#include "sim/journal.h"

#include <algorithm>

#include "protocol/ipmi.h"

namespace sim {

namespace {

void mask_from(std::vector<uint8_t>& bytes, size_t from, size_t to = SIZE_MAX) {
  for (size_t i = from; i < bytes.size() && i < to; ++i) bytes[i] = kMaskByte;
}

}  // namespace

void mask_secrets(JournalEntry& e) {
  if (e.device != "IPMIDEV" || e.request.size() < 2) return;
  const protocol::Command command{protocol::netFnOf(e.request[0]), e.request[1]};
  const uint8_t phase = e.request.size() > 2 ? e.request[2] : 0xFF;
  if (command == protocol::AppCommand::SetUserPassword) {
    mask_from(e.request, 4);  // user ID, operation, password
  } else if (command == protocol::OemCommand::WriteConfigBlock && phase == 1) {
    mask_from(e.request, 8);  // handle, offset, text
  } else if (command == protocol::OemCommand::ReadConfigBlock && phase == 2) {
    mask_from(e.response, 4, 20);  // configuration-block read: the 16 text bytes
  }
}

void Journal::add(JournalEntry entry) {
  mask_secrets(entry);
  if (entries_.size() >= kCapacity) entries_.pop_front();
  entries_.push_back(std::move(entry));
}

}  // namespace sim
