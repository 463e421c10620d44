/*
 * Checks how the engine turns a BMC's Get Device ID answer into its record of the machine, and how
 * the exported predicates and text accessors read that record back. A simulated machine is made
 * from a profile, getDeviceID() fills the record from its answer, checkTargetMachine() sorts the
 * machine into a class, and the predicates are compared with a table. Several tests skip the BMC
 * and set fields of the record directly. The record belongs to the process, not to a test, so the
 * fixture empties it before a test body runs. The marker file tests use a registry key and files
 * in a folder instead.
 */
#include "engine/machine_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_log.h"
#include "engine/tests/read_text.h"
#include "engine/tests/sim_machine.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/testing/temp_sysroot.h"
#include "engine/tests/fresh_engine.h"

namespace {

using engine_testing::makeMachine;
using engine_testing::readText;
using engine_testing::SimMachine;
using ::testing::HasSubstr;
using ::testing::Not;

class MachineInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_testing::freshEngine();
    setLogFilePath(log.c_str());
    // The tests that write fields without identifying a machine count on starting from this empty
    // record.
    engine::clearMachineInfo();
  }

  // A shipped profile, or one with its Get Device ID answer changed.
  std::unique_ptr<SimMachine> machine(const std::string& profile,
                                      const std::string& deviceId = {}) {
    // The old machine goes before the new one is built; the assignment in identify() alone would
    // build the new one while the old one still exists.
    machine_.reset();
    // The given member is wrapped in its group: "device_id": "0x8B" becomes "device_id":
    // {"device_id": "0x8B"}. Without a change the patch is empty and the profile stands as
    // shipped.
    const std::string patch = deviceId.empty() ? "" : "\"device_id\": {" + deviceId + "}";
    return makeMachine(profile, patch, profiles);
  }

  // Identifies a machine the way the initialisation begins: Get Device ID, then the check.
  int identify(const std::string& profile, const std::string& deviceId = {}) {
    // Without this a class flag set by the row before could show up in the next one.
    engine::clearMachineInfo();
    machine_ = machine(profile, deviceId);
    // -1 is a failed Get Device ID; the tables here expect only 0 or -2 from the check itself, so
    // the two failures stay apart.
    if (getDeviceID() != 0) return -1;
    return checkTargetMachine(engine::machineInfo().deviceId);
  }

  // Members are destroyed from the last to the first, so the machine goes before the clock and the
  // folder. root must also come before log and profiles, whose initialisers ask it for their
  // paths.
  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  std::string log = root.file("BMC_Access.txt");
  std::string profiles = root.file("profiles");
  std::unique_ptr<SimMachine> machine_;
};

struct ClassRow {
  const char* profile;
  const char* deviceId;  // a change to the profile's Get Device ID answer, or ""
  // 0 for a machine the engine accepts as a target, -2 for one it answers but does not accept.
  int target;            // checkTargetMachine
  // is_Blade, is_ZVX, is_ManyCore, is_HighendServer, is_NoPilot3Server, is_HighDensityServer
  std::vector<int> classes;
  // is_ConnectionType (= is_BiosBasic = is_IPv6), is_DhcpClientId, is_MailAlert
  std::vector<int> features;
};

