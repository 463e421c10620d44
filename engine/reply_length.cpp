#include "engine/reply_length.h"

#include "engine/engine_log.h"
#include "engine/startup_question.h"

namespace engine {

bool replyHolds(const protocol::ReplyReader& reply, size_t bytes, const char* function, int line) {
  if (reply.holds(bytes)) return true;
  putLogf(function, line, "short response : %d (%d expected)", static_cast<int>(reply.size()),
          static_cast<int>(bytes));
  return false;
}

Heard decidesOf(AnswerKind kind, const protocol::ReplyReader& reply) {
  if (kind == AnswerKind::Cut && cutAlikeAtEveryAsking(reply)) return Heard::Refused;
  return decides(kind);
}

Heard heard(int result, const protocol::ReplyReader& reply, size_t bytes, const char* function,
            int line) {
  // The request layer fails a reply without a completion code, so a cut one is told by its
  // length, not by the result.
  const bool holdsAll = result == 0 && replyHolds(reply, bytes, function, line);
  const AnswerKind kind = kindOf(reply.completionCode(), reply.size() > 0, holdsAll);
  return decidesOf(kind, reply);
}

}  // namespace engine
