#include "common/ini_lines.h"

#include <cstring>
#include <string_view>

#include "platform/files.h"

std::string find_ini_line(std::FILE* file, const char* key, size_t pieceSize, IniLine which) {
  std::string found;
  std::string piece(pieceSize, '\0');
  while (platform::files::read_line(file, piece.data(), pieceSize)) {
    if (std::string_view(piece.c_str()).starts_with(key)) {
      found = piece.c_str();
      if (which == IniLine::kFirst) break;
    }
  }
  return found;
}

std::string ini_line_value(const std::string& line, const char* key) {
  const size_t length = std::strlen(key);
  if (line.size() <= length) return {};
  const std::string value = line.substr(length);
  return value.substr(0, value.find('\n'));
}