// The changed rows show that more than one device or product ID leads to the same class. A
// highdensity machine counts as NoPilot3 too, so both flags are expected. A machine that is no
// target shows the same flags as a standard one; only the -2 tells them apart.
TEST_F(MachineInfoTest, EachMachineClassIsIdentifiedWithItsFeatures) {
  const ClassRow rows[] = {
      {"standard", "", 0, {0, 0, 0, 0, 0, 0}, {1, 0, 1}},
      {"standard", R"("device_id": "0x8B")", 0, {0, 0, 0, 0, 0, 0}, {1, 0, 1}},
      {"blade", "", 0, {1, 0, 0, 0, 0, 0}, {1, 0, 1}},
      {"zvx", "", 0, {0, 1, 0, 0, 0, 0}, {1, 0, 1}},
      {"manycore", "", 0, {0, 0, 1, 0, 0, 0}, {1, 0, 0}},
      {"highend", "", 0, {0, 0, 0, 1, 0, 0}, {0, 1, 0}},
      {"nopilot3", "", 0, {0, 0, 0, 0, 1, 0}, {1, 0, 0}},
      {"nopilot3", R"("device_id": "0x94")", 0, {0, 0, 0, 0, 1, 0}, {1, 0, 0}},
      {"nopilot3", R"("product_id": "0x0759")", 0, {0, 0, 0, 0, 1, 0}, {1, 0, 0}},
      {"nopilot3-id20", "", 0, {0, 0, 0, 0, 1, 0}, {1, 0, 0}},
      {"nopilot3-id20", R"("product_id": "0x075E")", 0, {0, 0, 0, 0, 1, 0}, {1, 0, 0}},
      {"highdensity", "", 0, {0, 0, 0, 0, 1, 1}, {1, 0, 0}},
      {"highdensity", R"("product_id": "0x0759")", 0, {0, 0, 0, 0, 1, 1}, {1, 0, 0}},
      {"highdensity", R"("product_id": "0x075D")", 0, {0, 0, 0, 0, 1, 1}, {1, 0, 0}},
      {"nontarget", "", -2, {0, 0, 0, 0, 0, 0}, {1, 0, 1}},
      {"standard", R"("device_id": "0x00")", -2, {0, 0, 0, 0, 0, 0}, {1, 0, 1}},
  };
  for (const ClassRow& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.profile << " " << row.deviceId);
    EXPECT_EQ(identify(row.profile, row.deviceId), row.target);
    EXPECT_EQ((std::vector<int>{is_Blade(), is_ZVX(), is_ManyCore(), is_HighendServer(),
                                is_NoPilot3Server(), is_HighDensityServer()}),
              row.classes);
    EXPECT_EQ(is_BiosBasic(), is_ConnectionType());
    EXPECT_EQ(is_IPv6(), is_ConnectionType());
    EXPECT_EQ((std::vector<int>{is_ConnectionType(), is_DhcpClientId(), is_MailAlert()}),
              row.features);
    // These two stay 0 for each row. isOEM(), checked further down, is a different function that
    // depends on a marker file.
    EXPECT_EQ(is_FT(), 0);
    EXPECT_EQ(is_Oem(), 0);
  }
  EXPECT_THAT(readText(log), HasSubstr("***** checkTargetMachine() *****"));
}

