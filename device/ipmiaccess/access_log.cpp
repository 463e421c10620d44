#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "device/ipmiaccess/brastow_internal.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/fork_safe_mutex.h"
#include "platform/registry.h"

namespace brastow {
namespace {

constexpr size_t kMaxLine = 300;      // characters of one line, its line feed included
constexpr size_t kMaxPathName = 260;  // bytes of the installation folder value

// Read before each line by whichever thread logs, and replaced when the folder changed.
platform::ForkSafeMutex g_log_path_mutex;
std::string g_log_path;

// Cuts s to at most n bytes without splitting a UTF-8 character.
void cut_utf8(std::string& s, size_t n) {
  if (s.size() <= n) return;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
}

}  // namespace

void refresh_access_log_path() {
  platform::registry::Key key;
  if (platform::registry::Key::open("SOFTWARE\\QYX\\HALWICK", key) !=
      platform::registry::Status::Ok) {
    return;
  }
  std::string folder;
  // An unreadable folder keeps the previous path rather than logging under the file system root.
  if (key.get_string("PathName", folder) != platform::registry::Status::Ok || folder.empty() ||
      folder.size() >= kMaxPathName) {
    return;
  }
  std::lock_guard lock(g_log_path_mutex);
  g_log_path = folder + "/logs/BMC_Access.txt";
}

void reset_access_log_for_testing() {
  std::lock_guard lock(g_log_path_mutex);
  g_log_path.clear();
}

std::string access_log_path() {
  std::lock_guard lock(g_log_path_mutex);
  return g_log_path;
}

void writeAccessLog(const char* format, ...) {
  refresh_access_log_path();
  const std::string path = access_log_path();
  if (path.empty()) return;

  char message[kMaxLine];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);

  const std::tm now = platform::clock::local_time(platform::clock::wall_time());
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S", &now);

  std::string line = std::string(stamp) + " : " + platform::files::one_line(message);
  cut_utf8(line, kMaxLine - 1);
  line += '\n';

  FILE* f = std::fopen(path.c_str(), "a");
  if (f == nullptr) return;
  std::fputs(line.c_str(), f);
  std::fclose(f);
}

namespace {

// Why the IPMI driver or the SMBIOS tables of a real server could not be used goes into the
// access log too, where the failures of the WMI provider are.
[[maybe_unused]] const bool g_device_notes_logged = [] {
  platform::device::set_note_sink(
      [](const std::string& line) { writeAccessLog("%s", line.c_str()); });
  return true;
}();

}  // namespace

}  // namespace brastow
