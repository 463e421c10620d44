#pragma once
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "platform/ui/testing/ui_test_app.h"

// Every dialog test: the application object, its own sysroot and the test clock.
class UiTest : public ::testing::Test {
 protected:
  UiTest() { testing_support::ui_test_app(); }

  testing_support::TempSysroot sysroot_;
  platform::clock::TestClock clock_;
};
