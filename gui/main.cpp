// The Orrin program: the application runs its start-up and its main dialog, then ends.
#include <QApplication>

#include "gui/halwick_app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  theApp.InitInstance();
  return 0;
}
