/*
 * Starts a private X server and then a window manager on it, and talks to both over one xcb
 * connection. A start step that fails leaves its reason in error_, which makes ready() false; the
 * other calls need a desktop that is ready. Events are taken in by wait_until, which passes them
 * to handle; handle keeps the numbers of answered pings in pongs_, where ping looks for its own.
 * windows() subscribes to the changes of the windows it finds, so a later wait_until wakes and
 * asks its condition again when one of them changes.
 */
#include "gui/tests/x_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/clock.h"
#include "platform/testing/scoped_environment.h"
#include "sim/tests/daemon_process.h"

namespace gui_testing {
namespace {

// Bounds each wait for a byte of the display number, and the whole wait for the window manager.
// Both end as soon as the answer is there.
constexpr int kStartTimeoutMs = 60000;
constexpr xcb_keysym_t kReturnKeysym = 0xff0d;
constexpr uint32_t kMotifAll = 0x01;
constexpr uint32_t kMotifClose = 0x20;

// The program's full path from PATH, empty when it is not installed.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    // The last folder has no colon after it, so the failed search is cut to the length of the
    // string. With "/usr/bin:/bin" (13 characters) the ends are 8 and 13; start then becomes 14
    // and the loop stops.
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// The early return matters: kill with 0 or -1 would signal a whole group of processes or nearly
// all of the user's. Setting the pid back to -1 makes a second call do nothing.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  simtest::exit_status(pid);
  pid = -1;
}

// xcb hands out replies from malloc, to be released with free. A failed request gives a null
// reply, for which the pointer calls no deleter, so callers only test the result.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> Own(Reply* reply) {
  return ReplyPtr<Reply>(reply, &std::free);
}

}  // namespace

// The manager needs a running display. When either step fails the object still exists, and the
// destructor clears away whatever had started.
XDesktop::XDesktop() {
  if (start_server()) start_window_manager();
}

XDesktop::~XDesktop() {
  // The clients go before the server: first this connection, then the manager, and last the
  // display that both use. The connection is null only when the server never gave a display
  // number.
  if (connection_ != nullptr) xcb_disconnect(connection_);
  Stop(manager_);
  Stop(server_);
}

bool XDesktop::start_server() {
  const std::string server = FindProgram("Xvfb");
  if (server.empty()) {
    error_ = "Xvfb is not installed (scripts/install-deps installs it)";
    return false;
  }
  // The server picks a free display number and writes it here once it accepts clients.
  int fds[2];
  // Both ends are made to close on exec, and then the write end is opened up again, so the server
  // inherits just the descriptor whose number it gets with -displayfd.
  if (::pipe2(fds, O_CLOEXEC) != 0 || ::fcntl(fds[1], F_SETFD, 0) != 0) {
    error_ = "pipe";
    return false;
  }
  server_ = simtest::spawn({server, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                            "1024x768x24", "-nolisten", "tcp"},
                           nullptr);
  ::close(fds[1]);
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  char c;
  // Reads the digits byte by byte up to the line end, so "99\n" gives display ":99". The write end
  // is closed on this side, so a server that dies causes an end of file, read returns 0 and the
  // loop ends without waiting for the timeout.
  while (server_ > 0 && ::poll(&wait, 1, kStartTimeoutMs) == 1 && ::read(fds[0], &c, 1) == 1 &&
         c != '\n') {
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    error_ = "Xvfb did not start";
    return false;
  }
  display_ = ":" + number;
  connection_ = xcb_connect(display_.c_str(), nullptr);
  // xcb_connect returns an object even when it fails, so the error has to be asked for. The
  // destructor releases that object as well.
  if (xcb_connection_has_error(connection_)) {
    error_ = "cannot connect to " + display_;
    return false;
  }
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  // Property changes of the root tell of managed windows; the answers to pings come to it.
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                        XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection_);
  return true;
}

bool XDesktop::start_window_manager() {
  const std::string manager = FindProgram("openbox");
  if (manager.empty()) {
    error_ = "openbox is not installed (scripts/install-deps installs it)";
    return false;
  }
  {
    // The child takes DISPLAY from the environment at the moment it is spawned, so the variable is
    // needed only within this block.
    testing_support::ScopedEnvironment environment;
    environment.set("DISPLAY", display_);
    manager_ = simtest::spawn({manager, "--sm-disable"}, nullptr);
  }
  // The manager announces itself on the root once it manages the screen.
  const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
  // The root's property events, asked for in start_server, wake this wait when the manager sets
  // the property.
  if (!wait_until([&] { return !property32(root_, check, XCB_ATOM_WINDOW).empty(); },
                  kStartTimeoutMs)) {
    error_ = "openbox did not start on " + display_;
    return false;
  }
  return true;
}

