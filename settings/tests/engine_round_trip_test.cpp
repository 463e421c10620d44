// Settings groups through the whole stack: documents, the engine's block transfer and log, the
// IPMI access library and the in-process simulated BMC.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/config_block.h"
#include "engine/engine_log.h"
#include "engine/machine_info.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/config_image.h"
#include "settings/engine_calls.h"
#include "settings/group_transfer.h"
#include "settings/tests/image_secrets.h"
#include "sim/simulator.h"

namespace {

// The image is shared by the whole program, so values left by one fetch or test are still there
// for the next.
auto& image() { return settings::config_image(); }

// A file that can't be opened gives an empty string, so a check that some text is absent also
// needs proof that the log was read.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The library bound to the engine, on a simulated machine of one profile as it came.
class OnTheSimulatedBmc {
 public:
  explicit OnTheSimulatedBmc(const char* profile)
      : machine_(profile), previous_(settings::engine()) {
    // The log path is set and older machine information cleared before the first BMC call.
    // checkTargetMachine runs only if getDeviceID succeeded, as it is given the device id from the
    // machine information.
    setLogFilePath(log_.c_str());
    engine::clearMachineInfo();
    identified_ = getDeviceID() == 0 && checkTargetMachine(engine::machineInfo().deviceId) == 0;
    engine::enableDataLog();
    // The entries are matched by position. The destructor puts the former set back, so later tests
    // don't inherit these calls.
    settings::engine() = settings::EngineCalls{
        PutLog,           getBmcBackupData, setBmcBackupData, getNetworkKind,  is_Blade,
        is_HighendServer, is_IPv6,          is_Guid,          is_DhcpClientId, is_MailAlert};
  }
  ~OnTheSimulatedBmc() { settings::engine() = previous_; }

  bool ready() const { return identified_; }
  std::string log() const { return file_text(log_); }

