#include "platform/ui/testing/ui_test_app.h"

#include <QApplication>
#include <cstdlib>

namespace testing_support {

QApplication& ui_test_app() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "halwick-test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: input devices that QTest registers must not outlive it at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace testing_support
