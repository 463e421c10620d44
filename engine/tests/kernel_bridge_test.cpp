// The bridge to the management engine on a real server: the engine's own exchange (flags, Send
// Message, Get Message) over the kernel's IPMI driver, with a scripted driver in its place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/initialize.h"
#include "engine/machine_info.h"
#include "engine/me_bridge.h"
#include "engine/tests/bmc_behind_driver.h"
#include "engine/tests/fresh_engine.h"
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
// simulator: the kernel's own retries of the IPMB request must not stretch the exchange's. The
// kernel answers the message steps itself, so nothing of the BMC came through the exchange: the
// BMC is asked once whether it is there before the silence is taken as the engine's.
TEST_F(KernelBridgeTest, ASilentEngineIsGivenUpOnAsSoonAsOnTheSimulator) {
  driver.respond([](const ScriptedIpmi::Request& r) {
    if (r.addr_type == IPMI_IPMB_ADDR_TYPE) return std::vector<ScriptedIpmi::Message>{};
    return std::vector{ScriptedIpmi::answer(r, {0x00, 0x20, 0x01, 0x01, 0x23, 0x02})};
  });
  engine::enableDataLog();
  const int64_t start = platform::clock::monotonic_ms();
  EXPECT_EQ(engine::nodeManagerRequest(protocol::OemGroupCommand::GetCapabilities, kCapabilities, 2)
                .outcome,
            engine::Bridged::NoAnswer);
  EXPECT_LE(platform::clock::monotonic_ms() - start, 5500);
  EXPECT_LE(driver.opens(), 1);  // the thread's file, kept through all its requests
  EXPECT_LE(engine_testing::readLines(log).size(), 40u);
  const auto sent = driver.requests();
  ASSERT_EQ(sent.size(), 11u);
  for (size_t i = 0; i < 10; ++i) {  // the engine's ten attempts, each sent once by the kernel
    EXPECT_EQ(sent[i].addr_type, IPMI_IPMB_ADDR_TYPE);
    EXPECT_EQ(sent[i].retries, 0);
    EXPECT_GT(sent[i].retry_time_ms, 0u);
  }
  EXPECT_EQ(sent[10].addr_type, IPMI_SYSTEM_INTERFACE_ADDR_TYPE);
  EXPECT_EQ(sent[10].cmd, 0x01);  // Get Device ID
  EXPECT_THAT(engine_testing::readText(log),
              ::testing::HasSubstr("Management engine silent through 10 attempts"));
}

// A BMC that has gone looks like a silent engine on the kernel's driver, whose backend answers
// the message steps itself: the BMC's own silence to a request of its own tells them apart. No
// verdict on the engine is kept, and the exchange fails as one the BMC failed, within the time
// a request waits for the BMC's word after the exchange's own attempts.
TEST_F(KernelBridgeTest, ABmcThatHasGoneIsNoSilentEngine) {
  driver.respond([](const ScriptedIpmi::Request& r) {
    if (r.addr_type == IPMI_IPMB_ADDR_TYPE) return std::vector<ScriptedIpmi::Message>{};
    // The kernel's own answer once its timeout has passed.
    ScriptedIpmi::Message timeout = ScriptedIpmi::answer(r, {0xC3});
    timeout.delay_ms = 4000;
    return std::vector{timeout};
  });
  const int64_t start = platform::clock::monotonic_ms();
  EXPECT_EQ(engine::nodeManagerRequest(protocol::OemGroupCommand::GetCapabilities, kCapabilities, 2)
                .outcome,
            engine::Bridged::BmcFailed);
  EXPECT_LE(platform::clock::monotonic_ms() - start, 5500 + 8000);
  const std::string text = engine_testing::readText(log);
  EXPECT_THAT(text, ::testing::HasSubstr("No answer from the BMC (timeout C3) to the Get Device "
                                         "ID asked after 10 attempts that heard nothing of the "
                                         "BMC: the exchange failed"));
  EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("Management engine silent")));
}

