#pragma once
// Whether the toolkit can reach its display, asked before its application object exists: the
// toolkit ends the process (abort, with a core) in that object's constructor when it cannot.
#include <string>

namespace platform::ui {

struct DisplayCheck {
  bool usable = true;
  std::string display;   // the X display tried; empty: none named
  std::string named_by;  // where that name came from: the option as given ("-display") or DISPLAY
};

// Decides as the toolkit does. Its platforms are `-platform LIST` among the arguments, else
// QT_QPA_PLATFORM, else its default (wayland, then xcb, in a Wayland session; xcb elsewhere): a
// list of names separated by ';', each with options after ':', tried in order until one starts.
// xcb starts when its X display accepts a connection, wayland when a Wayland display does; any
// other platform (offscreen, ...) is left to the toolkit. Unusable only when the toolkit would
// have tried xcb and found no platform of the list to start.
DisplayCheck check_display(int argc, char** argv);

}  // namespace platform::ui
