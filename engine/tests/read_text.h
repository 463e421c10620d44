#pragma once
// Reading a whole file (a log the test just wrote) as text.
#include <fstream>
#include <iterator>
#include <string>

namespace engine_testing {

// The file's text, or "" when it cannot be opened.
inline std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace engine_testing
