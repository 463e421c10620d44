#pragma once
// Reading a log the test just wrote: the whole file as text or as lines, and how often a part
// occurs in it.
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace engine_testing {

// The file's text, or "" when it cannot be opened.
inline std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file's lines without their ends, none when it cannot be opened.
inline std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// How often what occurs in text, overlapping occurrences counted.
inline int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace engine_testing
