#include "engine/engine_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "engine/ipmi_request.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/fork_safe_mutex.h"

namespace {

// Pieces of a line as the log reader and the copy take them (a 300-byte buffer).
constexpr int kLineBuffer = 300;

struct EngineLog {
  char path[256] = {};
  int32_t lineCount = 0;
  bool dataLogOn = false;
};

// The program's main thread and a status dialog's worker may log at the same moment.
platform::ForkSafeMutex g_log_mutex;
EngineLog g_log;

thread_local int t_quiet = 0;  // QuietLog scopes open on this thread

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openFile(const char* path, const char* mode) { return File(std::fopen(path, mode)); }

// Cuts a text to at most max bytes without splitting a UTF-8 character.
size_t utf8Cut(const char* text, size_t length, size_t max) {
  if (length <= max) return length;
  size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

int backupLocked() {
  File in = openFile(g_log.path, "r");
  if (!in) return -1;
  std::string old_path = std::string(g_log.path) + ".old";
  File out = openFile(old_path.c_str(), "w");
  if (!out) return -1;
  char piece[kLineBuffer];
  while (std::fgets(piece, sizeof piece, in.get())) std::fputs(piece, out.get());
  g_log.lineCount = 0;
  return 0;
}

}  // namespace

extern "C" {

int getLineCount(const char* path) {
  if (!path) return 0;
  File f = openFile(path, "r");
  if (!f) return 0;
  int lines = 0;
  char piece[kLineBuffer];
  while (std::fgets(piece, sizeof piece, f.get())) ++lines;
  return lines;
}

int setLogFilePath(const char* path) {
  std::lock_guard lock(g_log_mutex);
  std::memset(g_log.path, 0, sizeof g_log.path);
  if (path) {
    size_t length = utf8Cut(path, std::strlen(path), sizeof g_log.path - 1);
    std::memcpy(g_log.path, path, length);
  }
  g_log.lineCount = g_log.path[0] ? getLineCount(g_log.path) : 0;
  return g_log.lineCount;
}

int backup_log() {
  std::lock_guard lock(g_log_mutex);
  if (!g_log.path[0]) return -1;
  return backupLocked();
}

int PutLog(const char* function, int line, const char* message) {
  // Stamped before the log is locked: the clock takes a lock of its own.
  const std::tm tm = platform::clock::local_time(platform::clock::wall_time());
  std::lock_guard lock(g_log_mutex);
  if (!g_log.path[0]) return 0;
  File f;
  // A rotation that fails leaves the count high; the line is appended and the next line tries
  // the rotation again, so the log is never cut without its copy.
  if (g_log.lineCount >= engine::kLogRotateLines && backupLocked() == 0) {
    f = openFile(g_log.path, "w");
  } else {
    f = openFile(g_log.path, "a");
  }
  if (!f) return 0;

  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
  // A line feed in a name or message (a folder, say) must not split the line.
  const std::string name = platform::files::one_line(function ? function : "");
  char head[512];
  int head_length = std::snprintf(head, sizeof head, "%s : %s(%d) : ", stamp, name.c_str(), line);
  if (head_length < 0) return 0;
  size_t used = utf8Cut(head, std::strlen(head), engine::kLogLineMax - 1);
  std::string text(head, used);
  const std::string body = platform::files::one_line(message ? message : "");
  text.append(body, 0, utf8Cut(body.c_str(), body.size(), engine::kLogLineMax - 1 - used));
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), f.get());
  return ++g_log.lineCount;
}

}  // extern "C"

namespace engine {

void enableDataLog() {
  std::lock_guard lock(g_log_mutex);
  g_log.dataLogOn = true;
}

bool dataLogEnabled() {
  std::lock_guard lock(g_log_mutex);
  return g_log.dataLogOn;
}

void resetLogForTesting() {
  std::lock_guard lock(g_log_mutex);
  g_log = EngineLog{};
}

QuietLog::QuietLog() { ++t_quiet; }
QuietLog::~QuietLog() { --t_quiet; }

void putDataLog(const uint8_t* data, int length, int direction, bool secret) {
  if (t_quiet > 0 || !dataLogEnabled()) return;
  if (length < 0) length = 0;
  if (!data) length = 0;
  // The header (25) and three characters for each byte of the largest message.
  char text[25 + 3 * kIpmiBufferSize + 1];
  int n = std::snprintf(text, sizeof text,
                        direction == 0 ? "    Input size  = %02X : " : "    Output size = %02X : ",
                        static_cast<unsigned>(length) & 0xFF);
  int shown = secret ? (length < 2 ? length : 2) : length;
  for (int i = 0; i < shown && n + 3 < static_cast<int>(sizeof text); ++i) {
    n += std::snprintf(text + n, sizeof text - n, "%02X ", data[i]);
  }
  PutLog("putDataLog", __LINE__, text);
}

int putLogf(const char* function, int line, const char* format, ...) {
  if (t_quiet > 0) return 0;
  // Formatted whole, so that PutLog's cut never splits a character.
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, again);
  va_end(again);
  return PutLog(function, line, message.c_str());
}

}  // namespace engine
