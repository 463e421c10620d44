/*
 * Runs the hexadecimal reader over a table of texts and the watchdog check against a device that
 * is absent, served, or served but refusing to open.
 */
#include <gtest/gtest.h>

#include "device/setup/setup.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/testing/temp_sysroot.h"

namespace {

TEST(HexStrToLongTest, ReadsUnsignedHexadecimalText) {
  // "ffffffff" is the largest value that fits; "100000000" is one above it and gives the same
  // result, so callers cannot tell the two apart.
  const std::pair<const char*, uint32_t> cases[] = {
      {"1F", 31},
      {"ffffffff", 4294967295u},
      {"xyz", 0},
      {"", 0},
      {"  0x1a2B", 0x1A2B},
      {"0X10", 16},
      {"12g4", 0x12},
      {"0x", 0},
      {"0xg", 0},
      {"7fffffff", 0x7FFFFFFF},
      {"100000000", 0xFFFFFFFFu},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(HexStrToLong(text), value) << text;
  }
  EXPECT_EQ(HexStrToLong(nullptr), 0u);
}

TEST(CheckWDTDriverTest, TellsWhetherTheWatchdogDeviceOpensWithoutWaiting) {
  testing_support::TempSysroot sysroot;
  platform::clock::TestClock clock;
  EXPECT_EQ(CheckWDTDriver(), 0);
  int requests = 0;
  platform::device::serve_in_process("WDTDEV",
                                     [&requests](uint32_t, const std::vector<uint8_t>&, uint32_t) {
                                       ++requests;
                                       return platform::device::IoctlReply{true, {}};
                                     });
  EXPECT_EQ(CheckWDTDriver(), 1);
  // The last function answers false, which makes the open fail although a device of that name is
  // served.
  platform::device::serve_in_process(
      "WDTDEV",
      [](uint32_t, const std::vector<uint8_t>&, uint32_t) {
        return platform::device::IoctlReply{};
      },
      [] { return false; });
  EXPECT_EQ(CheckWDTDriver(), 0);
  // The check only opens and closes the device, so the first handler was never asked anything.
  EXPECT_EQ(requests, 0);
  EXPECT_EQ(clock.sleep_count(), 0u);
}

}  // namespace
