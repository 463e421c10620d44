// The management engine's Node Manager and the battery controller settings, as a client on the
// driver sees them.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/control.h"
#include "sim/simulator.h"
#include "sim/tests/ipmi_client.h"
#include "protocol/message.h"

namespace {

using simtest::bridge;
using simtest::Bytes;
using simtest::ipmi;

constexpr uint8_t kAddress = 0x2C;
constexpr uint8_t kChannel = 6;

class NodeManagerHandlersTest : public testing::Test {
 protected:
  // A Node Manager request; the answer's completion code and data after the manufacturer ID.
  std::pair<uint8_t, Bytes> nm(uint8_t command, Bytes body) {
    Bytes msg = {0xB8, command, 0x57, 0x01, 0x00};
    protocol::append(msg, body);
    auto reply = bridge(msg, kAddress, kChannel);
    if (!reply || reply->size() < 10) return {0xFF, {}};
    // Get Message: 3 head bytes, channel, NetFn, checksum, rsSA, seq, command, code, data, sum.
    Bytes data = reply->size() > 14 ? Bytes(reply->begin() + 13, reply->end() - 1) : Bytes{};
    return {(*reply)[9], data};
  }

  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_;
};

TEST_F(NodeManagerHandlersTest, PoliciesAreKeptAcrossARestart) {
  {
    sim::Simulator machine("standard");
    // Policy 2 is missing; the engine names the next one of the domain.
    EXPECT_EQ(nm(0xC2, {0x00, 0x02}), (std::pair<uint8_t, Bytes>{0x80, {0x04}}));
    EXPECT_EQ(nm(0xC2, {0x00, 0x04}).first, 0x00);
    const Bytes policy = {0x10, 0x02, 0x30, 0x01, 0x2C, 0x01, 0x10, 0x27, 0, 0, 0, 0, 0x10, 0x0E};
    EXPECT_EQ(nm(0xC1, policy).first, 0x00);
    // A limit beyond the engine's capability is refused.
    Bytes too_high = policy;
    too_high[4] = 0xF5;  // 501 W
    EXPECT_EQ(nm(0xC1, too_high).first, 0x84);
    // Removing a policy that does not exist.
    EXPECT_EQ(nm(0xC1, {0x00, 0x09, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).first, 0x80);
  }
  sim::Simulator machine("standard");
  const auto [code, data] = nm(0xC2, {0x00, 0x02});
  EXPECT_EQ(code, 0x00);
  EXPECT_EQ(data, (Bytes{0x10, 0x30, 0x01, 0x2C, 0x01, 0x10, 0x27, 0, 0, 0, 0, 0x10, 0x0E}));
  // The clear leaves no policy.
  EXPECT_EQ(nm(0xDF, {0x02}).first, 0x00);
  EXPECT_EQ(nm(0xC2, {0x00, 0x01}), (std::pair<uint8_t, Bytes>{0x80, {0x00}}));
}

TEST_F(NodeManagerHandlersTest, AnswersArriveAfterTheEngineLatency) {
  sim::Simulator machine("standard");
  EXPECT_EQ(sim::run_control(machine, {"me-latency", "100"}), "");
  ASSERT_EQ(ipmi(simtest::send_message_frame({0x18, 0x01}, kAddress, kChannel))->at(2), 0x00);
  EXPECT_EQ(ipmi({0x18, 0x31})->at(3), 0x00) << "nothing has arrived yet";
  EXPECT_EQ(ipmi({0x18, 0x33})->at(2), 0x80);
  clock_.advance_ms(100);
  EXPECT_EQ(ipmi({0x18, 0x31})->at(3), 0x01);
  EXPECT_EQ(ipmi({0x18, 0x33})->at(2), 0x00);
  // Requests for an address where nobody sits are not acknowledged.
  EXPECT_EQ(ipmi(simtest::send_message_frame({0x18, 0x01}, 0x30, kChannel))->at(2), 0x83);

  // Several latencies: one per Send Message in turn, then from the first again.
  EXPECT_EQ(sim::run_control(machine, {"me-latency", "300", "100"}), "");
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(ipmi(simtest::send_message_frame({0x18, 0x01}, kAddress, kChannel))->at(2), 0x00);
  }
  clock_.advance_ms(100);
  EXPECT_EQ(ipmi({0x18, 0x33})->at(2), 0x00);  // the second
  EXPECT_EQ(ipmi({0x18, 0x33})->at(2), 0x80);
  clock_.advance_ms(200);
  EXPECT_EQ(ipmi({0x18, 0x33})->at(2), 0x00);  // the first and the third
  EXPECT_EQ(ipmi({0x18, 0x33})->at(2), 0x00);
  EXPECT_EQ(ipmi({0x18, 0x33})->at(2), 0x80);
}

TEST_F(NodeManagerHandlersTest, LateAnswersQueueAsOnABmc) {
  sim::Simulator machine("standard");
  // Answers come in the order they arrive: a slow one is overtaken by a later, faster one.
  machine.set_me_latency(120);
  ipmi(simtest::send_message_frame({0xB8, 0xC9, 0x57, 0x01, 0x00, 0x00, 0x10}, kAddress, kChannel));
  machine.set_me_latency(20);
  ipmi(simtest::send_message_frame({0x18, 0x01}, kAddress, kChannel));
  clock_.advance_ms(50);
  // Clearing the flags drops only what has arrived; the slow answer is still on its way.
  EXPECT_EQ(ipmi({0x18, 0x30, 0x01})->at(2), 0x00);
  EXPECT_EQ(ipmi({0x18, 0x31})->at(3), 0x00);
  clock_.advance_ms(100);
  const Bytes late = *ipmi({0x18, 0x33});
  ASSERT_GT(late.size(), 9u);
  EXPECT_EQ(late[8], 0xC9);
  EXPECT_EQ(ipmi({0x18, 0x33})->at(2), 0x80);

  // A full queue loses the answers that arrive after it filled; the first ones stay.
  machine.set_me_latency(0);
  for (uint8_t i = 0; i < 20; ++i) {
    ipmi(simtest::send_message_frame({0xB8, 0xC2, 0x57, 0x01, 0x00, 0x00, i}, kAddress, kChannel));
  }
  int queued = 0;
  for (std::optional<Bytes> m = ipmi({0x18, 0x33}); m && m->at(2) == 0x00; m = ipmi({0x18, 0x33})) {
    ++queued;
  }
  EXPECT_EQ(queued, 16);
}

TEST_F(NodeManagerHandlersTest, BmcReportsOnTheEngine) {
  sim::Simulator machine("standard");
  EXPECT_EQ(*ipmi({0xF8, 0xC7}), (Bytes{0xFC, 0xC7, 0x00, 0x00}));
  const Bytes power = *ipmi({0xF8, 0x2E, 0x0D, 0x01, 0x00, 0x0D});
  ASSERT_EQ(power.size(), 18u);
  EXPECT_EQ(power[9] | power[10] << 8, 450);
  EXPECT_EQ(power[15] | power[16] << 8, 110);
  EXPECT_EQ(power[17], 0x00) << "safe power capping offered";
  EXPECT_EQ(*ipmi({0xF8, 0x0D, 0x00, 0x1A}), (Bytes{0xFC, 0x0D, 0x00, 0x00, 0x1A, '6'}));
}

TEST_F(NodeManagerHandlersTest, BatterySettingsAreValidatedAndKept) {
  sim::Simulator machine("nopilot3");
  EXPECT_EQ(*ipmi({0xF8, 0xAC}),
            (Bytes{0xFC, 0xAC, 0x00, 0x03, 0x1E, 0x2C, 0x01, 0x00, 0x58, 0x02}));
  EXPECT_EQ(ipmi({0xF8, 0xAB, 0x04, 1, 1, 0, 0, 1, 0})->at(2), 0xCC) << "unknown flag bit";
  EXPECT_EQ(ipmi({0xF8, 0xAB, 0x01, 1, 1})->at(2), 0xC7);
  EXPECT_EQ(ipmi({0xF8, 0xAB, 0x01, 5, 6, 0, 0, 7, 0})->at(2), 0x00);
  EXPECT_EQ(*ipmi({0xF8, 0xAC}), (Bytes{0xFC, 0xAC, 0x00, 0x01, 5, 6, 0, 0, 7, 0}));
  EXPECT_EQ(ipmi({0xB8, 0x21, 0x0A, 0x3C, 0x00, 0x47, 0x0C})->at(2), 0xC1) << "the other form";
}

}  // namespace
