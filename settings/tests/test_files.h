#pragma once
// Reading and writing whole files in tests.
#include <fstream>
#include <string>

#include "platform/files.h"

namespace settings_test {

// The file's bytes, or "(missing)".
inline std::string slurp(const std::string& path) {
  std::string text;
  if (!platform::files::read_file(path, text)) return "(missing)";
  return text;
}

inline void put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace settings_test
