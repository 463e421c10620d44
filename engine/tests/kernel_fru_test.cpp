// FRU data over the kernel's IPMI driver of a real server (scripted here): a long answer reaches
// the engine whole.
#include <gtest/gtest.h>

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

}  // namespace