TEST_F(MachineInfoTest, GetDeviceIdReadsTheVersionTextsAndAcceptsOnlyKnownLengths) {
  struct Row {
    int length;
    int result;
    const char* aux;
  };
  // 14 bytes carry no auxiliary revision, while 18, 20 and 22 do. The refused lengths lie just
  // outside the range (13, 23) and in the gap between 14 and 18 (15, 17), so a plain range check
  // would not pass.
  const Row rows[] = {{14, 0, ""},  {18, 0, "00.05"}, {20, 0, "00.05"}, {22, 0, "00.05"},
                      {13, -1, ""}, {15, -1, ""},     {17, -1, ""},     {23, -1, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    const std::string reply = R"("device_id": "0x89", "firmware": "01 23", )"
                              R"("product_id": "0x0759", "auxiliary": "00 05 00 00", )"
                              R"("reply_length": )" +
                              std::to_string(row.length);
    EXPECT_EQ(identify("blade", reply), row.result);
    if (row.result != 0) {
      // identify() cleared the record first, so 0 means that the refused answer left nothing in
      // it.
      EXPECT_EQ(engine::machineInfo().deviceId, 0);
      continue;
    }
    // Filled beforehand, so the empty auxiliary text of the 14-byte answer must have been written
    // by the call. Six bytes hold "01.23" and its terminator.
    char firmware[6] = "xxxxx";
    char aux[6] = "xxxxx";
    str_FwVersion(firmware, aux);
    EXPECT_STREQ(firmware, "01.23");
    EXPECT_STREQ(aux, row.aux);
    EXPECT_STREQ(engine::machineInfo().productId, "0759");
    EXPECT_EQ(engine::machineInfo().deviceId, 0x89);
  }
  EXPECT_THAT(readText(log), HasSubstr("Response Data size is invalid."));
  EXPECT_THAT(readText(log), HasSubstr("***** getDeviceID() *****"));
}

TEST_F(MachineInfoTest, FirmwareTextIsLowerCaseHexAndProductIdUpperCase) {
  // The values need letters among their digits: 01 23 would read the same in either case.
  ASSERT_EQ(identify("standard", R"("firmware": "1F A0", "product_id": "0xAB1C")"), 0);
  char firmware[6];
  char aux[6];
  str_FwVersion(firmware, aux);
  EXPECT_STREQ(firmware, "1f.a0");
  EXPECT_STREQ(engine::machineInfo().productId, "AB1C");
}

TEST_F(MachineInfoTest, AShorterReplyLeavesNoStaleAuxiliaryRevision) {
  ASSERT_EQ(identify("standard"), 0);
  char firmware[6];
  char aux[6] = "xxxxx";
  str_FwVersion(firmware, aux);
  EXPECT_STREQ(aux, "00.05");
  // The zvx machine answers with 14 bytes, without the auxiliary revision.
  machine_ = machine("zvx");
  // Called directly, as identify() would clear the record first and a stale revision could never
  // show.
  ASSERT_EQ(getDeviceID(), 0);
  str_FwVersion(firmware, aux);
  EXPECT_STREQ(aux, "");
}

TEST_F(MachineInfoTest, NoAnswerGivesMinusOneAndKeepsTheRecord) {
  machine_ = machine("standard");
  // The BMC is silent for 1000 ms of the test clock, so the first failure is a missing answer.
  machine_->sim().begin_reset(1000);
  EXPECT_EQ(getDeviceID(), -1);
  EXPECT_EQ(engine::machineInfo().deviceId, 0);
  // A refused request is sent up to ten times, so ten codes are needed to make the whole call
  // fail.
  machine_->sim().script_completion_codes(0x06, 0x01, {}, std::vector<uint8_t>(10, 0xC1));
  // Ends the restart; the second failure then comes from the refusals and not from the silence.
  clock.advance_ms(1000);
  EXPECT_EQ(getDeviceID(), -1);
  EXPECT_EQ(engine::machineInfo().deviceId, 0);
}

TEST_F(MachineInfoTest, CapabilityPredicatesNegateTheirFlags) {
  struct Row {
    // A pointer to a member, so one loop can set a different flag for each row.
    uint32_t engine::CapabilitySet::*flag;
    int (*predicate)();
  };
  const Row rows[] = {
      {&engine::CapabilitySet::SharedLan, is_SharedLan},
      {&engine::CapabilitySet::Sntp, is_Sntp},
      {&engine::CapabilitySet::Battery, is_Battery},
      {&engine::CapabilitySet::RandomSupport, is_RandomSupport},
      {&engine::CapabilitySet::StandbyPwSv, is_StandbyPwSv},
      {&engine::CapabilitySet::AdvancedFanCtrl, is_AdvancedFanCtrl},
      {&engine::CapabilitySet::NodeManager, is_NodeManager},
      {&engine::CapabilitySet::BootTime, is_BootTime},
      {&engine::CapabilitySet::SafePowerCapping, is_SafePowerCapping},
      {&engine::CapabilitySet::MemThr, is_MemThr},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    engine::clearMachineInfo();
    EXPECT_EQ(rows[i].predicate(), 1);
    // The flags say what is unsupported, so setting one turns its predicate from 1 to 0.
    engine::machineInfo().unsupported.*rows[i].flag = 1;
    EXPECT_EQ(rows[i].predicate(), 0);
    // Only its own flag moves it.
    for (size_t j = 0; j < std::size(rows); ++j) {
      if (j != i) {
        EXPECT_EQ(rows[j].predicate(), 1) << j;
      }
    }
  }
}

TEST_F(MachineInfoTest, PowerControlNeedsStandbySavingOrFanControl) {
  auto& caps = engine::machineInfo().unsupported;
  // Columns are the two unsupported flags and the expected result: power control is lost only when
  // both are set.
  const uint32_t rows[][3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 0}};
  for (const auto& row : rows) {
    caps.StandbyPwSv = row[0];
    caps.AdvancedFanCtrl = row[1];
    EXPECT_EQ(is_PowerCtrl(), static_cast<int>(row[2])) << row[0] << row[1];
  }
}

TEST_F(MachineInfoTest, SystemSizeAndPartitionFollowTheirFlags) {
  auto& info = engine::machineInfo();
  EXPECT_EQ(is_HighendSystemSize(), 1);
  EXPECT_EQ(is_PartitionNumber(), 0);
  // The two flags work in opposite directions: the size predicate is 1 while its flag is 0, the
  // partition predicate is 1 while its flag is 1.
  info.systemSizeFlag = 1;
  info.partitionFlag = 1;
  EXPECT_EQ(is_HighendSystemSize(), 0);
  EXPECT_EQ(is_PartitionNumber(), 1);
  info.powerRestoreDelay = 45;
  EXPECT_EQ(getDelayTime(), 45);
}

