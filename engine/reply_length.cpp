#include "engine/reply_length.h"

#include "engine/engine_log.h"

namespace engine {

bool replyHolds(const protocol::ReplyReader& reply, size_t bytes, const char* function, int line) {
  if (reply.holds(bytes)) return true;
  putLogf(function, line, "short response : %d (%d expected)", static_cast<int>(reply.size()),
          static_cast<int>(bytes));
  return false;
}

Heard heard(int result, const protocol::ReplyReader& reply, size_t bytes, const char* function,
            int line) {
  if (result == 0)
    return replyHolds(reply, bytes, function, line) ? Heard::Answered : Heard::Nothing;
  const std::optional<uint8_t> code = reply.completionCode();
  if (!code || isPassingCode(*code)) return Heard::Nothing;
  return Heard::Refused;
}

}  // namespace engine
