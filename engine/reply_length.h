#pragma once
// Replies are read through protocol::ReplyReader. A BMC may answer "success" with fewer bytes
// than the command defines; what such a reply lacks must count as a failed read, never as zeros,
// and the engine's log names the command function that met it.
//
// What a request's end says is one rule for every question the engine asks the BMC or the
// management engine behind it (the start-up questions, the steps of the ECO probe, the search for
// the engine): only the BMC's own word decides anything.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/message.h"

namespace engine {

// True when the reply holds its first `bytes` bytes; otherwise the short reply is logged under
// the calling function and false returned.
bool replyHolds(const protocol::ReplyReader& reply, size_t bytes,
                const char* function = __builtin_FUNCTION(), int line = __builtin_LINE());

// Completion codes that say "not now": the request was not carried out, and asked later it may
// be. Busy (0xC0) and the timeout (0xC3) that a driver or transport gives for a request the BMC,
// or the engine behind it, left unanswered; "response could not be provided" (0xCE); and the
// three states a BMC passes through and leaves by itself: its SDR repository in update mode
// (0xD0), its firmware being updated (0xD1), and its initialisation in progress (0xD2), which a
// BMC answers for a while after it restarts its IPMI service. Any other code refuses the request.
struct NotNowCode {
  uint8_t code;
  const char* means;  // for the log
};
inline constexpr NotNowCode kNotNowCodes[] = {
    {0xC0, "busy"},
    {0xC3, "timeout"},
    {0xCE, "response could not be provided"},
    {0xD0, "SDR repository in update"},
    {0xD1, "firmware update in progress"},
    {0xD2, "initialising"},
};

constexpr bool isNotNowCode(uint8_t code) {
  for (const NotNowCode& notNow : kNotNowCodes) {
    if (code == notNow.code) return true;
  }
  return false;
}

// The kinds of answer a request can end with.
enum class AnswerKind {
  Whole,    // completion code 0 and every byte the command defines
  Refusal,  // a completion code that refuses the request
  NotNow,   // a "not now" completion code, through every attempt
  Cut,      // completion code 0 with fewer bytes than the command defines, or too few bytes to
            // hold a completion code
  NoReply,  // nothing came back
};

// What a kind of answer decides. Answered: the answer's data decide. Refused: "not supported".
// Nothing: nothing is decided; the question stays open and is asked again after a pause.
enum class Heard { Answered, Refused, Nothing };

struct AnswerRule {
  AnswerKind kind;
  Heard decides;
};

// The one table every question and probe step decides by. A reply cut the same way at every
// asking of a start-up question is the BMC's word, as a refusal (engine/startup_question.h).
inline constexpr AnswerRule kAnswerRules[] = {
    {AnswerKind::Whole, Heard::Answered},  {AnswerKind::Refusal, Heard::Refused},
    {AnswerKind::NotNow, Heard::Nothing},  {AnswerKind::Cut, Heard::Nothing},
    {AnswerKind::NoReply, Heard::Nothing},
};

constexpr Heard decides(AnswerKind kind) {
  for (const AnswerRule& rule : kAnswerRules) {
    if (rule.kind == kind) return rule.decides;
  }
  return Heard::Nothing;
}

// The kind of an answer: its completion code (none when nothing came back, or too little to
// hold one: `replied` tells which), and whether it holds every byte the command defines.
constexpr AnswerKind kindOf(std::optional<uint8_t> code, bool replied, bool holdsAll) {
  if (!code) return replied ? AnswerKind::Cut : AnswerKind::NoReply;
  if (*code == 0) return holdsAll ? AnswerKind::Whole : AnswerKind::Cut;
  return isNotNowCode(*code) ? AnswerKind::NotNow : AnswerKind::Refusal;
}

// What a request's end says. result: the request layer's (0 when completion code 0 came); a
// whole answer holds its first `bytes` bytes. A cut reply is logged under the calling function,
// as replyHolds does.
Heard heard(int result, const protocol::ReplyReader& reply, size_t bytes,
            const char* function = __builtin_FUNCTION(), int line = __builtin_LINE());

// What a kind of answer decides where the reply is `reply`: as the table says, but a cut reply
// that a start-up question met alike at every asking is the BMC's word (a refusal).
Heard decidesOf(AnswerKind kind, const protocol::ReplyReader& reply);

// Who gave an answer.
enum class Speaker { Bmc, Engine };

// An answer that decided nothing.
struct NotNowHeard {
  Speaker who;
  AnswerKind kind;
  std::optional<uint8_t> code;
  // As the log tells it: "No answer from the BMC", "A reply of the BMC cut short", "Busy (C0)
  // from the management engine". A timeout (0xC3) is the driver's word that no answer came.
  std::string text() const;
};

// A count of askings or attempts as the log says it: "asked once", "asked 5 times"; "at its only
// attempt", "at the last of 3 attempts".
std::string askedTimes(int times);
std::string atTheLastOf(int attempts);

// The last answer on this thread that decided nothing, so that a line saying a question is asked
// again, or given up, says what the BMC answered; heard() and the engine's answers to the ECO
// probe note it. None after forgetNotNowHeard().
void noteNotNowHeard(const NotNowHeard& heard);
const std::optional<NotNowHeard>& lastNotNowHeard();
void forgetNotNowHeard();
// lastNotNowHeard() as the log tells it, or that no whole answer came where none was noted.
std::string lastNotNowText();

}  // namespace engine