// The kernel passes the BMC's "not now" to its own Send Message on as the bridged request's
// answer, a completion code alone, at once: it is the BMC's word on the Send Message, asked
// again in the exchange's next attempt, never an answer of the engine.
TEST_F(KernelBridgeTest, TheBmcsNotNowToTheKernelsSendMessageIsTheBmcs) {
  int bridged = 0;
  driver.respond([&bridged](const ScriptedIpmi::Request& r) {
    if (r.addr_type != IPMI_IPMB_ADDR_TYPE) return std::vector{ScriptedIpmi::answer(r, {0x00})};
    if (++bridged <= 2) return std::vector{ScriptedIpmi::answer(r, {0xD2})};
    return std::vector{ScriptedIpmi::answer(r, {0x00, 0x57, 0x01, 0x00, 0x10, 0xC2, 0x01})};
  });
  const engine::NodeManagerAnswer answer =
      engine::nodeManagerRequest(protocol::OemGroupCommand::GetCapabilities, kCapabilities, 2);
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.u16(1), 0x01C2);
  EXPECT_EQ(bridged, 3);
  const std::string text = engine_testing::readText(log);
  EXPECT_THAT(text, ::testing::HasSubstr("Send Message Error: Initialising (D2) from the BMC to "
                                         "the Send Message"));
  EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("management engine")));
}

// A start on the kernel's driver, with the standard machine's BMC behind it. The kernel answers
// the message steps of a bridged request itself, so they say nothing of the BMC: a BMC that
// falls silent while the ECO probe bridges its steps fails the start within the start's bound,
// as it does at every other moment, and an engine silent behind a BMC that answers still leaves
// the start at 0, with the probe open for the ECO pages.
class KernelStartTest : public ::testing::Test {
 protected:
  KernelStartTest() {
    engine_testing::freshEngine();
    setLogFilePath(machine.log.c_str());
    engine_testing::KernelMachine::writeSmbiosTables(machine.root.path(), "R4.6.9");
    sim::Simulator::Options unserved;
    unserved.in_process = false;
    bmc = std::make_unique<sim::Simulator>("standard", unserved);
  }

  // From the first bridged request on, the BMC answers no request of the system interface (the
  // kernel answers C3 after its timeout, 4 s) and none of the IPMB (the kernel gives each up
  // after its retries); only the IPMB when `onlyTheEngine`.
  void silentFromTheFirstBridgedRequest(bool onlyTheEngine) {
    driver.respond([this, onlyTheEngine, behind = engine_testing::bmcBehindTheDriver(*bmc)](
                       const ScriptedIpmi::Request& r) -> std::vector<ScriptedIpmi::Message> {
      if (r.addr_type == IPMI_IPMB_ADDR_TYPE && !silentFrom) {
        silentFrom = platform::clock::monotonic_ms();
      }
      if (!silentFrom) return behind(r);
      if (r.addr_type == IPMI_IPMB_ADDR_TYPE) return {};
      if (onlyTheEngine) return behind(r);
      ScriptedIpmi::Message timeout = ScriptedIpmi::answer(r, {0xC3});
      timeout.delay_ms = 4000;
      return {timeout};
    });
  }

  engine_testing::KernelMachine machine;
  ScriptedIpmi& driver = machine.driver;
  std::unique_ptr<sim::Simulator> bmc;
  std::optional<int64_t> silentFrom;
};

TEST_F(KernelStartTest, ABmcGoneWhileTheProbeBridgesFailsTheStart) {
  silentFromTheFirstBridgedRequest(false);
  EXPECT_EQ(initializeBmcConfig(), -1);
  ASSERT_TRUE(silentFrom.has_value());
  EXPECT_LE(platform::clock::monotonic_ms() - *silentFrom, 30000);
  const std::string text = engine_testing::readText(machine.log);
  EXPECT_THAT(text, ::testing::HasSubstr("No word from the BMC for"));
  EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("Management engine silent")));
}

TEST_F(KernelStartTest, AnEngineSilentBehindABmcThatAnswersLeavesTheProbeOpen) {
  silentFromTheFirstBridgedRequest(true);
  EXPECT_EQ(initializeBmcConfig(), 0);
  EXPECT_EQ(engine::machineInfo().ecoProbeState, 2u);
  EXPECT_THAT(engine_testing::readText(machine.log),
              ::testing::HasSubstr("Management engine silent through 10 attempts"));
}

}  // namespace