TEST_F(MachineInfoTest, GuidOnlyOnHighendWhileTheNetworkKindIsTheMasterSide) {
  EXPECT_EQ(getNetworkKind(), 2);
  ASSERT_EQ(identify("highend"), 0);
  EXPECT_EQ(is_Guid(), 1);
  setNetworkKind(81);
  EXPECT_EQ(getNetworkKind(), 81);
  EXPECT_EQ(is_Guid(), 0);
  // The initialisation's clearing of the record leaves the network kind alone.
  engine::clearMachineInfo();
  EXPECT_EQ(getNetworkKind(), 81);
  // Back to 2, so that the 0 for the standard machine comes from its class and not from the
  // network kind.
  setNetworkKind(2);
  ASSERT_EQ(identify("standard"), 0);
  EXPECT_EQ(is_Guid(), 0);
}

TEST_F(MachineInfoTest, TextAccessorsStayInsideTheCallersBuffers) {
  auto& info = engine::machineInfo();
  std::memset(info.biosVersion, 'B', sizeof info.biosVersion);  // no terminator
  std::memset(info.sdrVersion, 'S', sizeof info.sdrVersion);
  info.sdrVersionLength = 1000;  // more than the record holds

  // 16 bytes for the text, 15 characters and a terminator, with one guard byte behind them that
  // must keep its 0x7F. The SDR buffer below is laid out alike with 255 characters.
  char bios[17];
  std::memset(bios, 0x7F, sizeof bios);
  str_BiosVersion(bios);
  EXPECT_EQ(std::string(bios), std::string(15, 'B'));
  EXPECT_EQ(bios[16], 0x7F);

  char sdr[257];
  std::memset(sdr, 0x7F, sizeof sdr);
  str_SdrVersion(sdr);
  EXPECT_EQ(std::string(sdr), std::string(255, 'S'));
  EXPECT_EQ(sdr[256], 0x7F);

  // The length counts characters; a NUL inside ends the text.
  std::memcpy(info.sdrVersion, "SDR Version 01.12\0junk", 22);
  // The text has 17 characters before its NUL, so a length of 20 reaches into the junk and must
  // still stop at 17. A length of 7 then cuts the text before the NUL.
  info.sdrVersionLength = 20;
  str_SdrVersion(sdr);
  EXPECT_STREQ(sdr, "SDR Version 01.12");
  info.sdrVersionLength = 7;
  str_SdrVersion(sdr);
  EXPECT_STREQ(sdr, "SDR Ver");
}

class MarkerFileTest : public MachineInfoTest {
 protected:
  // Void because the ASSERT macros return from the function they stand in; a failure here ends
  // install() but not the test that called it.
  void install(bool withKey) {
    if (!withKey) return;
    platform::registry::Key key;
    ASSERT_EQ(platform::registry::Key::create("SOFTWARE\\QYX\\HALWICK", key),
              platform::registry::Status::Ok);
    // The same folder in which touch() makes its files.
    ASSERT_EQ(key.set_string("PathName", root.path()), platform::registry::Status::Ok);
  }
  // Opening the stream creates the file; it stays empty, as its presence alone selects the
  // variant.
  void touch(const char* name) { std::ofstream(root.file(name)) << ""; }
};

TEST_F(MarkerFileTest, MarkerFilesInTheInstallationFolderSelectTheVariants) {
  install(true);
  // Without Q.DAT the target is 0 and isOEM() is 1; once the file exists both turn round.
  EXPECT_EQ(getTargetMachine(), 0);
  EXPECT_EQ(isOEM(), 1);
  EXPECT_EQ(isMdx3Disp(), 0);

  touch("Q.DAT");
  EXPECT_NE(getTargetMachine(), 0);
  EXPECT_EQ(isOEM(), 0);
  EXPECT_EQ(isMdx3Disp(), 0);

  touch("M.DAT");
  EXPECT_NE(getTargetMachine(), 0);
  EXPECT_EQ(isOEM(), 0);
  EXPECT_EQ(isMdx3Disp(), 1);

  // The display variant, once found, is never cleared; the OEM flag follows the file.
  std::remove(root.file("M.DAT").c_str());
  std::remove(root.file("Q.DAT").c_str());
  EXPECT_EQ(getTargetMachine(), 0);
  EXPECT_EQ(isOEM(), 1);
  EXPECT_EQ(isMdx3Disp(), 1);
}

TEST_F(MarkerFileTest, WithoutTheInstallationKeyTheFilesAreLookedUpAtTheRoot) {
  // Does nothing, which leaves the registry without the key.
  install(false);
  touch("Q.DAT");
  touch("M.DAT");
  // The sysroot's files are not seen: the empty folder points at the root, which holds none.
  EXPECT_EQ(getTargetMachine(), 0);
  EXPECT_EQ(isOEM(), 1);
  EXPECT_EQ(isMdx3Disp(), 0);
}

}  // namespace
