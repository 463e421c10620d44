#include "engine/startup_question.h"

#include <optional>

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "platform/clock.h"

namespace engine {
namespace {

// A cut reply as the askings compare them: the command it answers and how long it came.
struct Cut {
  uint8_t netFn;
  uint8_t command;
  size_t length;
  bool operator==(const Cut&) const = default;
};

// The asking going on on this thread, and the cuts its question met.
struct Asking {
  int number = 0;               // 1 for the first asking
  std::optional<Cut> alike;     // the cut every asking so far met, while they all met one
  bool everyAskingCut = true;   // false once an asking met no cut, or another one
  std::optional<Cut> thisOnes;  // the first cut of the asking going on
  bool cutTakenAsWord = false;  // the last asking took its cut as the BMC's word
};

thread_local Asking* t_asking = nullptr;

// Sets the asking of this thread for the length of one, and gives back the one it replaced.
class AskingScope {
 public:
  explicit AskingScope(Asking& asking) : previous_(t_asking) { t_asking = &asking; }
  ~AskingScope() { t_asking = previous_; }
  AskingScope(const AskingScope&) = delete;
  AskingScope& operator=(const AskingScope&) = delete;

 private:
  Asking* previous_;
};

// After an asking: whether every asking so far met the same cut.
void noteAskingEnded(Asking& a) {
  if (!a.thisOnes || (a.alike && *a.alike != *a.thisOnes)) a.everyAskingCut = false;
  if (a.everyAskingCut) a.alike = a.thisOnes;
  a.thisOnes.reset();
}

}  // namespace

bool cutAlikeAtEveryAsking(const protocol::ReplyReader& reply) {
  Asking* a = t_asking;
  if (a == nullptr) return false;
  const Cut cut{static_cast<uint8_t>(reply.byte(0).value_or(0) >> 2), reply.byte(1).value_or(0),
                reply.size()};
  if (!a->thisOnes) a->thisOnes = cut;
  const bool word = a->number == kStartupAsks && a->everyAskingCut && a->alike == cut;
  if (word) a->cutTakenAsWord = true;
  return word;
}

Heard askUntilHeard(const char* question, StartupAsk ask, EntryLine entry, bool* stillSpeaks) {
  const int64_t began = platform::clock::monotonic_ms();
  Asking asking;
  for (int asked = 1;; ++asked) {
    if (entry == EntryLine::Logged) putLogf(question, __LINE__, "***** %s() *****", question);
    asking.number = asked;
    const uint64_t wordsBefore = bmcWords();
    Heard heard;
    {
      const AskingScope scope(asking);
      forgetNotNowHeard();
      heard = ask(question);
    }
    if (stillSpeaks) *stillSpeaks = bmcWords() != wordsBefore;
    if (heard != Heard::Nothing) {
      if (asking.cutTakenAsWord) {
        putLogf(question, __LINE__,
                "The BMC cut its answer alike at every asking (%d bytes): taken as its word",
                static_cast<int>(asking.thisOnes->length));
      }
      return heard;
    }
    noteAskingEnded(asking);
    // What the asking met last, as the lines below say it.
    const std::string said = lastNotNowText();
    const int64_t askedFor = platform::clock::monotonic_ms() - began;
    const auto givenUp = [&] {
      putLogf(question, __LINE__, "%s (%s in %lld ms): given up", said.c_str(),
              askedTimes(asked).c_str(), static_cast<long long>(askedFor));
      return heard;
    };
    if (asked == kStartupAsks) return givenUp();
    const int64_t silent = bmcSilentForMs(began);
    if (silent >= kStartupSilenceMs) {
      // Silence, or only "not now" (which is no word either): the line says which.
      const bool answered = lastNotNowHeard() && lastNotNowHeard()->kind != AnswerKind::NoReply;
      const std::string what = answered ? " (" + said + ")" : "";
      putLogf(question, __LINE__, "No word from the BMC for %lld ms%s: given up",
              static_cast<long long>(silent), what.c_str());
      if (stillSpeaks) *stillSpeaks = false;
      return heard;
    }
    if (askedFor >= kStartupPatienceMs) return givenUp();
    putLogf(question, __LINE__, "%s: asked again in %u ms", said.c_str(), kStartupPauseMs);
    platform::clock::sleep_ms(kStartupPauseMs);
  }
}

}  // namespace engine
