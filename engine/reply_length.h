#pragma once
// Replies are read through protocol::ReplyReader. A BMC may answer "success" with fewer bytes
// than the command defines; what such a reply lacks must count as a failed read, never as zeros,
// and the engine's log names the command function that met it.
#include <cstddef>
#include <cstdint>

#include "protocol/message.h"

namespace engine {

// True when the reply holds its first `bytes` bytes; otherwise the short reply is logged under
// the calling function and false returned.
bool replyHolds(const protocol::ReplyReader& reply, size_t bytes,
                const char* function = __builtin_FUNCTION(), int line = __builtin_LINE());

// Completion codes of a moment that passes: busy, and the timeout that a driver or transport
// gives for a request the BMC (or the engine behind it) left unanswered.
constexpr bool isPassingCode(uint8_t code) {
  return code == protocol::cc::kNodeBusy || code == protocol::cc::kTimeout;
}

// What a request's end says. Only the BMC's own word decides anything: a reply that holds what
// the command defines, or a completion code that refuses the request. No reply, a reply cut
// short, and busy or timeout through every attempt say nothing: the question stays open and is
// asked again.
enum class Heard { Answered, Refused, Nothing };

// result: the request layer's (0 when completion code 0 came). A cut reply is logged under the
// calling function, as replyHolds does.
Heard heard(int result, const protocol::ReplyReader& reply, size_t bytes,
            const char* function = __builtin_FUNCTION(), int line = __builtin_LINE());

}  // namespace engine
