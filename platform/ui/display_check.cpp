#include "platform/ui/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/unique_fd.h"

namespace platform::ui {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The platform names of a list, in order: "name:option=value;name", empty parts skipped, as the
// toolkit reads it (it takes names in any case).
std::vector<std::string> platform_names(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    std::string_view entry = list.substr(0, list.find(';'));
    list.remove_prefix(std::min(list.size(), entry.size() + 1));
    entry.remove_prefix(std::min(entry.size(), entry.find_first_not_of(':')));
    if (!entry.empty()) names.push_back(ascii::lower(entry.substr(0, entry.find(':'))));
  }
  return names;
}

bool x_display_opens(const std::string& name) {
  // The screen that the name asks for must exist as well.
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(name.c_str(), &screen);
  const bool opens = xcb_connection_has_error(connection) == 0 &&
                     screen < xcb_setup_roots_length(xcb_get_setup(connection));
  xcb_disconnect(connection);
  return opens;
}

// Where the Wayland client library looks for its compositor. A socket file left behind by a
// compositor that has ended accepts no connection.
bool wayland_display_opens() {
  // A connection handed down by the compositor that started this process.
  if (std::getenv("WAYLAND_SOCKET") != nullptr) return true;
  std::string path = environment("WAYLAND_DISPLAY");
  if (path.empty()) path = "wayland-0";
  if (!path.starts_with('/')) {
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    path = runtime + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  return socket.valid() &&
         ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

DisplayCheck check_display(int argc, char** argv) {
  std::string platforms = environment("QT_QPA_PLATFORM");
  if (platforms.empty())
    platforms = environment("XDG_SESSION_TYPE") == "wayland" ? "wayland;xcb" : "xcb";
  std::string display_option;
  std::string display_named_by;
  // The toolkit takes its options with one dash or two.
  for (int i = 1; i + 1 < argc; ++i) {
    std::string_view option = argv[i];
    if (option.starts_with("--")) option.remove_prefix(1);
    if (option == "-platform") {
      platforms = argv[++i];
    } else if (option == "-display") {
      display_named_by = argv[i];
      display_option = argv[++i];
    }
  }
  DisplayCheck check;
  // An empty -display leaves DISPLAY in force, as in the X library.
  if (!display_option.empty()) {
    check.display = display_option;
    check.named_by = display_named_by;
  } else {
    check.display = environment("DISPLAY");
    check.named_by = "DISPLAY";
  }
  bool x_failed = false;
  for (const std::string& name : platform_names(platforms)) {
    if (name == "xcb") {
      if (!check.display.empty() && x_display_opens(check.display)) return check;
      // The toolkit goes on to the next platform of the list.
      x_failed = true;
    } else if (name.starts_with("wayland")) {
      if (wayland_display_opens()) return check;
    } else {
      return check;
    }
  }
  // A list without xcb needs no X display: what the toolkit says of it is its own.
  check.usable = !x_failed;
  return check;
}

}  // namespace platform::ui
