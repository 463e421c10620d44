/*
 * Turns the end of a BMC request into a decision: answered, refused or still open. heard() checks
 * the reply's length, classifies the reply and applies the rule table. An answer that leaves the
 * question open is also kept per thread, so that a later log line can say what was heard.
 */
#include "engine/reply_length.h"

#include <cctype>
#include <cstdio>

#include "engine/engine_log.h"
#include "engine/startup_question.h"

namespace engine {
namespace {

// One slot per thread, so a log line never quotes an answer that another thread met.
thread_local std::optional<NotNowHeard> t_last_not_now;

}  // namespace

bool replyHolds(const protocol::ReplyReader& reply, size_t bytes, const char* function, int line) {
  if (reply.holds(bytes)) return true;
  putLogf(function, line, "short response : %d (%d expected)", static_cast<int>(reply.size()),
          static_cast<int>(bytes));
  return false;
}

Heard decidesOf(AnswerKind kind, const protocol::ReplyReader& reply) {
  // Only a cut reply can depart from the table; every other kind goes straight to it.
  if (kind == AnswerKind::Cut && cutAlikeAtEveryAsking(reply)) return Heard::Refused;
  return decides(kind);
}

Heard heard(int result, const protocol::ReplyReader& reply, size_t bytes, const char* function,
            int line) {
  // The request layer fails a reply without a completion code, so a cut one is told by its
  // length, not by the result.
  const bool holdsAll = result == 0 && replyHolds(reply, bytes, function, line);
  // With no completion code, the size separates a cut reply from none at all. A success with 3 of
  // 5 expected bytes is Cut, and stays open unless every asking was cut alike.
  const AnswerKind kind = kindOf(reply.completionCode(), reply.size() > 0, holdsAll);
  const Heard said = decidesOf(kind, reply);
  // A decisive answer does not clear an earlier note; forgetNotNowHeard() does that.
  if (said == Heard::Nothing) noteNotNowHeard({Speaker::Bmc, kind, reply.completionCode()});
  return said;
}

std::string NotNowHeard::text() const {
  const char* whose = who == Speaker::Bmc ? "the BMC" : "the management engine";
  char line[128];
  // Handled before the switch, whose default branch would word it as a code sent by the speaker.
  if (kind == AnswerKind::NotNow && code == protocol::cc::kTimeout) {
    std::snprintf(line, sizeof line, "No answer from %s (timeout C3)", whose);
    return line;
  }
  switch (kind) {
    case AnswerKind::NoReply:
      std::snprintf(line, sizeof line, "No answer from %s", whose);
      break;
    case AnswerKind::Cut:
      std::snprintf(line, sizeof line, "A reply of %s cut short", whose);
      break;
    default: {
      const char* means = "a completion code";
      for (const NotNowCode& notNow : kNotNowCodes) {
        // An absent code equals no table entry, so the general wording stays.
        if (code == notNow.code) means = notNow.means;
      }
      // Capitalises the first letter: "busy" with 0xC0 gives "Busy (C0) from the BMC". The cast
      // matters because toupper is undefined for negative char values.
      std::snprintf(line, sizeof line, "%c%s (%02X) from %s",
                    std::toupper(static_cast<unsigned char>(means[0])), means + 1,
                    static_cast<unsigned>(code.value_or(0)), whose);
      break;
    }
  }
  return line;
}

std::string askedTimes(int times) {
  return times == 1 ? "asked once" : "asked " + std::to_string(times) + " times";
}

std::string atTheLastOf(int attempts) {
  return attempts == 1 ? "at its only attempt"
                       : "at the last of " + std::to_string(attempts) + " attempts";
}

void noteNotNowHeard(const NotNowHeard& heard) { t_last_not_now = heard; }

// The reference is to the thread's own slot, so a later note or forget changes what it shows; copy
// it to keep it.
const std::optional<NotNowHeard>& lastNotNowHeard() { return t_last_not_now; }

void forgetNotNowHeard() { t_last_not_now.reset(); }

std::string lastNotNowText() {
  return t_last_not_now ? t_last_not_now->text() : "No whole answer from the BMC";
}

}  // namespace engine
