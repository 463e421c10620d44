#pragma once
// Replies are read through protocol::ReplyReader. A BMC may answer "success" with fewer bytes
// than the command defines; what such a reply lacks must count as a failed read, never as zeros,
// and the engine's log names the command function that met it.
#include <cstddef>

#include "protocol/message.h"

namespace engine {

// True when the reply holds its first `bytes` bytes; otherwise the short reply is logged under
// the calling function and false returned.
bool replyHolds(const protocol::ReplyReader& reply, size_t bytes,
                const char* function = __builtin_FUNCTION(), int line = __builtin_LINE());

}  // namespace engine
