// COM security of the process, which can be set once only.
#include <gtest/gtest.h>

#include "platform/wmi.h"

namespace {

namespace wmi = platform::wmi;

// Later attempts are too late, as on Windows.
TEST(WmiSecurity, ProcessSecurityIsSetOnce) {
  ASSERT_EQ(wmi::co_initialize(), wmi::hr::kOk);
  EXPECT_EQ(wmi::co_initialize_security(), wmi::hr::kOk);
  EXPECT_EQ(wmi::co_initialize_security(), wmi::hr::kTooLate);
  wmi::co_uninitialize();
}

}  // namespace
