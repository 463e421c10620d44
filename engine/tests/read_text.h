#pragma once
// Reading a log the test just wrote: the whole file as text, and how often a part occurs in it.
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

namespace engine_testing {

// The file's text, or "" when it cannot be opened.
inline std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// How often what occurs in text, overlapping occurrences counted.
inline int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace engine_testing
