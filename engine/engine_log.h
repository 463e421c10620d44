#pragma once
// The engine log: one text file shared with the IPMI access library, one line per call, rolled
// over to "<path>.old" after 10000 lines; and the data log, a dump of every IPMI request and
// response once the engine has been initialised.
#include <cstdint>

#include "platform/export.h"

extern "C" {

// Keeps the log path (at most 255 bytes) and returns the lines already in the file.
HALWICK_EXPORT int setLogFilePath(const char* path);

// Lines of a text file, read in pieces of at most 299 characters; 0 when it cannot be opened.
HALWICK_EXPORT int getLineCount(const char* path);

// Copies the log to "<path>.old" and restarts the count: 0, or -1 when either file fails.
HALWICK_EXPORT int backup_log();

// Writes one line "time : function(line) : message"; returns the new line count, or 0 when
// nothing could be written.
HALWICK_EXPORT int PutLog(const char* function, int line, const char* message);

}  // extern "C"

namespace engine {

inline constexpr int kLogRotateLines = 10000;
inline constexpr int kLogLineMax = 2047;

// Dumps one request (direction 0) or response (direction 1) when the data log is on. A secret
// message is logged by its size and first two bytes only.
void putDataLog(const uint8_t* data, int length, int direction, bool secret = false);

// Turned on by the engine's initialisation; never turned off in a process.
void enableDataLog();
bool dataLogEnabled();

// The log as a new process finds it (no path, data log off), for tests that run many cases in
// one process.
void resetLogForTesting();

// While one lives, the calling thread's putLogf and putDataLog lines are left out: requests
// that poll (the bridge's message flags) would otherwise fill the log with the same lines.
class QuietLog {
 public:
  QuietLog();
  ~QuietLog();
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;
};

// printf-style PutLog for the engine's own messages.
int putLogf(const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace engine

// Logs with the calling function's name and the statement's line.
#define ENGINE_LOG(...) ::engine::putLogf(__func__, __LINE__, __VA_ARGS__)
