// The network group through the real engine and the simulated BMC: what the library writes
// comes back from the BMC as written, apart from what the BMC owns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/machine_info.h"
#include "engine/tests/sim_machine.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/config_documents.h"
#include "settings/config_image.h"
#include "settings/group_transfer.h"

namespace {

// Uses EXPECT because an ASSERT returns without a value and can't stand in a function that returns
// a string. After a failure the pointer may be null, which then gives an empty document.
std::string written_document() {
  char* text = static_cast<char*>(std::malloc(settings::kDocumentTextSize));
  EXPECT_EQ(settings::createJsonDataNetwork(text), 0);
  std::string document = text ? text : "";
  std::free(text);
  return document;
}

TEST(NetworkRoundTrip, WrittenGroupComesBackFromTheSimulatedBmc) {
  struct Case {
    const char* profile;
    int kind;
  } cases[] = {{"standard", 2}, {"blade", 2}, {"highend", 2}, {"highend", 81}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " kind " + std::to_string(c.kind));
    testing_support::TempSysroot root;
    platform::clock::TestClock clock;
    engine_testing::SimMachine machine(c.profile);
    ASSERT_EQ(getDeviceID(), 0);
    setNetworkKind(c.kind);
    const bool highend = is_HighendServer() == 1;

    ASSERT_EQ(get_bmcNetwork(), 0);
    auto& n = settings::config_image().NETWORKCONFIG.NETWORK;
    // Copied into a string, because n refers to the global image and the next get_bmcNetwork()
    // overwrites the address there.
    const std::string mac = n.BASIC.MACADDR;
    ASSERT_FALSE(mac.empty());
    std::strcpy(n.BASIC.HOSTNAME, "renamed \"bmc\"");
    std::strcpy(n.BASIC.IPADDR, "198.51.100.9");
    n.BASIC.DDNS = 1;
    std::strcpy(n.BASIC.MACADDR, "02:00:00:00:00:01");
    std::strcpy(n.ADDRFILTER.TYPE, "DENY");
    std::strcpy(n.ADDRFILTER.ADDRLIST, "203.0.113.5");
    std::strcpy(n.TIME.NTP.NTPADDR, "ntp.example.org");
    n.TIME.NTP.VALID = 1;
    settings::config_image().NETWORKCONFIG.SERVICE.SSH.PORT = 10022;
    // Taken while the image holds the changed MAC address, which the BMC won't adopt.
    const std::string written = written_document();
    ASSERT_EQ(set_bmcNetwork(), 0);

    // Moves the clock on by a minute, so a CURTIME kept from the first read wouldn't match the
    // wall time below.
    clock.advance_ms(60000);
    ASSERT_EQ(get_bmcNetwork(), 0);
    EXPECT_STREQ(n.BASIC.HOSTNAME, "renamed \"bmc\"");
    EXPECT_EQ(settings::config_image().NETWORKCONFIG.SERVICE.SSH.PORT, 10022);
    EXPECT_EQ(n.BASIC.MACADDR, mac);  // the BMC's own
    if (!highend) {
      EXPECT_EQ(n.TIME.CURTIME, platform::clock::wall_time());
    }
    // The read has put the BMC's own address back, so the changed one is set again; otherwise the
    // two documents would differ in that one field.
    std::strcpy(n.BASIC.MACADDR, "02:00:00:00:00:01");
    EXPECT_EQ(written_document(), written);
  }
}

TEST(NetworkRoundTrip, TheTwoNetworkKindsOfAHighendMachineAreSeparateBlocks) {
  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  engine_testing::SimMachine machine("highend");
  ASSERT_EQ(getDeviceID(), 0);
  // The kind selects the block that both transfers work on, so it has to be set before each of
  // them.
  setNetworkKind(81);
  ASSERT_EQ(get_bmcNetwork(), 0);
  std::strcpy(settings::config_image().NETWORKCONFIG.NETWORK.BASIC.HOSTNAME, "standby-renamed");
  ASSERT_EQ(set_bmcNetwork(), 0);

  setNetworkKind(2);
  ASSERT_EQ(get_bmcNetwork(), 0);
  EXPECT_STREQ(settings::config_image().NETWORKCONFIG.NETWORK.BASIC.HOSTNAME, "bmc-master");
  // The read for kind 2 replaced the image, so the name found now must have come from the BMC's
  // block for kind 81.
  setNetworkKind(81);
  ASSERT_EQ(get_bmcNetwork(), 0);
  EXPECT_STREQ(settings::config_image().NETWORKCONFIG.NETWORK.BASIC.HOSTNAME, "standby-renamed");
}

}  // namespace
