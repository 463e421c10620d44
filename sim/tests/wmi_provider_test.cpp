/*
 * Checks that requests made through WMI end at the same simulated BMC as those made through the
 * driver. Each test starts a simulator and a WmiService on it, then calls the client functions
 * ipmiAccess and getBiosVersion. Knobs set on the machine thus show up in WMI answers, while
 * failures of WMI itself are set on the provider.
 */
#include <gtest/gtest.h>

#include <utility>

#include "device/ipmiaccess/brastow.h"
#include "device/sysinfo/quillon.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/simulator.h"
#include "sim/wmi_provider.h"

namespace {

class SimWmiTest : public testing::Test {
 protected:
  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_;
};

TEST_F(SimWmiTest, IpmiRequestsThroughWmiReachTheSimulatedBmc) {
  sim::Simulator machine("standard");
  // Declared after the machine so that it is destroyed first: its IPMI handler holds a reference
  // to the simulator.
  sim::WmiService wmi(machine);
  machine.script_completion_codes(0x06, 0x01, {}, {0x00, 0xC0});

  const uint8_t request[] = {0x18, 0x01};
  uint8_t out[127];
  uint32_t len = 0;
  ASSERT_EQ(ipmiAccess(0x810C3C44, request, 2, out, sizeof out, &len), 0);
  ASSERT_EQ(len, 2u + 1 + 15);  // NetFn, command, completion code, the profile's 15 data bytes
  // The caller sees the request's own NetFn byte, not the response's 0x1C, because ResponseData
  // leaves out NetFn and command.
  EXPECT_EQ(out[0], 0x18);
  EXPECT_EQ(out[2], 0x00);
  EXPECT_EQ(out[3], 0x88);  // the profile's device ID
  ASSERT_EQ(ipmiAccess(0x810C3C44, request, 2, out, sizeof out, &len), 0);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(out[2], 0xC0);

  const auto journal = machine.journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].device, "IPMIDEV");
  EXPECT_EQ(journal[0].request, (std::vector<uint8_t>{0x18, 0x01}));
  EXPECT_EQ(wmi.provider().ipmi_calls().size(), 2u);
}

// RequestResponseEx answers C3 for a request the BMC leaves unanswered, after the silence cost;
// an answer costs nothing.
TEST_F(SimWmiTest, TheBmcsSilenceAnswersC3AfterItsCost) {
  sim::Simulator machine("standard");
  sim::WmiService wmi(machine);
  // The completion code of a Get Device ID, and the milliseconds it took.
  const auto ask = [&] {
    const uint8_t request[] = {0x18, 0x01};
    uint8_t out[127] = {};
    uint32_t len = 0;
    const int64_t before = clock_.elapsed_ms();
    EXPECT_EQ(ipmiAccess(0x810C3C44, request, 2, out, sizeof out, &len), 0);
    EXPECT_GE(len, 3u);
    return std::pair{out[2], clock_.elapsed_ms() - before};
  };
  for (const int64_t cost : {int64_t{0}, int64_t{4000}}) {
    machine.set_silence_cost(cost);
    machine.script(sim::Target::Bmc, {0x06, 0x01, {}}, {sim::Answer::drop()});
    EXPECT_EQ(ask(), std::pair(uint8_t{0xC3}, cost)) << "dropped";
    // The dropped answer above is used up, so this silence comes from the window alone. At 60000
    // ms it outlasts the cost of 4000.
    machine.begin_reset(60000);
    EXPECT_EQ(ask(), std::pair(uint8_t{0xC3}, cost)) << "in a reset";
    machine.clear_knobs();
    EXPECT_EQ(ask(), std::pair(uint8_t{0x00}, int64_t{0})) << "answered";
  }
}

TEST_F(SimWmiTest, BiosVersionFallsBackToTheMachinesWmiWhenTheDriverFails) {
  sim::Simulator machine("standard");
  sim::WmiService wmi(machine);
  // No count is given, so the driver keeps failing and both calls below depend on WMI.
  machine.fail_open("SMBIOS");
  char buffer[32] = {};
  EXPECT_EQ(getBiosVersion(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "4.6.1234");
  wmi.provider().fail(platform::wmi::Step::ConnectServer, platform::wmi::hr::kInvalidNamespace);
  EXPECT_EQ(getBiosVersion(buffer, sizeof buffer), -1);
}

}  // namespace
