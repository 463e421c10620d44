// The Orrin program: the application runs its start-up and its main dialog, then ends.
#include <QApplication>

#include "gui/halwick_app.h"
#include "platform/module.h"
#include "platform/ui/toolkit_language.h"

int main(int argc, char** argv) {
  if (!CheckDisplay(argc, argv)) return kExitNoDisplay;
  QApplication app(argc, argv);
  platform::ui::use_toolkit_language(platform::ui_language());
  theApp.InitInstance();
  return theApp.ExitInstance();
}
