#pragma once
// Text of a fixed record field: a field may fill its whole width without a terminator, so it
// is read up to the first zero or the width, whichever comes first.
#include <cstddef>
#include <cstring>
#include <string>

template <size_t N>
std::string record_text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
