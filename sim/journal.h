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
  void clear() { entries_.clear(); }

 private:
  std::deque<JournalEntry> entries_;
};

}  // namespace sim
