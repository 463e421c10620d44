/*
 * Keeps a bounded log of control requests, with secret bytes overwritten before an entry is
 * stored. Dropping the front entry or clearing moves first_ forward, so a number once given to an
 * entry is never given to another.
 */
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
  // A request without a third byte gets 0xFF, which matches neither phase tested below.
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
  if (entries_.size() >= kCapacity) {
    entries_.pop_front();
    ++first_;
  }
  entries_.push_back(std::move(entry));
}

std::vector<JournalEntry> Journal::entries_from(uint64_t from, uint64_t& first) const {
  first = std::max(from, first_);
  // With first_ 5 and three entries kept, from 6 skips one; from 9 caps the skip at 3 and returns
  // nothing.
  const uint64_t skip = std::min<uint64_t>(first - first_, entries_.size());
  return {entries_.begin() + static_cast<std::ptrdiff_t>(skip), entries_.end()};
}

void Journal::clear() {
  first_ += entries_.size();
  entries_.clear();
}

}  // namespace sim
