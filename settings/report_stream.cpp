#include "settings/report_stream.h"

#include <cerrno>
#include <cstring>

#include "engine/engine_log.h"
#include "platform/files.h"

extern "C" {

int file_open(FILE** stream, const char* name, const char* mode) {
  if (stream == nullptr) return -1;
  *stream = nullptr;
  if (name != nullptr && mode != nullptr) {
    *stream = platform::files::open_file(name, mode).release();
    if (*stream != nullptr) return 0;
  }
  const int error = errno;
  // The message is cut to the log's line length by PutLog.
  ENGINE_LOG("fopen error(errno:%d)(filename:%s)(type:%s).", error, name ? name : "",
             mode ? mode : "");
  return -1;
}

void file_close(FILE* stream) {
  if (stream != nullptr) std::fclose(stream);
}

void put_Data(const char* text, FILE* stream) {
  if (text == nullptr) return;
  std::fwrite(text, 1, std::strlen(text), stream != nullptr ? stream : stdout);
}

}  // extern "C"
