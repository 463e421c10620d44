#pragma once
// The questions the initialisation asks the BMC about the machine. Only the BMC's own word
// decides one (engine/reply_length.h). The request layer waits a "not now" out for a few seconds
// itself, but a reply lost or cut ends its request at once, so a BMC silent for a moment
// (restarting its IPMI service, or dropping requests under load) would leave a question
// unanswered within no measurable time: such a question is asked again after a pause, and what
// it decides holds for the life of the process only once the BMC has spoken.
#include <cstdint>

#include "engine/reply_length.h"

namespace engine {

// Times a question is asked at most, and the pause before each new asking.
inline constexpr int kStartupAsks = 5;
inline constexpr uint32_t kStartupPauseMs = 1000;
// How long the BMC may have gone without its word (engine/ipmi_request.h, bmcSilentForMs) when a
// question it left unanswered is asked again. With the pause and the one more asking it allows,
// a start against a BMC that has gone ends within one asking of the question that met the
// silence and 6 s, whatever an asking costs: on the kernel path every unanswered attempt waits
// out the driver's timeout, and a request gives up after the first that ends 5 s without a word
// (kRequestSilenceMs). A silence of a few seconds at any moment is still ridden out.
inline constexpr int64_t kStartupSilenceMs = 5000;
// No asking begins once a question has been asked for this long. An asking of a step bridged to
// the management engine rides a "not now" out itself, for up to 5.5 s: a question made of one is
// asked again once or twice, not five times that.
inline constexpr int64_t kStartupPatienceMs = 10000;

// One asking: sends the question's requests and decides from the BMC's word (Answered or
// Refused); on Nothing it decides nothing. `question` names it in the lines it logs.
using StartupAsk = Heard (*)(const char* question);

// Whether each asking begins with the question's entry line, or the asking logs its own.
enum class EntryLine { Logged, AskingsOwn };

// Asks until the BMC gives its word, or kStartupAsks askings went unanswered, or the askings
// took kStartupPatienceMs, or the BMC has been silent for kStartupSilenceMs; what was heard last.
// `question` is the export that asks it. stillSpeaks, when given: whether the BMC gave some word
// (bmcWords) during the last asking and was not given up on for its silence, so a question left
// unanswered was not left so by a BMC that has gone.
Heard askUntilHeard(const char* question, StartupAsk ask, EntryLine entry = EntryLine::Logged,
                    bool* stillSpeaks = nullptr);

// An export's result for a question: 0 when the BMC answered, -1 when it refused or never
// answered.
constexpr int answeredResult(Heard heard) { return heard == Heard::Answered ? 0 : -1; }

// Whether the asking going on on this thread is the last of its question and met this cut reply
// (the same command cut to the same length) at every asking before: a BMC whose firmware always
// answers it so has given its word. Notes the cut for the askings after. False outside an
// asking.
bool cutAlikeAtEveryAsking(const protocol::ReplyReader& reply);

}  // namespace engine
