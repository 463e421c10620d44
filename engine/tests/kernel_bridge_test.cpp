// The bridge to the management engine on a real server: the engine's own exchange (flags, Send
// Message, Get Message) over the kernel's IPMI driver, with a scripted driver in its place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/machine_info.h"
#include "engine/me_bridge.h"
#include "engine/tests/kernel_machine.h"
#include "engine/tests/read_text.h"

namespace {

using testing_support::ScriptedIpmi;
using Bytes = std::vector<uint8_t>;

class KernelBridgeTest : public ::testing::Test {
 protected:
  KernelBridgeTest() {
    engine::clearMachineInfo();
    engine::setMeAddress({0x2C, 6});
  }

  engine_testing::KernelMachine machine;
  ScriptedIpmi& driver = machine.driver;
  const std::string& log = machine.log;
};

const uint8_t kCapabilities[] = {0x00, 0x10};  // Get Capabilities, domain 0, type 0x10

TEST_F(KernelBridgeTest, TheManagementEnginesAnswerEndsInTheEnginesHands) {
  int bridged = 0;
  driver.respond([&bridged](const ScriptedIpmi::Request& r) {
    if (r.addr_type != IPMI_IPMB_ADDR_TYPE) return std::vector{ScriptedIpmi::answer(r, {0xC1})};
    // The first bridged request goes unanswered; the engine asks again.
    if (++bridged == 1) return std::vector<ScriptedIpmi::Message>{};
    return std::vector{ScriptedIpmi::answer(r, {0x00, 0x57, 0x01, 0x00, 0x10, 0xC2, 0x01})};
  });

  const engine::NodeManagerAnswer answer =
      engine::nodeManagerRequest(protocol::OemGroupCommand::GetCapabilities, kCapabilities, 2);
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.code(), 0x00);
  EXPECT_EQ(answer.byte(0), 0x10);
  EXPECT_EQ(answer.u16(1), 0x01C2);
  EXPECT_EQ(engine::bridgedReply()[engine::kBridgedCommand], 0xC9);

  // Only the bridged requests reached the driver, addressed to the engine on the IPMB.
  const auto sent = driver.requests();
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& r : sent) {
    EXPECT_EQ(r.addr_type, IPMI_IPMB_ADDR_TYPE);
    EXPECT_EQ(r.channel, 6);
    EXPECT_EQ(r.slave_addr, 0x2C);
    EXPECT_EQ(r.netfn, 0x2E);
    EXPECT_EQ(r.cmd, 0xC9);
    EXPECT_EQ(r.data, (Bytes{0x57, 0x01, 0x00, 0x00, 0x10}));
  }
  const std::string text = engine_testing::readText(log);
  EXPECT_THAT(text, ::testing::ContainsRegex("Get Message Error(.|\n)*_ipmbAccess\\(\\) OK"));
}

// An engine that never answers costs no more over the kernel's driver than on a BMC of the
// simulator: the kernel's own retries of the IPMB request must not stretch the exchange's.
TEST_F(KernelBridgeTest, ASilentEngineIsGivenUpOnAsSoonAsOnTheSimulator) {
  driver.respond([](const ScriptedIpmi::Request& r) {
    if (r.addr_type == IPMI_IPMB_ADDR_TYPE) return std::vector<ScriptedIpmi::Message>{};
    return std::vector{ScriptedIpmi::answer(r, {0x00})};
  });
  engine::enableDataLog();
  const int64_t start = platform::clock::monotonic_ms();
  EXPECT_EQ(engine::nodeManagerRequest(protocol::OemGroupCommand::GetCapabilities, kCapabilities, 2)
                .result,
            -1);
  EXPECT_LE(platform::clock::monotonic_ms() - start, 5500);
  EXPECT_LE(driver.opens(), 1);  // the thread's file, kept through all its requests
  EXPECT_LE(engine_testing::readLines(log).size(), 40u);
  const auto sent = driver.requests();
  ASSERT_EQ(sent.size(), 10u);  // the engine's ten attempts, each sent once by the kernel
  for (const auto& r : sent) {
    EXPECT_EQ(r.addr_type, IPMI_IPMB_ADDR_TYPE);
    EXPECT_EQ(r.retries, 0);
    EXPECT_GT(r.retry_time_ms, 0u);
  }
}

}  // namespace
