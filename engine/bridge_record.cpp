#include "engine/bridge_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "engine/engine_log.h"
#include "engine/me_bridge.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/shared_record.h"

namespace engine {
namespace {

constexpr uint32_t kMagic = 0x32425848;  // "HXB2"
constexpr int64_t kNever = INT64_MIN;
constexpr const char* kRecordName = "ASyncMutexForIpmbExchange.record";

// What this process knows, beside the file: the record it last kept, and its own sends whose
// answers it has not seen read. Used only in an exchange's turn; of one record file (tests use
// several sysroots in one process).
struct Known {
  std::string path;
  bool seen = false;
  uint64_t generation = 0;
  struct Own {
    int64_t lastSentMs = kNever;
    uint32_t owed = 0;
  } own[kSequences];
  // What the log last said of the record, so each change is said once.
  enum class Said { Kept, NotKept, Lost } said = Said::Kept;
};
Known g_known;

std::atomic<int> g_write_failure{0};
std::atomic<int> g_sequence_start{-1};
const char* g_boot_id_for_testing = nullptr;

// The boot of the machine, which the monotonic time stamps belong to.
const char* bootId() {
  if (g_boot_id_for_testing != nullptr) return g_boot_id_for_testing;
  static const std::string id = [] {
    char text[64] = {};
    if (FILE* f = std::fopen("/proc/sys/kernel/random/boot_id", "re")) {
      if (std::fgets(text, sizeof text, f) == nullptr) text[0] = '\0';
      std::fclose(f);
    }
    text[std::strcspn(text, "\n")] = '\0';
    return std::string(text);
  }();
  return id.c_str();
}

bool owedStill(int64_t lastSentMs, uint32_t owed, int64_t nowMs) {
  return owed > 0 && lastSentMs <= nowMs && nowMs - lastSentMs < kSequenceRestMs;
}

void say(Known::Said now, int line, const char* text) {
  if (g_known.said == now) return;
  g_known.said = now;
  putLogf("_ipmbAccess", line, "%s", text);
}

// Once an exchange has written the record again after it could not be kept or was lost.
void sayKept() {
  say(Known::Said::Kept, __LINE__,
      "ASyncMutexForIpmbExchange.record is kept again: bridged requests are sent");
}

}  // namespace

BridgeRecord::Read BridgeRecord::read() {
  Stored s{};
  const ssize_t n = ::pread(fd_.get(), &s, sizeof s, 0);
  if (n == 0) return Read::Empty;
  if (n != static_cast<ssize_t>(sizeof s) || s.magic != kMagic ||
      s.check != platform::record_checksum(s, offsetof(Stored, bootId))) {
    return Read::Damaged;
  }
  stored_ = s;
  return std::strncmp(s.bootId, bootId(), sizeof s.bootId) == 0 ? Read::Kept : Read::OtherBoot;
}

bool BridgeRecord::write() {
  if (const int error = g_write_failure.load(); error != 0) {
    errno = error;
    return false;
  }
  stored_.magic = kMagic;
  stored_.check = platform::record_checksum(stored_, offsetof(Stored, bootId));
  return ::pwrite(fd_.get(), &stored_, sizeof stored_, 0) == static_cast<ssize_t>(sizeof stored_);
}

Admission BridgeRecord::admit(int64_t arrivedMs, int64_t nowMs, bool firstCaller) {
  std::string path;
  try {
    path = platform::files::join(platform::named_mutex_folder(), kRecordName);
  } catch (const std::exception&) {
    return notKept("its folder cannot be made", 0);
  }
  if (g_known.path != path) {
    g_known = Known{};
    g_known.path = path;
  }
  fd_.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd_.valid()) return notKept("it cannot be opened", errno);

  bool afresh = false;
  switch (read()) {
    case Read::Empty:
      // Missing (made empty just now) or emptied: lost, unless nobody ever came before.
      if (!firstCaller || g_known.seen) return lost(nowMs, "found empty");
      afresh = true;
      break;
    case Read::Damaged:
      return lost(nowMs, "found damaged");
    case Read::OtherBoot:
      afresh = true;  // no answer is owed across a restart of the machine
      break;
    case Read::Kept:
      // Made anew by a caller that did not know it was lost: whoever finds that out says so.
      if (g_known.seen && stored_.generation != g_known.generation &&
          stored_.unknownUntilMs == kNever) {
        return lost(nowMs, "made anew while this process used it");
      }
      break;
  }
  if (afresh) startAfresh(kNever);
  takeInOwnSends(nowMs);
  if (afresh && !write()) return notKept("it cannot be written", errno);
  g_known.seen = true;
  g_known.generation = stored_.generation;

