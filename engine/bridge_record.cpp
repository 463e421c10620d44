#include "engine/bridge_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <string>

#include "engine/me_bridge.h"
#include "platform/files.h"
#include "platform/named_mutex.h"

namespace engine {
namespace {

constexpr uint32_t kMagic = 0x31425848;  // "HXB1"

}  // namespace

bool BridgeRecord::open() {
  std::string path;
  try {
    path = platform::files::join(platform::named_mutex_folder(),
                                 std::string(kBridgeMutexName) + ".record");
  } catch (const std::exception&) {
    return false;
  }
  fd_.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd_.valid()) return false;
  if (::pread(fd_.get(), &stored_, sizeof stored_, 0) != sizeof stored_ ||
      stored_.magic != kMagic) {
    stored_ = {};
    stored_.magic = kMagic;
    stored_.unansweredMs = kNever;
  }
  return true;
}

// A time stamp later than now was taken on another clock (before the machine restarted): nothing
// is owed on it any more.
bool BridgeRecord::resting(const Number& n, int64_t nowMs) const {
  return n.owed > 0 && n.lastSentMs <= nowMs && nowMs - n.lastSentMs < kSequenceRestMs;
}

uint8_t BridgeRecord::take(int64_t nowMs) {
  int oldest = -1;
  for (int i = 0; i < kSequences; ++i) {
    const int sequence = static_cast<int>((stored_.next + static_cast<uint32_t>(i)) % kSequences);
    if (sequence == kOutsideSequence) continue;
    const Number& n = stored_.numbers[sequence];
    if (!resting(n, nowMs)) {
      oldest = sequence;
      break;
    }
    if (oldest < 0 || n.lastSentMs < stored_.numbers[oldest].lastSentMs) oldest = sequence;
  }
  stored_.numbers[oldest].owed = 0;
  stored_.next = static_cast<uint32_t>(oldest + 1) % kSequences;
  return static_cast<uint8_t>(oldest);
}

void BridgeRecord::sent(uint8_t sequence, int64_t nowMs) {
  Number& n = stored_.numbers[sequence % kSequences];
  ++n.owed;
  n.lastSentMs = nowMs;
}

void BridgeRecord::settled(uint8_t sequence) {
  Number& n = stored_.numbers[sequence % kSequences];
  if (n.owed > 0) --n.owed;
}

std::optional<int64_t> BridgeRecord::lastUnanswered(int64_t nowMs) const {
  if (stored_.unansweredMs == kNever || stored_.unansweredMs > nowMs) return std::nullopt;
  return stored_.unansweredMs;
}

void BridgeRecord::markUnanswered(int64_t endedMs) { stored_.unansweredMs = endedMs; }

void BridgeRecord::save() {
  if (!fd_.valid()) return;
  const ssize_t written = ::pwrite(fd_.get(), &stored_, sizeof stored_, 0);
  static_cast<void>(written);
}

}  // namespace engine
