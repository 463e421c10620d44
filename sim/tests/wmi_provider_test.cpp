#include <gtest/gtest.h>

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
  sim::WmiService wmi(machine);
  machine.script_completion_codes(0x06, 0x01, {}, {0x00, 0xC0});

  const uint8_t request[] = {0x18, 0x01};
  uint8_t out[127];
  uint32_t len = 0;
  ASSERT_EQ(ipmiAccess(0x810C3C44, request, 2, out, sizeof out, &len), 0);
  ASSERT_EQ(len, 2u + 1 + 15);  // NetFn, command, completion code, the profile's 15 data bytes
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

TEST_F(SimWmiTest, BiosVersionFallsBackToTheMachinesWmiWhenTheDriverFails) {
  sim::Simulator machine("standard");
  sim::WmiService wmi(machine);
  machine.fail_open("SMBIOS");
  char buffer[32] = {};
  EXPECT_EQ(getBiosVersion(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "4.6.1234");
  wmi.provider().fail(platform::wmi::Step::ConnectServer, platform::wmi::hr::kInvalidNamespace);
  EXPECT_EQ(getBiosVersion(buffer, sizeof buffer), -1);
}

}  // namespace
