#include <cstdio>
#include <mutex>

#include "platform/device_backend.h"
#include "platform/fork_safe_mutex.h"

namespace platform::device {
namespace {

ForkSafeMutex g_sink_mutex;
NoteSink g_sink;

}  // namespace

void set_note_sink(NoteSink sink) {
  std::lock_guard lock(g_sink_mutex);
  g_sink = std::move(sink);
}

void note(const std::string& line) {
  // Also on standard error: a server without an installation folder has no access log yet.
  std::fprintf(stderr, "%s\n", line.c_str());
  NoteSink sink;
  {
    std::lock_guard lock(g_sink_mutex);
    sink = g_sink;
  }
  // Called unlocked: the sink (the access log) takes locks of its own.
  if (sink) sink(line);
}

}  // namespace platform::device
