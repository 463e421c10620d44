#pragma once
// A desktop as a user has it, for tests of what the program shows there: a virtual X display of
// its own (Xvfb, on a display number the server picks, so parallel tests never meet), a real
// window manager (openbox) on it, and an X client that watches the windows the manager manages,
// asks a program's window for round trips through its event loop, and types into it.
#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gui_testing {

// A top-level window that the window manager manages.
struct ManagedWindow {
  xcb_window_t id = 0;
  pid_t pid = 0;          // _NET_WM_PID
  std::string caption;    // _NET_WM_NAME
  bool viewable = false;  // mapped, and its frame too
  bool closable = false;  // offers the user a close box (_MOTIF_WM_HINTS)
};

class XDesktop {
 public:
  // Starts the display and the window manager; ready() says whether both came up (error() why
  // not).
  XDesktop();
  ~XDesktop();
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }

  // The windows the manager manages now, in the order it took them.
  std::vector<ManagedWindow> windows();
  std::optional<ManagedWindow> window(xcb_window_t id);

  // Handles the display's events until `done` holds, `process_ended` (polled with the display)
  // becomes readable, or `timeout_ms` of real time pass; true when `done` held.
  bool wait_until(const std::function<bool()>& done, int timeout_ms, int process_ended = -1);

  // One round trip through the event loop of the program that owns `window`: a _NET_WM_PING
  // and its answer. False when none came within `timeout_ms`.
  bool ping(xcb_window_t window, int timeout_ms, int process_ended = -1);

  // A press and release of Return, as a keyboard sends them to `window`.
  void press_return(xcb_window_t window);

 private:
  bool start_server();
  bool start_window_manager();
  xcb_atom_t atom(const char* name);
  std::vector<uint32_t> property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
  void handle(xcb_generic_event_t* event);

  std::string error_;
  std::string display_;
  pid_t server_ = -1;
  pid_t manager_ = -1;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  uint32_t next_ping_ = 1;
  std::vector<uint32_t> pongs_;
  std::vector<xcb_window_t> watched_;
};

}  // namespace gui_testing
