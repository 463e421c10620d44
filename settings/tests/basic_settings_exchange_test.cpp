/*
 * Checks get_bmcMisc and set_bmcMisc, which carry the basic settings between the BMC and a
 * BmcMiscRec. A read takes the document into the shared settings image and fills the record from
 * there, adding PEF and standby power saving from separate engine calls. A write goes the other
 * way and sets PEF only after the document was accepted. One fixture runs this against the
 * simulated machine. The other replaces the engine calls, so that each rule and failure can be
 * tried alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/config_image.h"
#include "settings/settings_exchange.h"
#include "settings/tests/fake_engine.h"
#include "settings/tests/sim_engine.h"
#include "sim/config_documents.h"

namespace {

using settings_test::put_text;

auto& basic() { return settings::config_image().BASICCONFIG; }

class BasicExchangeTest : public settings_test::SimEngineTest {};

TEST_F(BasicExchangeTest, ReadsChangesAndReadsBackTheBasicSettingsAndPef) {
  become("standard");
  BmcMiscRec rec;
  ASSERT_EQ(get_bmcMisc(&rec), 0) << log_text();
  EXPECT_STREQ(rec.delay, "45");
  // The factory delay is a fixed 45, and randomDelay is 1 for a number and not for a random delay.
  EXPECT_EQ(rec.randomDelay, 1);
  EXPECT_EQ(rec.fullBehavior, 2u);
  EXPECT_EQ(rec.valid, 1u);
  EXPECT_EQ(rec.redirValid, 1u);
  EXPECT_NE(rec.standbyPwSv, -2);

  rec.fullBehavior = 1;
  rec.acLink = 2;
  put_text(rec.delay, "120");
  rec.valid = 0;
  rec.redirValid = 0;
  put_text(rec.password, "Mgmt$ecret9");
  rec.pefOff = rec.pefOff == 0 ? 1 : 0;
  // Taken before the call, so the comparison holds against what was asked for even if the call
  // changes its argument.
  const BmcMiscRec written = rec;
  ASSERT_EQ(set_bmcMisc(&rec), 0) << log_text();
  // The image still holds the values just written. Clearing it makes sure that the second read
  // gets them from the BMC.
  basic() = {};
  BmcMiscRec back;
  ASSERT_EQ(get_bmcMisc(&back), 0);
  EXPECT_STREQ(back.delay, written.delay);
  EXPECT_STREQ(back.password, written.password);
  EXPECT_EQ(back.pefOff, written.pefOff);
  EXPECT_EQ(back.valid, written.valid);
  EXPECT_EQ(back.redirValid, written.redirValid);
  EXPECT_EQ(back.fullBehavior, written.fullBehavior);
  EXPECT_EQ(back.acLink, written.acLink);
  EXPECT_EQ(back.randomDelay, written.randomDelay);
  EXPECT_EQ(back.delayTime, written.delayTime);
  EXPECT_EQ(back.standbyPwSv, written.standbyPwSv);
  // Comparing the raw bytes also covers the fields that have no check of their own above.
  EXPECT_EQ(std::memcmp(&back, &written, sizeof back), 0);
  EXPECT_EQ(log_text().find("Mgmt$ecret9"), std::string::npos) << "a password reached the log";
}

// The image and the transfer without a BMC; the capabilities answered by the test.
class BasicRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = settings::exchange_engine();
    auto& calls = settings::exchange_engine();
    calls.is_RandomSupport = [] { return 1; };
    calls.getDelayTime = [] { return 30; };
    calls.getPEF_Enable = [] { return pef; };
    calls.setPEF_Enable = [](uint8_t enable) {
      pef_written = enable;
      return 0;
    };
    calls.is_StandbyPwSv = [] { return 1; };
    calls.get_biosStatus = [] { return bios_status; };
    // Only bank 1 gives the prepared answer. Any other bank returns 99, which matches no expected
    // value.
    calls.getBios_StandbyPwSv = [](uint8_t bank) { return bank == 1 ? standby : 99; };
    engine.blocks[0] = sim::factory_document("standard", 0);
  }
  void TearDown() override { settings::exchange_engine() = saved_; }

  static inline int pef = 1;
  static inline int pef_written = -1;
  static inline int bios_status = 0;
  static inline int standby = 1;
  settings_test::FakeEngine engine;
  settings::ExchangeCalls saved_;
};

// Each failing call has its own outcome: PEF and the standby setting give -1, an unavailable BIOS
// status gives 2 with standbyPwSv -1. With a standby value of 0, acLink becomes 2 although the
// document says LASTSTATE, which otherwise reads as 1.
TEST_F(BasicRulesTest, StandbyPowerSavingAndPefDecideTheResult) {
  struct Case {
    int pef, bios, standby;
    int result;
    int32_t standbyPwSv;
    uint32_t acLink;
    const char* logged;
  };
  const Case cases[] = {
      {1, 0, 1, 0, 1, 1, nullptr},
      {1, 0, 0, 0, 0, 2, nullptr},  // saving on: the power comes back on
      {0, 0, 1, 0, 1, 1, nullptr},
      {-1, 0, 1, -1, 0, 1, "getPEF_Enable error"},
      {1, -1, 1, 2, -1, 1, "get_biosStatus error"},
      {1, 0, -1, -1, 0, 1, "getBios_StandbyPwSv error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pef << c.bios << c.standby);
    pef = c.pef;
    bios_status = c.bios;
    standby = c.standby;
    BmcMiscRec rec;
    EXPECT_EQ(get_bmcMisc(&rec), c.result);
    EXPECT_EQ(rec.standbyPwSv, c.standbyPwSv);
    EXPECT_EQ(rec.acLink, c.acLink);
    EXPECT_STREQ(rec.delay, "45") << "filled before any failure";
    // After a failed PEF read the content of pefOff is not checked.
    if (c.pef != -1) {
      EXPECT_EQ(rec.pefOff, static_cast<uint32_t>(c.pef));
    }
    if (c.logged != nullptr) {
      EXPECT_TRUE(engine.logged(c.logged)) << engine.log_text();
    }
  }
  // A machine without these features reports -2 in the field, which differs from an error, and the
  // call still succeeds.
  settings::exchange_engine().is_StandbyPwSv = [] { return 0; };
  settings::exchange_engine().is_RandomSupport = [] { return 0; };
  BmcMiscRec rec;
  pef = 1;
  ASSERT_EQ(get_bmcMisc(&rec), 0);
  EXPECT_EQ(rec.standbyPwSv, -2);
  EXPECT_EQ(rec.randomDelay, -2);
  EXPECT_EQ(rec.delayTime, 30u);
}

// The delay text is "77" throughout and the image starts with 45. With acLink 0 the 45 stays, with
// randomDelay 0 the image gets 0, otherwise the 77 is taken. An acLink outside the known values,
// such as 7, is written as POWERON.
TEST_F(BasicRulesTest, DelayAndManagementFollowThePowerPolicyAndTheSwitch) {
  struct Case {
    uint32_t acLink;
    int32_t randomDelay;
    const char* aclink_word;
    int32_t delay;
  };
  const Case cases[] = {
      {0, 1, "POWEROFF", 45},  // the delay keeps its value
      {1, 0, "LASTSTATE", 0},  // random delay
      {1, 1, "LASTSTATE", 77},
      {2, -2, "POWERON", 77},  // no random delay on this machine: the number
      {7, 1, "POWERON", 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aclink_word);
    basic().POWEROPTION.DELAYTIME = 45;
    BmcMiscRec rec{};
    put_text(rec.delay, "77");
    rec.acLink = c.acLink;
    rec.randomDelay = c.randomDelay;
    // A value outside the known range falls back to OVERWRITE.
    rec.fullBehavior = 9;
    // The record counts the other way round from the image: valid 1 means switched off and is
    // stored as VALID 0. The password and REDIRVALID are then left alone, so "new" must not
    // replace "old".
    rec.valid = 1;
    put_text(basic().MANAGEMENT.PASSWORD, "old");
    basic().MANAGEMENT.REDIRVALID = 1;
    put_text(rec.password, "new");
    ASSERT_EQ(set_bmcMisc(&rec), 0);
    EXPECT_STREQ(basic().POWEROPTION.ACLINK, c.aclink_word);
    EXPECT_EQ(basic().POWEROPTION.DELAYTIME, c.delay);
    EXPECT_STREQ(basic().SEL.FULLBEHAVIOR, "OVERWRITE");
    EXPECT_EQ(basic().MANAGEMENT.VALID, 0);
    EXPECT_EQ(basic().MANAGEMENT.RCVALID, 0);
    EXPECT_STREQ(basic().MANAGEMENT.PASSWORD, "old") << "untouched while switched off";
    EXPECT_EQ(basic().MANAGEMENT.REDIRVALID, 1);
  }
}

// The engine's result comes back unchanged, so a caller can tell busy, 1, from an error, -1.
TEST_F(BasicRulesTest, TransferFailuresPassThroughAndARefusedDocumentLeavesPefAlone) {
  BmcMiscRec rec{};
  rec.pefOff = 1;
  engine.set_result = 1;
  // The fake only ever stores a uint8_t here, so a remaining -1 proves that setPEF_Enable was not
  // called. After the accepted write it holds 0, because pefOff is 1.
  pef_written = -1;
  EXPECT_EQ(set_bmcMisc(&rec), 1);
  EXPECT_TRUE(engine.logged("setBmcBackupData error"));
  EXPECT_EQ(pef_written, -1);
  engine.set_result = 0;
  EXPECT_EQ(set_bmcMisc(&rec), 0);
  EXPECT_EQ(pef_written, 0);

  engine.get_result = -1;
  EXPECT_EQ(get_bmcMisc(&rec), -1);
  EXPECT_TRUE(engine.logged("getBmcBackupData(misc) error ret=-1"));
  engine.get_result = 0;
  // The transfer works this time, but the document lacks its required keys, so the read fails at
  // the parsing step.
  engine.blocks[0] = "{\"BASICCONFIG\": {}}";
  EXPECT_EQ(get_bmcMisc(&rec), -1);
}

}  // namespace
