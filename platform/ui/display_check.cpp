#include "platform/ui/display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace platform::ui {

DisplayCheck check_display(int argc, char** argv) {
  const char* platform_env = std::getenv("QT_QPA_PLATFORM");
  const char* display_env = std::getenv("DISPLAY");
  std::string platform = platform_env != nullptr ? platform_env : "";
  DisplayCheck check;
  check.display = display_env != nullptr ? display_env : "";
  // The toolkit takes its options with one dash or two.
  for (int i = 1; i + 1 < argc; ++i) {
    std::string_view option = argv[i];
    if (option.starts_with("--")) option.remove_prefix(1);
    if (option == "-platform") {
      platform = argv[++i];
    } else if (option == "-display") {
      check.display = argv[++i];
    }
  }
  // "xcb:option=value" names the platform with options of its own.
  if (const std::string name = platform.substr(0, platform.find(':'));
      !name.empty() && name != "xcb") {
    return check;
  }
  if (check.display.empty()) {
    check.usable = false;
    return check;
  }
  // The screen that the name asks for must exist as well.
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(check.display.c_str(), &screen);
  check.usable = xcb_connection_has_error(connection) == 0 &&
                 screen < xcb_setup_roots_length(xcb_get_setup(connection));
  xcb_disconnect(connection);
  return check;
}

}  // namespace platform::ui
