#include "settings/report_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "engine/engine_log.h"
#include "platform/files.h"
#include "platform/fork_safe_mutex.h"

namespace {

// A file opened for writing is written beside its target (owner-only, never through a link
// planted at the name) and put in place by file_close, like the other backup files.
platform::ForkSafeMutex g_pending_mutex;
std::map<FILE*, std::unique_ptr<platform::files::AtomicFile>> g_pending;

FILE* open_replacing(const char* name, const char* mode) {
  auto file = std::make_unique<platform::files::AtomicFile>();
  if (!file->open(name, 0600)) return nullptr;
  const int fd = ::fcntl(file->fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  FILE* stream = ::fdopen(fd, mode);
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  std::lock_guard lock(g_pending_mutex);
  g_pending.emplace(stream, std::move(file));
  return stream;
}

}  // namespace

extern "C" {

int file_open(FILE** stream, const char* name, const char* mode) {
  if (stream == nullptr) return -1;
  *stream = nullptr;
  if (name != nullptr && mode != nullptr) {
    *stream = mode[0] == 'w' ? open_replacing(name, mode)
                             : platform::files::open_file(name, mode).release();
    if (*stream != nullptr) return 0;
  }
  const int error = errno;
  // The message is cut to the log's line length by PutLog.
  ENGINE_LOG("fopen error(errno:%d)(filename:%s)(type:%s).", error, name ? name : "",
             mode ? mode : "");
  return -1;
}

int file_close(FILE* stream) {
  if (stream == nullptr) return 0;
  std::unique_ptr<platform::files::AtomicFile> pending;
  {
    std::lock_guard lock(g_pending_mutex);
    if (auto it = g_pending.find(stream); it != g_pending.end()) {
      pending = std::move(it->second);
      g_pending.erase(it);
    }
  }
  const bool failed = std::ferror(stream) != 0;
  const bool written = std::fclose(stream) == 0 && !failed;
  if (pending == nullptr) return written ? 0 : -1;
  // Only a whole text replaces the file; a failed one leaves it as it was.
  if (written && pending->commit()) return 0;
  const int error = errno;
  pending->discard();
  ENGINE_LOG("fclose error(errno:%d).", error);
  return -1;
}

void put_Data(const char* text, FILE* stream) {
  if (text == nullptr) return;
  std::fwrite(text, 1, std::strlen(text), stream != nullptr ? stream : stdout);
}

}  // extern "C"
