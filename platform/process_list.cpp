/*
 * Reads the names of running processes from the numeric folders of /proc and answers whether a
 * given name is among them. A list set by force_process_names takes the place of the scan, and
 * is_running sees it too because it goes through running_process_names. The mutex guards that
 * forced list; the scan itself runs without the lock.
 */
#include "platform/process_list.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/fork_safe_mutex.h"

namespace platform::process_list {
namespace {

ForkSafeMutex g_mutex;
std::optional<std::vector<std::string>> g_forced;

std::string program_name(const std::string& pid_dir) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink((pid_dir + "/exe").c_str(), target, sizeof target - 1);
  if (n > 0) {
    // readlink writes no terminating zero, so the length has to come from n.
    std::string path(target, static_cast<std::size_t>(n));
    // Linux adds this suffix to the link once the program file has been unlinked: "/opt/app
    // (deleted)" must still give "app".
    const std::string deleted = " (deleted)";
    if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is kept.
    return path.substr(path.rfind('/') + 1);
  }
  std::string comm;
  if (!files::read_file(pid_dir + "/comm", comm)) return {};
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

}  // namespace

std::vector<std::string> running_process_names() {
  {
    std::lock_guard lock(g_mutex);
    if (g_forced) return *g_forced;
  }
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
  if (proc == nullptr) return names;
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string pid = entry->d_name;
    if (pid.empty() ||
        !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    std::string name = program_name("/proc/" + pid);  // a process that just ended gives nothing
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

bool is_running(const std::string& name) {
  try {
    const std::string wanted = ascii::lower(name);
    for (const std::string& n : running_process_names()) {
      if (ascii::lower(n) == wanted) return true;
    }
  } catch (const std::exception&) {
  }
  return false;
}

void force_process_names(std::optional<std::vector<std::string>> names) {
  std::lock_guard lock(g_mutex);
  g_forced = std::move(names);
}

}  // namespace platform::process_list
