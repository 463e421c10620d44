#pragma once
// A value that a caller, a text or the BMC gives for a field of a request is written only when
// the field carries it: a writer refuses one it would have to wrap or cut, before it sends
// anything.
#include "engine/engine_log.h"

namespace engine {

// True when 0 <= value <= most; otherwise logs "<what> out of range : <value> (0-<most>)" under
// the caller's name and line.
inline bool fieldCarries(long long value, long long most, const char* what,
                         const char* function = __builtin_FUNCTION(), int line = __builtin_LINE()) {
  if (value >= 0 && value <= most) return true;
  putLogf(function, line, "%s out of range : %lld (0-%lld)", what, value, most);
  return false;
}

}  // namespace engine
