#pragma once
// The application object a dialog test needs (offscreen under ctest), made once per process.
class QApplication;

namespace testing_support {

QApplication& ui_test_app();

}  // namespace testing_support
