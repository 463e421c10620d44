#pragma once
// Every control request that reached a simulated device, for tests to assert what was sent.
// Secrets (user passwords, configuration-block text) are masked before an entry is stored.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace sim {

struct JournalEntry {
  std::string device;  // "IPMIDEV", "SMBIOS", ...
  uint32_t code = 0;
  std::vector<uint8_t> request;
  bool ok = false;                // the driver's success flag
  std::vector<uint8_t> response;  // what the driver delivered
};

inline constexpr uint8_t kMaskByte = '*';

// Masks what the system must never see logged: Set User Password data and the text moved by
// configuration-block writes and reads.
void mask_secrets(JournalEntry& entry);

class Journal {
 public:
  // The oldest entries go once the journal holds this many, so a long-running daemon stays small.
  static constexpr size_t kCapacity = 20000;

  void add(JournalEntry entry);
  std::vector<JournalEntry> entries() const { return {entries_.begin(), entries_.end()}; }
  // Entries are numbered from 0 in the order they came, dropped and cleared ones included. The
  // entries numbered from `from` on (those still kept); first is the number of the first of them.
  std::vector<JournalEntry> entries_from(uint64_t from, uint64_t& first) const;
  void clear();

 private:
  std::deque<JournalEntry> entries_;
  uint64_t first_ = 0;  // the number of entries_.front()
};

}  // namespace sim
