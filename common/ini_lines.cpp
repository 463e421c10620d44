#include "common/ini_lines.h"

#include <cstring>
#include <string_view>

#include "platform/files.h"

std::string find_ini_line(std::FILE* file, const char* key, size_t pieceSize, IniLine which) {
  std::string found;
  std::string piece(pieceSize, '\0');
  // A piece begins a line only when the one before ended with the line end: the rest of an
  // over-long line is no line of its own, whatever it holds. A piece's text stops at a NUL byte,
  // but the piece goes on to its line end.
  bool lineStart = true;
  while (const size_t length = platform::files::read_line(file, piece.data(), pieceSize)) {
    const std::string_view text(piece.c_str());
    if (lineStart && text.starts_with(key)) {
      found = text;
      if (which == IniLine::kFirst) break;
    }
    lineStart = piece[length - 1] == '\n';
  }
  return found;
}

std::string ini_line_value(const std::string& line, const char* key) {
  const size_t length = std::strlen(key);
  if (line.size() <= length) return {};
  const std::string value = line.substr(length);
  return value.substr(0, value.find('\n'));
}
