#include "engine/reply_length.h"

#include "engine/engine_log.h"

namespace engine {

bool replyHolds(int length, int bytes, const char* function, int line) {
  if (length >= bytes) return true;
  putLogf(function, line, "short response : %d (%d expected)", length, bytes);
  return false;
}

}  // namespace engine
