#pragma once
// Case folding for names that Windows compares without case (registry keys and values, program
// file names). Only ASCII letters fold; other bytes compare as they are.
#include <string>
#include <string_view>

namespace platform::ascii {

inline std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace platform::ascii
