// The display check decides as the toolkit does: its list of platforms is tried in order, xcb
// needs an X display, wayland a Wayland display that accepts a connection, any other platform is
// left to the toolkit. Every case here ends before an X display would be tried; the program's
// starts on a real X display are in gui/tests/start_failure_box_test.cpp.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_sysroot.h"
#include "platform/ui/display_check.h"
#include "platform/unique_fd.h"

using platform::ui::check_display;
using platform::ui::DisplayCheck;

namespace {

// A Unix socket at `path`: accepting connections (a running compositor) or not (the file that
// one left behind).
platform::UniqueFd UnixSocket(const std::string& path, bool listening) {
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  if (listening) {
    EXPECT_EQ(::listen(fd.get(), 1), 0);
  }
  return fd;
}

DisplayCheck Check(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "Orrin");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return check_display(static_cast<int>(arguments.size()), argv.data());
}

// The environment of a case, with no display of either kind unless the case names one.
class DisplayCheckTest : public ::testing::Test {
 protected:
  DisplayCheckTest() {
    for (const char* name :
         {"QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) {
      environment_.unset(name);
    }
    environment_.set("XDG_RUNTIME_DIR", runtime_.path());
  }
  std::string RuntimeFile(const std::string& name) const { return runtime_.file(name); }

 private:
  testing_support::TempSysroot runtime_;
  testing_support::ScopedEnvironment environment_;
};

TEST_F(DisplayCheckTest, APlatformListIsTriedInOrderAndOnlyXcbNeedsTheXDisplay) {
  enum class Wayland { None, Running, LeftBehind, AtAPath, HandedDown };
  struct Case {
    std::optional<std::string> platforms;  // QT_QPA_PLATFORM
    std::vector<std::string> arguments;
    std::optional<std::string> session;  // XDG_SESSION_TYPE
    Wayland wayland;
    bool usable;
  };
  const Case cases[] = {
      {"wayland;xcb", {}, std::nullopt, Wayland::None, false},
      {"wayland;xcb", {}, std::nullopt, Wayland::Running, true},
      {"wayland;xcb", {}, std::nullopt, Wayland::LeftBehind, false},
      {"wayland-egl;xcb", {}, std::nullopt, Wayland::AtAPath, true},
      {"wayland;xcb", {}, std::nullopt, Wayland::HandedDown, true},
      {"xcb;offscreen", {}, std::nullopt, Wayland::None, true},
      {";offscreen;xcb", {}, std::nullopt, Wayland::None, true},
      {"XCB:fontengine=freetype", {}, std::nullopt, Wayland::None, false},
      // No X platform among them: whatever fails is the toolkit's to say.
      {"wayland", {}, std::nullopt, Wayland::None, true},
      {"offscreen", {"--platform", "wayland;xcb"}, std::nullopt, Wayland::None, false},
      {"xcb", {"-platform", "offscreen"}, std::nullopt, Wayland::None, true},
      // The toolkit's own list: wayland, then xcb, in a Wayland session; xcb elsewhere.
      {std::nullopt, {}, "wayland", Wayland::Running, true},
      {std::nullopt, {}, "wayland", Wayland::None, false},
      {std::nullopt, {}, "x11", Wayland::Running, false},
      {"", {}, std::nullopt, Wayland::Running, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platforms.value_or("(unset)") + " " + testing::PrintToString(c.arguments) +
                 ", Wayland display " + std::to_string(static_cast<int>(c.wayland)));
    testing_support::ScopedEnvironment environment;
    environment.put("QT_QPA_PLATFORM", c.platforms);
    environment.put("XDG_SESSION_TYPE", c.session);
    const std::string socket = RuntimeFile("wayland-" + std::to_string(n++));
    platform::UniqueFd compositor;
    switch (c.wayland) {
      case Wayland::None:
        break;
      case Wayland::Running:
      case Wayland::LeftBehind:
        compositor = UnixSocket(socket, c.wayland == Wayland::Running);
        environment.set("WAYLAND_DISPLAY", socket.substr(socket.rfind('/') + 1));
        break;
      case Wayland::AtAPath:
        compositor = UnixSocket(socket, true);
        environment.set("WAYLAND_DISPLAY", socket);
        environment.unset("XDG_RUNTIME_DIR");
        break;
      case Wayland::HandedDown:
        environment.set("WAYLAND_SOCKET", "3");
        break;
    }
    EXPECT_EQ(Check(c.arguments).usable, c.usable);
  }
}

TEST_F(DisplayCheckTest, TheXDisplayIsNamedWithWhereItsNameCameFrom) {
  struct Case {
    std::optional<std::string> variable;  // DISPLAY
    std::vector<std::string> arguments;
    std::string display;
    std::string named_by;
  };
  const Case cases[] = {
      {":7", {}, ":7", "DISPLAY"},
      {":7", {"-display", ":8.1"}, ":8.1", "-display"},
      {std::nullopt, {"--display", ":8"}, ":8", "--display"},
      // The X library takes an empty name for DISPLAY's.
      {":7", {"-display", ""}, ":7", "DISPLAY"},
      {std::nullopt, {"-display", ""}, "", "DISPLAY"},
      {":7", {"-display"}, ":7", "DISPLAY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable.value_or("(unset)") + " " + testing::PrintToString(c.arguments));
    testing_support::ScopedEnvironment environment;
    environment.put("DISPLAY", c.variable);
    // A platform that needs no display: nothing is tried.
    environment.set("QT_QPA_PLATFORM", "offscreen");
    const DisplayCheck check = Check(c.arguments);
    EXPECT_TRUE(check.usable);
    EXPECT_EQ(check.display, c.display);
    EXPECT_EQ(check.named_by, c.named_by);
  }
}

}  // namespace
