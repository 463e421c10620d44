#pragma once
// What the bridged exchanges of every process share, in a small file beside their lock, read and
// written only while the lock is held: which sequence numbers may still have answers on their
// way, and when an exchange last ended without any answer from the engine. Each process numbering
// its requests on its own gave two processes the same number, and one took the other's late
// answer from the BMC's receive queue they share.
#include <cstdint>
#include <optional>

#include "platform/unique_fd.h"

namespace engine {

// A sequence number comes round again once every answer owed on it has been read, or this long
// after its last Send Message, whichever comes first; an answer later than that is no longer
// told from one to a later request with the number.
inline constexpr int64_t kSequenceRestMs = 60000;

class BridgeRecord {
 public:
  static constexpr int kSequences = 64;

  // Opens the record of the sysroot's exchanges; one that is missing or unreadable starts empty.
  // False when it cannot be opened.
  bool open();

  // The number of a new exchange: the next in turn whose answers are all read or rested, else
  // the one sent longest ago; never the number of outside callers of ipmbAccess_SendMsg.
  uint8_t take(int64_t nowMs);
  // A Send Message with the number is about to go: one more answer owed on it.
  void sent(uint8_t sequence, int64_t nowMs);
  // One answer fewer owed: the BMC refused the Send Message, or an answer with it was read.
  void settled(uint8_t sequence);

  // When the last exchange that got no answer at all ended (monotonic ms); nothing when none did
  // on this clock.
  std::optional<int64_t> lastUnanswered(int64_t nowMs) const;
  void markUnanswered(int64_t endedMs);

  // Writes the record back; one that cannot be written stays as it was.
  void save();

 private:
  struct Number {
    int64_t lastSentMs;
    uint32_t owed;
    uint32_t unused;
  };
  struct Stored {
    uint32_t magic;
    uint32_t next;
    int64_t unansweredMs;  // kNever when no exchange went unanswered
    Number numbers[kSequences];
  };
  static constexpr int64_t kNever = INT64_MIN;

  bool resting(const Number& n, int64_t nowMs) const;

  platform::UniqueFd fd_;
  Stored stored_{};
};

}  // namespace engine
