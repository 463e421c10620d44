#pragma once
// Replies are read at fixed offsets. A BMC may answer "success" with fewer bytes than the
// command defines; what such a reply lacks must count as a failed read, never as zeros.
namespace engine {

// True when a reply of `length` bytes holds its first `bytes` bytes; otherwise the short reply
// is logged under the calling function and false returned.
bool replyHolds(int length, int bytes, const char* function = __builtin_FUNCTION(),
                int line = __builtin_LINE());

}  // namespace engine
