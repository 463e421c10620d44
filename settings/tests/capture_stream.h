#pragma once
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace settings_test {

// Everything a writer puts on the stream it is handed, as text.
inline std::string capture(const std::function<void(FILE*)>& write) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  write(stream);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

}  // namespace settings_test
