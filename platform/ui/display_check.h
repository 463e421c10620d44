#pragma once
// Whether the toolkit can reach its display, asked before its application object exists: the
// toolkit ends the process (abort, with a core) in that object's constructor when it cannot.
#include <string>

namespace platform::ui {

struct DisplayCheck {
  bool usable = true;
  std::string display;  // the X display tried (-display's value, else DISPLAY's); empty: none set
};

// The toolkit's platform is `-platform NAME` among the arguments, else QT_QPA_PLATFORM. Without
// one, or with xcb, the X display must accept a connection; any other platform (offscreen, ...)
// is left to the toolkit.
DisplayCheck check_display(int argc, char** argv);

}  // namespace platform::ui