 private:
  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_;
  sim::Simulator machine_;
  // Built from root_, so it must stay declared after it; members are initialized in declaration
  // order.
  std::string log_ = root_.file("BMC_Access.txt");
  settings::EngineCalls previous_;
  bool identified_ = false;
};

TEST(EngineRoundTrip, GroupsWrittenThroughTheEngineComeBack) {
  for (const char* profile : {"standard", "highend"}) {
    SCOPED_TRACE(profile);
    OnTheSimulatedBmc bmc(profile);
    ASSERT_TRUE(bmc.ready()) << bmc.log();
    // Fetching first fills the image from this fresh machine, so the later store sends back the
    // BMC's own values except for the edited fields.
    ASSERT_EQ(get_bmcUserAccount(), 0) << bmc.log();
    ASSERT_EQ(get_bmcAlert(), 0) << bmc.log();
    ASSERT_EQ(get_bmcOperation(), 0) << bmc.log();
    // The quotes have to be escaped in the JSON document and restored on the way back.
    std::strcpy(image().USERACCOUNTCONFIG.USERINFO[6].USERNAME, "remote \"ops\"");
    std::strcpy(image().USERACCOUNTCONFIG.ACTIVEDIRECTORY.GROUP[0].GROUPNAME,
                std::string(255, 'g').c_str());
    std::strcpy(image().ALERTCONFIG.SNMP.DST[1].ADDR, "198.51.100.99");
    std::strcpy(image().ALERTCONFIG.SMTP.HEADER.SUBJECT, "changed");
    image().OPERATIONCONFIG.REMOTEMEDIA.PORTENC = 15124;
    ASSERT_EQ(set_bmcUserAccount(), 0);
    ASSERT_EQ(set_bmcAlert(), 0);
    ASSERT_EQ(set_bmcOperation(), 0);

    // The local copies are wiped or changed after the store, so the values expected below have to
    // come from the BMC, except for the mail subject on the highend machine.
    std::memset(&image().USERACCOUNTCONFIG, 0, sizeof image().USERACCOUNTCONFIG);
    std::strcpy(image().ALERTCONFIG.SMTP.HEADER.SUBJECT, "local");
    image().ALERTCONFIG.SNMP.DST[1].ADDR[0] = '\0';
    image().OPERATIONCONFIG.REMOTEMEDIA.PORTENC = 0;
    ASSERT_EQ(get_bmcUserAccount(), 0) << bmc.log();
    ASSERT_EQ(get_bmcAlert(), 0) << bmc.log();
    ASSERT_EQ(get_bmcOperation(), 0) << bmc.log();
    EXPECT_STREQ(image().USERACCOUNTCONFIG.USERINFO[6].USERNAME, "remote \"ops\"");
    // The image was zeroed, so this id was filled in by the fetch; it is 8 for the entry at index
    // 6, so it can't be taken for the array index.
    EXPECT_EQ(image().USERACCOUNTCONFIG.USERINFO[6].USERID, 8);
    EXPECT_EQ(std::string(image().USERACCOUNTCONFIG.ACTIVEDIRECTORY.GROUP[0].GROUPNAME),
              std::string(255, 'g'));
    EXPECT_STREQ(image().ALERTCONFIG.SNMP.DST[1].ADDR, "198.51.100.99");
    // Only a machine with mail alerts writes and reads the mail part.
    EXPECT_STREQ(image().ALERTCONFIG.SMTP.HEADER.SUBJECT,
                 std::strcmp(profile, "standard") == 0 ? "changed" : "local");
    EXPECT_EQ(image().OPERATIONCONFIG.REMOTEMEDIA.PORTENC, 15124);
  }
}

// The BMC keeps its current and default extended sets and its measured power values.
TEST(EngineRoundTrip, HighendGroupsKeepWhatTheBmcOwns) {
  OnTheSimulatedBmc bmc("highend");
  ASSERT_TRUE(bmc.ready()) << bmc.log();
  ASSERT_EQ(get_bmcExtension(), 0) << bmc.log();
  ASSERT_EQ(get_bmcPowerCapHighend(), 0) << bmc.log();
  // Both are copies, not references; otherwise the edits below would change the expected values
  // too.
  const auto current = image().EXTENDEDCONFIG_CURRENT;
  const auto power = image().POWERCAPPING;
  image().EXTENDEDCONFIG_NEXT.PERIODICDIAGNOSIS = 1;
  image().EXTENDEDCONFIG_NEXT.MASTERCLKSELLECTION = 0;
  // This edit and those to CURRENTPOWERVALUE and PAR2MAXPOWERCONSUMPTION touch what the BMC owns;
  // the second fetch has to bring the earlier values back.
  image().EXTENDEDCONFIG_CURRENT.FRB2MONITORING = 0;
  image().POWERCAPPING.PROACTIVEMODE = 1;
  image().POWERCAPPING.PAR1POWERCAPVALUE = 333;
  image().POWERCAPPING.CURRENTPOWERVALUE = 1;
  image().POWERCAPPING.PAR2MAXPOWERCONSUMPTION = 2;
  ASSERT_EQ(set_bmcExtension(), 0);
  ASSERT_EQ(set_bmcPowerCapHighend(), 0);

  ASSERT_EQ(get_bmcExtension(), 0) << bmc.log();
  ASSERT_EQ(get_bmcPowerCapHighend(), 0) << bmc.log();
  EXPECT_EQ(image().EXTENDEDCONFIG_NEXT.PERIODICDIAGNOSIS, 1);
  EXPECT_EQ(image().EXTENDEDCONFIG_NEXT.MASTERCLKSELLECTION, 0);
  EXPECT_EQ(image().EXTENDEDCONFIG_CURRENT.FRB2MONITORING, current.FRB2MONITORING);
  EXPECT_EQ(image().POWERCAPPING.PROACTIVEMODE, 1);
  EXPECT_EQ(image().POWERCAPPING.PAR1POWERCAPVALUE, 333);
  EXPECT_EQ(image().POWERCAPPING.CURRENTPOWERVALUE, power.CURRENTPOWERVALUE);
  EXPECT_EQ(image().POWERCAPPING.PAR2MAXPOWERCONSUMPTION, power.PAR2MAXPOWERCONSUMPTION);
}

// Every password and the community go to the BMC, and none of them to the engine's log, also
// with the data log on.
TEST(EngineRoundTrip, NoPasswordOrCommunityReachesTheEngineLog) {
  OnTheSimulatedBmc bmc("standard");
  ASSERT_TRUE(bmc.ready()) << bmc.log();
  ASSERT_EQ(get_bmcUserAccount(), 0) << bmc.log();
  ASSERT_EQ(get_bmcAlert(), 0) << bmc.log();
  // Gives the texts Kx10uvW to Kx25uvW in a fixed order that the indexes below rely on: 0 to 11
  // are the users, 12 is LDAP, 13 the directory, 14 SMTP and 15 the community.
  const std::vector<std::string> secrets = settings_test::put_image_secrets("Kx");
  auto& users = image().USERACCOUNTCONFIG;
  ASSERT_EQ(set_bmcUserAccount(), 0);
  ASSERT_EQ(set_bmcAlert(), 0);
  std::memset(&users, 0, sizeof users);
  image().ALERTCONFIG.SNMP.COMMUNITY[0] = '\0';
  ASSERT_EQ(get_bmcUserAccount(), 0);
  ASSERT_EQ(get_bmcAlert(), 0);

  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(users.USERINFO[i].PASSWORD, secrets[i]);
  EXPECT_EQ(users.ACTIVEDIRECTORY.PROPERTY.PASSWORD, secrets[13]);
  EXPECT_EQ(image().ALERTCONFIG.SNMP.COMMUNITY, secrets.back());
  const std::string log = bmc.log();
  // An empty log would pass the search for secrets, so these two checks come first.
  ASSERT_NE(log.find("createJsonDataUserAccount"),
            std::string::npos);                          // the log is the one written
  ASSERT_NE(log.find("Input size"), std::string::npos);  // with the requests in it
  // The texts hold nothing that JSON would escape, so a plain search finds them even inside a
  // logged document. The LDAP and SMTP passwords are checked here but not in the comparisons
  // above.
  for (const std::string& s : secrets) EXPECT_EQ(log.find(s), std::string::npos) << s;
}

}  // namespace