  if (stored_.unknownUntilMs != kNever && nowMs < stored_.unknownUntilMs &&
      stored_.unknownUntilMs - nowMs <= kSequenceRestMs) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "%s was lost (as another process found): no bridged request is sent for %lld s, "
                  "while answers to earlier ones may still come",
                  kRecordName,
                  static_cast<long long>((stored_.unknownUntilMs - nowMs + 999) / 1000));
    say(Known::Said::Lost, __LINE__, text);
    return Admission::RecordLost;
  }
  if (stored_.unansweredMs != kNever && stored_.unansweredMs <= nowMs &&
      stored_.unansweredMs > arrivedMs) {
    return Admission::EngineSilent;
  }
  return take(nowMs) ? Admission::Send : Admission::NumbersAllOwed;
}

Admission BridgeRecord::lost(int64_t nowMs, const char* why) {
  startAfresh(nowMs + kSequenceRestMs);
  takeInOwnSends(nowMs);
  if (!write()) return notKept("it cannot be written", errno);
  g_known.seen = true;
  g_known.generation = stored_.generation;
  char text[200];
  std::snprintf(text, sizeof text,
                "%s was %s: no bridged request is sent for %lld s, while answers to earlier ones "
                "may still come",
                kRecordName, why, static_cast<long long>(kSequenceRestMs / 1000));
  say(Known::Said::Lost, __LINE__, text);
  return Admission::RecordLost;
}

void BridgeRecord::startAfresh(int64_t unknownUntilMs) {
  stored_ = Stored{};
  std::snprintf(stored_.bootId, sizeof stored_.bootId, "%s", bootId());
  stored_.generation = platform::new_generation();
  stored_.unknownUntilMs = unknownUntilMs;
  stored_.unansweredMs = kNever;
}

// The record this process kept last says what became of its own sends, which others' reads
// settled; into any other record what it knows of them goes.
void BridgeRecord::takeInOwnSends(int64_t nowMs) {
  const bool continued = g_known.seen && stored_.generation == g_known.generation;
  for (int i = 0; i < kSequences; ++i) {
    Known::Own& own = g_known.own[i];
    Number& shared = stored_.numbers[i];
    if (!owedStill(own.lastSentMs, own.owed, nowMs)) own = {};
    if (continued) {
      own.owed = std::min(own.owed, shared.owed);
    } else if (own.owed > 0) {
      shared.owed = std::max(shared.owed, own.owed);
      shared.lastSentMs = std::max(shared.lastSentMs, own.lastSentMs);
    }
  }
}

Admission BridgeRecord::notKept(const char* why, int error) {
  char text[200];
  std::snprintf(text, sizeof text,
                "%s cannot be kept (%s: %s): bridged requests are not sent until it can",
                kRecordName, why, error != 0 ? std::strerror(error) : "no reason given");
  say(Known::Said::NotKept, __LINE__, text);
  return Admission::RecordNotKept;
}

// The next number in turn that owes nothing, never the number of outside callers of
// ipmbAccess_SendMsg.
bool BridgeRecord::take(int64_t nowMs) {
  const int start = g_sequence_start;
  const uint32_t first = start >= 0 ? static_cast<uint32_t>(start) : stored_.next;
  for (int i = 0; i < kSequences; ++i) {
    const int sequence = static_cast<int>((first + static_cast<uint32_t>(i)) % kSequences);
    if (sequence == kOutsideSequence) continue;
    Number& n = stored_.numbers[sequence];
    if (owedStill(n.lastSentMs, n.owed, nowMs)) continue;
    n.owed = 0;
    stored_.next = static_cast<uint32_t>(sequence + 1) % kSequences;
    sequence_ = static_cast<uint8_t>(sequence);
    return true;
  }
  return false;
}

bool BridgeRecord::sent(int64_t nowMs) {
  Number& n = stored_.numbers[sequence_];
  const Number before = n;
  ++n.owed;
  n.lastSentMs = nowMs;
  if (!write()) {
    const int error = errno;
    n = before;
    notKept("it cannot be written", error);
    return false;
  }
  Known::Own& own = g_known.own[sequence_];
  ++own.owed;
  own.lastSentMs = nowMs;
  sayKept();
  return true;
}

void BridgeRecord::settled(uint8_t sequence) {
  Number& n = stored_.numbers[sequence % kSequences];
  if (n.owed > 0) --n.owed;
}

void BridgeRecord::ended(ExchangeEnd end, int64_t nowMs) {
  if (end == ExchangeEnd::Answered) stored_.unansweredMs = kNever;
  if (end == ExchangeEnd::Unanswered) stored_.unansweredMs = nowMs;
  if (write()) {
    sayKept();
  } else {
    notKept("it cannot be written", errno);
  }
}

void failBridgeRecordWritesForTesting(int error) { g_write_failure = error; }
void setBootIdForTesting(const char* bootId) { g_boot_id_for_testing = bootId; }
void startSequencesAtForTesting(int sequence) { g_sequence_start = sequence; }

}  // namespace engine