xcb_atom_t XDesktop::atom(const char* name) {
  // With 0 for "only if it exists", the server creates a name it does not know yet. An atom asked
  // for before the manager uses it is therefore valid and stays the same.
  auto reply = Own(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<uint32_t> XDesktop::property32(xcb_window_t window, xcb_atom_t property,
                                           xcb_atom_t type) {
  auto reply = Own(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, type, 0, 4096), nullptr));
  // A property that is not set comes back with format 0. One of another type comes back without
  // data, so both give an empty list.
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes: 12 bytes are three values.
  return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

std::optional<ManagedWindow> XDesktop::window(xcb_window_t id) {
  auto attributes = Own(xcb_get_window_attributes_reply(
      connection_, xcb_get_window_attributes(connection_, id), nullptr));
  if (!attributes) return std::nullopt;  // destroyed
  ManagedWindow w;
  w.id = id;
  w.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  const auto pid = property32(id, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
  if (!pid.empty()) w.pid = static_cast<pid_t>(pid[0]);
  // Flags, then functions: all, or close among them.
  const xcb_atom_t motif = atom("_MOTIF_WM_HINTS");
  const auto hints = property32(id, motif, motif);
  // Without hints, or with the functions bit of the flags unset, the window manager's default
  // applies and the window can be closed. Hints {1, 0x2c} offer a close box, since 0x2c & 0x21 is
  // 0x20; {1, 0x0c} do not.
  w.closable = hints.size() < 2 || !(hints[0] & 1) || (hints[1] & (kMotifAll | kMotifClose));
  auto name = Own(xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, 0, id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024),
      nullptr));
  if (name && name->format == 8) {
    // The value has no closing zero, so its length must be given.
    w.caption.assign(static_cast<const char*>(xcb_get_property_value(name.get())),
                     xcb_get_property_value_length(name.get()));
  }
  return w;
}

std::vector<ManagedWindow> XDesktop::windows() {
  std::vector<ManagedWindow> out;
  for (uint32_t id : property32(root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
    // Its own changes (state, mapping) wake wait_until too.
    if (std::find(watched_.begin(), watched_.end(), id) == watched_.end()) {
      const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      // Subscribed before the window is read below, so a change that comes after the reading still
      // raises an event.
      xcb_change_window_attributes(connection_, id, XCB_CW_EVENT_MASK, &mask);
      watched_.push_back(id);
    }
    // A window can be destroyed between the listing and this question; it is then left out.
    if (auto w = window(id)) out.push_back(*w);
  }
  return out;
}

void XDesktop::handle(xcb_generic_event_t* event) {
  // The top bit marks events that another client sent, as ping answers are, so it is masked off
  // before comparing.
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return;
  const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
  // The window manager pings too; only our own numbers are counted.
  if (message->window == root_ && message->format == 32 &&
      message->data.data32[0] == atom("_NET_WM_PING")) {
    pongs_.push_back(message->data.data32[1]);
  }
}

bool XDesktop::wait_until(const std::function<bool()>& done, int timeout_ms, int process_ended) {
  const int64_t deadline = platform::clock::monotonic_ms() + timeout_ms;
  for (;;) {
    // Waiting events are handled first, so that the condition sees ping answers that have already
    // come. It is asked at least once, even with a timeout of 0, and once more after the last poll
    // has run out.
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
      handle(e);
      std::free(e);
    }
    if (done()) return true;
    // Replies read while asking may have brought events with them.
    if (xcb_generic_event_t* e = xcb_poll_for_queued_event(connection_)) {
      handle(e);
      std::free(e);
      continue;
    }
    // On a broken connection poll would return at once each time, and the loop would spin until
    // the deadline.
    if (xcb_connection_has_error(connection_)) return false;
    const int64_t left = deadline - platform::clock::monotonic_ms();
    if (left <= 0) return false;
    pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {process_ended, POLLIN, 0}};
    ::poll(fds, process_ended >= 0 ? 2 : 1, static_cast<int>(left));
    if (process_ended >= 0 && (fds[1].revents & POLLIN)) {
      // The process may have answered just before it ended, so what it left behind is still
      // handled before the condition is asked a last time.
      while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
        handle(e);
        std::free(e);
      }
      return done();
    }
  }
}

bool XDesktop::ping(xcb_window_t window, int timeout_ms, int process_ended) {
  // A fresh number for each ping keeps a late answer to an earlier one from counting for this one.
  const uint32_t number = next_ping_++;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = atom("WM_PROTOCOLS");
  message.data.data32[0] = atom("_NET_WM_PING");
  message.data.data32[1] = number;
  message.data.data32[2] = window;
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection_);
  return wait_until([&] { return std::find(pongs_.begin(), pongs_.end(), number) != pongs_.end(); },
                    timeout_ms, process_ended);
}

void XDesktop::press_return(xcb_window_t window) {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto mapping = Own(xcb_get_keyboard_mapping_reply(
      connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr));
  if (!mapping) return;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int per = mapping->keysyms_per_keycode;
  xcb_keycode_t code = 0;
  for (int i = 0; i < count * per && code == 0; ++i) {
    // The table holds `per` symbols for each keycode, one keycode after another. With a lowest
    // keycode of 8 and 7 symbols each, index 196 belongs to keycode 8 + 28 = 36. X keycodes start
    // at 8, so 0 can stand for "not found yet".
    if (syms[i] == kReturnKeysym) code = static_cast<xcb_keycode_t>(setup->min_keycode + i / per);
  }
  for (uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
    xcb_key_press_event_t key{};
    key.response_type = type;
    key.detail = code;
    key.time = XCB_CURRENT_TIME;
    key.root = root_;
    key.event = window;
    key.same_screen = 1;
    xcb_send_event(connection_, 0, window,
                   type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                   reinterpret_cast<const char*>(&key));
  }
  xcb_flush(connection_);
}

}  // namespace gui_testing
