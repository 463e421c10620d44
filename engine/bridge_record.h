#pragma once
// What the bridged exchanges of every process share, in a small file beside their lock, read and
// written only in an exchange's turn: which sequence numbers may still have answers on their
// way, and when an exchange last ended without any answer from the engine. Each process numbering
// its requests on its own gave two processes the same number, and one took the other's late
// answer from the BMC's receive queue they share.
//
// A request goes out only once the record that owes its answer has been written. So a record that
// cannot be written sends nothing, and one that was damaged, removed or replaced no longer tells
// what others still owe: for kSequenceRestMs after that is found no request is sent, as any number
// may still have an answer on its way. A process also keeps what it knows of its own sends, and
// never takes a number it still owes, whatever the file says.
#include <cstdint>

#include "platform/unique_fd.h"

namespace engine {

// A sequence number comes round again once every answer owed on it has been read, or this long
// after its last Send Message, whichever comes first; an answer later than that is no longer
// told from one to a later request with the number.
inline constexpr int64_t kSequenceRestMs = 60000;
inline constexpr int kSequences = 64;

// What the record says of a request at its caller's turn.
enum class Admission {
  Send,            // a number is free: sequence() is the request's
  EngineSilent,    // an exchange the caller waited behind got no answer at all from the engine
  NumbersAllOwed,  // every number still has an answer on its way
  RecordLost,      // found damaged, removed or replaced a short while ago (see above)
  RecordNotKept,   // cannot be opened or written
};

// How an exchange ended, for the record.
enum class ExchangeEnd { Answered, Unanswered, Other };

class BridgeRecord {
 public:
  // Reads the record at the turn of a caller that arrived at arrivedMs (monotonic). firstCaller:
  // no caller came before this one (the turn queue gave no earlier ticket), so a record missing
  // now was never made rather than lost. Logs once when the record cannot be kept or was lost,
  // and once when it is kept again.
  Admission admit(int64_t arrivedMs, int64_t nowMs, bool firstCaller);
  uint8_t sequence() const { return sequence_; }

  // A Send Message with the request's number is about to go: one more answer owed on it, written
  // before it goes. False when that cannot be written: the request must not be sent.
  bool sent(int64_t nowMs);
  // An answer with this number was read: one fewer owed on it.
  void settled(uint8_t sequence);
  // An answer from the engine ends the silent verdict; none at all to any send sets it.
  void ended(ExchangeEnd end, int64_t nowMs);

 private:
  struct Number {
    int64_t lastSentMs;
    uint32_t owed;
    uint32_t unused;
  };
  struct Stored {
    uint32_t magic;
    uint32_t check;
    char bootId[40];  // of the machine's boot that wrote the time stamps below
    uint64_t generation;
    int64_t unknownUntilMs;  // the record was found lost: numbers may be owed elsewhere till then
    int64_t unansweredMs;    // when the last exchange with no answer at all ended
    uint32_t next;
    uint32_t unused;
    Number numbers[kSequences];
  };
  enum class Read { Kept, Empty, Damaged, OtherBoot };

  Read read();
  bool write();
  void startAfresh(int64_t unknownUntilMs);
  void takeInOwnSends(int64_t nowMs);
  Admission lost(int64_t nowMs, const char* why);
  Admission notKept(const char* why, int error);
  bool take(int64_t nowMs);

  platform::UniqueFd fd_;
  Stored stored_{};
  uint8_t sequence_ = 0;
};

// Tests: every write of the record fails with this errno (0: writes work again); the boot the
// record's time stamps are taken to be of (nullptr: this machine's); and where the search for a
// free number starts (-1: the next in turn), so exchanges of several processes would share one
// number were the record not shared.
void failBridgeRecordWritesForTesting(int error);
void setBootIdForTesting(const char* bootId);
void startSequencesAtForTesting(int sequence);

}  // namespace engine
