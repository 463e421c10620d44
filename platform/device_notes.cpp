#include <cstdio>
#include <mutex>
#include <set>

#include "platform/device_backend.h"
#include "platform/fork_safe_mutex.h"

namespace platform::device {
namespace {

ForkSafeMutex g_sink_mutex;
NoteSink g_sink;
std::set<std::string> g_said_once;  // lines noted OncePerProcess that standard error has had

}  // namespace

void set_note_sink(NoteSink sink) {
  std::lock_guard lock(g_sink_mutex);
  g_sink = std::move(sink);
}

void forget_notes_on_stderr() {
  std::lock_guard lock(g_sink_mutex);
  g_said_once.clear();
}

void note(const std::string& line, OnStderr on_stderr) {
  NoteSink sink;
  bool to_stderr = true;
  {
    std::lock_guard lock(g_sink_mutex);
    sink = g_sink;
    if (on_stderr == OnStderr::OncePerProcess) to_stderr = g_said_once.insert(line).second;
  }
  // Also on standard error: a server without an installation folder has no access log yet.
  if (to_stderr) std::fprintf(stderr, "%s\n", line.c_str());
  // Called unlocked: the sink (the access log) takes locks of its own.
  if (sink) sink(line);
}

}  // namespace platform::device
