// FRU data over the kernel's IPMI driver of a real server (scripted here): a long answer reaches
// the engine whole, and fails, never overruns, the 127-byte buffer of an outside caller.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ipmi_request.h"
#include "engine/maintenance.h"
#include "engine/tests/kernel_machine.h"

namespace {

using testing_support::ScriptedIpmi;
using Bytes = std::vector<uint8_t>;

TEST(KernelFruTest, ABmcThatReturnsTwoHundredBytesAtOnceIsReadWhole) {
  engine_testing::KernelMachine machine;
  Bytes image(1024);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
  machine.driver.respond([&image](const ScriptedIpmi::Request& r) {
    if (r.netfn != 0x0A || r.cmd != 0x11 || r.data.size() != 4) {
      return std::vector{ScriptedIpmi::answer(r, {0xC1})};
    }
    const size_t offset = r.data[1] | r.data[2] << 8;
    Bytes answer = {0x00, r.data[3]};
    answer.insert(answer.end(), image.begin() + static_cast<long>(offset),
                  image.begin() + static_cast<long>(offset + r.data[3]));
    return std::vector{ScriptedIpmi::answer(r, answer)};
  });

  Bytes back(200, 0xEE);
  EXPECT_EQ(readFruData(back.data(), 0x40, 200), 0);
  EXPECT_EQ(back, Bytes(image.begin() + 0x40, image.begin() + 0x40 + 200));
  ASSERT_EQ(machine.driver.requests().size(), 1u);
  EXPECT_EQ(machine.driver.requests()[0].data, (Bytes{2, 0x40, 0x00, 200}));
}

TEST(KernelFruTest, ALongAnswerFailsTheExportedCommandWithItsSmallerBuffer) {
  engine_testing::KernelMachine machine;
  machine.driver.respond([](const ScriptedIpmi::Request& r) {
    Bytes answer = {0x00, 200};
    answer.resize(2 + 200, 0x5A);
    return std::vector{ScriptedIpmi::answer(r, answer)};
  });
  uint8_t request[] = {0x0A << 2, 0x11, 2, 0x00, 0x00, 200};
  // As an outside tool gives it: 127 bytes, the guard bytes behind them untouched.
  uint8_t buffer[127 + 16] = {};
  std::fill(std::begin(buffer) + 127, std::end(buffer), 0xA5);
  BmcCommandDesc desc{request, buffer, sizeof request, 0};
  EXPECT_EQ(bmcCommand(&desc), -1);
  EXPECT_TRUE(
      std::all_of(std::begin(buffer) + 127, std::end(buffer), [](uint8_t b) { return b == 0xA5; }));
}

}  // namespace
