#include "engine/battery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/startup_question.h"
#include "engine/tests/power_fixture.h"
#include "protocol/message.h"

namespace {

using engine_testing::Bytes;
using engine_testing::PowerTest;

class BatteryTest : public PowerTest {
 protected:
  // Identifies the machine, so the request form follows its device ID.
  void identify(const std::string& profile, const std::string& patch = {}) {
    become(profile, patch);
    ASSERT_EQ(getDeviceID(), 0);
    sim().clear_journal();
  }

  // The state the machine keeps for its controller settings.
  Bytes storedSettings() {
    const auto writes = machine().requestsOf(engine::isDeviceId20() ? 0x2E : 0x3E,
                                             engine::isDeviceId20() ? 0x20 : 0xAB);
    return writes.empty() ? Bytes{} : Bytes(writes.back().end() - 7, writes.back().end());
  }
};

TEST_F(BatteryTest, ControllerAndPackInTheOemForm) {
  identify("nopilot3");
  BatteryControllerInfoRec info{};
  ASSERT_EQ(get_BatteryControllerFWInfo(&info), 0);
  EXPECT_STREQ(info.firmware, "01.05");
  ASSERT_EQ(get_BatteryControllerPowerInfo(&info), 0);
  EXPECT_STREQ(info.chargePower, "120");  // 65535, 120 and 80: 65535 counts as 0
  EXPECT_STREQ(info.peakVa, "1500");
  EXPECT_STREQ(info.ratedPower, "1000");
  ASSERT_EQ(get_BatteryControllerApproxInfo(&info), 0);
  EXPECT_STREQ(info.backupTimeCurrent, "62:05");  // 3725 s
  EXPECT_STREQ(info.backupTimeMaximum, "-");      // 65535: none reported
  const uint8_t rated = 0x0C, maker = 0x10;
  ASSERT_EQ(get_BatteryNumInfo(info.ratedCapacity, &rated), 0);
  EXPECT_STREQ(info.ratedCapacity, "10000");  // a 16-bit value is written whole
  ASSERT_EQ(get_BatteryStrInfo(info.manufacturer, &maker), 0);
  EXPECT_STREQ(info.manufacturer, "BATTCO");

  BatteryPackInfoRec pack{};
  ASSERT_EQ(get_BatteryPackStatusInfo(&pack), 0);
  EXPECT_EQ(pack.pack[0].chargeStatus, 0u);  // byte 0 = 0x01
  EXPECT_EQ(pack.pack[0].status, 1u);        // byte 1 = 0x40
  EXPECT_EQ(pack.pack[0].replacement, 1u);
  ASSERT_EQ(get_BatteryPackChargeInfo(&pack), 0);
  EXPECT_STREQ(pack.pack[0].fullChargeCapacity, "4400");
  EXPECT_STREQ(pack.pack[0].chargePercent, "50");
  EXPECT_STREQ(pack.pack[0].remainingCharge, "2200");
  ASSERT_EQ(get_BatteryPackVoltageInfo(&pack), 0);
  EXPECT_STREQ(pack.pack[0].voltage, "12816");
  ASSERT_EQ(get_BatteryPackCurrentInfo(&pack), 0);
  EXPECT_STREQ(pack.pack[0].current, "-100");
  EXPECT_EQ(pack.pack[1].status, 0u);  // the second entry stays empty

  EXPECT_EQ(machine().requestsOf(0x3E, 0xAA)[0], (Bytes{0xF8, 0xAA, 0x00, 0x00}));
  EXPECT_TRUE(machine().requestsOf(0x2E, 0x21).empty());
}

TEST_F(BatteryTest, ControllerAndPackInTheGroupForm) {
  identify("nopilot3-id20");
  BatteryControllerInfoRec info{};
  ASSERT_EQ(get_BatteryControllerFWInfo(&info), 0);
  EXPECT_STREQ(info.firmware, "02.01");
  ASSERT_EQ(get_BatteryControllerApproxInfo(&info), 0);
  EXPECT_STREQ(info.backupTimeCurrent, "5:00");
  EXPECT_STREQ(info.backupTimeMaximum, "1:00");
  BatteryPackInfoRec pack{};
  ASSERT_EQ(get_BatteryPackStatusInfo(&pack), 0);
  EXPECT_EQ(pack.pack[0].chargeStatus, 1u);  // bit 2: fully charged, before bit 7
  EXPECT_EQ(pack.pack[0].status, 0u);
  ASSERT_EQ(get_BatteryPackChargeInfo(&pack), 0);
  EXPECT_STREQ(pack.pack[0].remainingCharge, "1200");
  // An item the unit does not answer.
  sim().script_completion_codes(0x2E, 0x21, {0x0A, 0x3C, 0x00, 0x47, 0x0A, 0x00, 0x56},
                                Bytes(10, 0xCE));
  EXPECT_EQ(get_BatteryPackVoltageInfo(&pack), -1);
  EXPECT_STREQ(pack.pack[0].voltage, "");

  EXPECT_EQ(machine().requestsOf(0x2E, 0x21)[0],
            (Bytes{0xB8, 0x21, 0x0A, 0x3C, 0x00, 0x47, 0x0A, 0x00, 0x00}));
  EXPECT_TRUE(machine().requestsOf(0x3E, 0xAA).empty());
}

TEST_F(BatteryTest, PackStatusBits) {
  struct Row {
    Bytes data;  // bytes 0 (charge) and 1 (state)
    uint32_t status, chargeStatus, replacement;
  };
  const Row rows[] = {
      {{0x01, 0x40}, 1, 0, 1}, {{0x04, 0xC0}, 2, 1, 0}, {{0x80, 0x00}, 0, 2, 1},
      {{0x00, 0x00}, 0, 3, 1}, {{0x88, 0x00}, 0, 0, 1},
  };
  identify("nopilot3");
  for (const Row& row : rows) {
    Bytes reply = {0x51};
    protocol::append(reply, row.data);
    sim().script(sim::Target::Bmc, {0x3E, 0xAA, {0x00, 0x51}}, {sim::Answer::reply(reply)});
    BatteryPackInfoRec pack{};
    ASSERT_EQ(get_BatteryPackStatusInfo(&pack), 0);
    EXPECT_EQ(pack.pack[0].status, row.status);
    EXPECT_EQ(pack.pack[0].chargeStatus, row.chargeStatus);
    EXPECT_EQ(pack.pack[0].replacement, row.replacement);
  }
  // A pack that is not mounted is marked so, and the read fails. "Not provided" is the
  // controller's word here, asked again at once as any other code, never waited out as a "not
  // now" of the BMC.
  sim().script_completion_codes(0x3E, 0xAA, {0x00, 0x51}, Bytes(10, 0xCE));
  BatteryPackInfoRec pack{};
  const int64_t began = platform::clock::monotonic_ms();
  EXPECT_EQ(get_BatteryPackStatusInfo(&pack), -1);
  EXPECT_EQ(platform::clock::monotonic_ms(), began);
  EXPECT_EQ(pack.pack[0].status, 3u);
}

TEST_F(BatteryTest, SettingsAreReadAndWrittenInBothForms) {
  for (const char* profile : {"nopilot3", "nopilot3-id20"}) {
    SCOPED_TRACE(profile);
    identify(profile);
    BatteryControllerSettingRec rec;
    std::memset(&rec, 'x', sizeof rec);
    ASSERT_EQ(get_BatteryController(&rec), 0);
    const bool oem = std::string(profile) == "nopilot3";
    // 03 1E 2C01 00 5802, or 01 0A 3C00 00 B400
    EXPECT_EQ(rec.shutdownOff, 0u);
    EXPECT_EQ(rec.bootOff, oem ? 0u : 1u);
    EXPECT_STREQ(rec.shutdownDelay, oem ? "30" : "10");
    EXPECT_STREQ(rec.turnOffDelay, oem ? "300" : "60");
    EXPECT_STREQ(rec.bootTimeout, oem ? "600" : "180");
    EXPECT_EQ(0, std::memcmp(&rec.saved, rec.shutdownDelay, sizeof rec.saved));

    std::snprintf(rec.shutdownDelay, sizeof rec.shutdownDelay, "45");
    std::snprintf(rec.turnOffDelay, sizeof rec.turnOffDelay, "1200");
    std::snprintf(rec.bootTimeout, sizeof rec.bootTimeout, "9999");
    rec.bootOff = 0;
    ASSERT_EQ(set_BatteryController(&rec), 0);
    EXPECT_EQ(storedSettings(), (Bytes{0x03, 45, 0xB0, 0x04, 0x00, 0x0F, 0x27}));
    BatteryControllerSettingRec back{};
    ASSERT_EQ(get_BatteryController(&back), 0);
    EXPECT_STREQ(back.turnOffDelay, "1200");
    EXPECT_STREQ(back.bootTimeout, "9999");
    EXPECT_EQ(back.bootOff, 0u);
  }
}

TEST_F(BatteryTest, ShutdownOffWritesTheValuesAsRead) {
  identify("nopilot3");
  BatteryControllerSettingRec rec{};
  ASSERT_EQ(get_BatteryController(&rec), 0);
  rec.shutdownOff = 1;
  rec.bootOff = 1;  // the disabled field's value does not count
  std::snprintf(rec.shutdownDelay, sizeof rec.shutdownDelay, "99");
  std::snprintf(rec.turnOffDelay, sizeof rec.turnOffDelay, "1");
  ASSERT_EQ(set_BatteryController(&rec), 0);
  // Boot switch and the three delays from the saved copy (boot on, 30, 300, 600).
  EXPECT_EQ(storedSettings(), (Bytes{0x02, 30, 0x2C, 0x01, 0x00, 0x58, 0x02}));
}

// A delay beyond its field (one byte for the shutdown delay, two for the others) is refused
// before anything is sent, never written as another; from the saved copy as from the fields.
TEST_F(BatteryTest, ADelayBeyondItsFieldIsNotWritten) {
  struct Case {
    bool shutdownOff;
    const char* delay;
    const char* turnOff;
    const char* boot;
    const char* line;
  };
  const Case cases[] = {
      {false, "300", "300", "600", "Shutdown delay time out of range : 300 (0-255)"},
      {false, "30", "70000", "600", "Battery turn off delay time out of range : 70000 (0-65535)"},
      {false, "30", "300", "65537", "Boot timeout after DC-ON out of range : 65537 (0-65535)"},
      {true, "256", "300", "600", "Shutdown delay time out of range : 256 (0-255)"},
  };
  for (const char* profile : {"nopilot3", "nopilot3-id20"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(profile) + " " + c.line);
      identify(profile);
      BatteryControllerSettingRec rec{};
      ASSERT_EQ(get_BatteryController(&rec), 0);
      rec.shutdownOff = c.shutdownOff ? 1 : 0;
      std::snprintf(c.shutdownOff ? rec.saved.shutdownDelay : rec.shutdownDelay,
                    sizeof rec.shutdownDelay, "%s", c.delay);
      std::snprintf(c.shutdownOff ? rec.saved.turnOffDelay : rec.turnOffDelay,
                    sizeof rec.turnOffDelay, "%s", c.turnOff);
      std::snprintf(c.shutdownOff ? rec.saved.bootTimeout : rec.bootTimeout, sizeof rec.bootTimeout,
                    "%s", c.boot);
      sim().clear_journal();
      EXPECT_EQ(set_BatteryController(&rec), -1);
      EXPECT_EQ(machine().requestCount(), 0u) << "nothing is sent";
      EXPECT_THAT(logText(), ::testing::HasSubstr(c.line));
    }
  }
  // The largest figures the fields carry are written whole.
  identify("nopilot3");
  BatteryControllerSettingRec rec{};
  ASSERT_EQ(get_BatteryController(&rec), 0);
  std::snprintf(rec.shutdownDelay, sizeof rec.shutdownDelay, "255");
  std::snprintf(rec.turnOffDelay, sizeof rec.turnOffDelay, "65535");
  std::snprintf(rec.bootTimeout, sizeof rec.bootTimeout, "65535");
  ASSERT_EQ(set_BatteryController(&rec), 0);
  EXPECT_EQ(storedSettings(), (Bytes{0x03, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF}));
}

TEST_F(BatteryTest, BatteryModelProbe) {
  struct Row {
    const char* profile;
    const char* patch;
    int battery;  // is_Battery
  };
  const Row rows[] = {
      {"nopilot3", "", 1},
      {"nopilot3-id20", "", 1},
      {"nopilot3", R"("battery": {"items": {"0x00": null}})", 1},  // 0xCE: a unit without packs
      {"standard", "", 0},                                         // no battery unit: 0xC1
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.profile);
    identify(row.profile, row.patch);
    check_BatteryModel();
    EXPECT_EQ(is_Battery(), row.battery);
  }
}

// An item query the BMC never answers decides nothing: the record keeps what it held.
TEST_F(BatteryTest, BatteryModelLeftUnansweredDecidesNothing) {
  identify("standard");  // no battery unit: its refusal would make the battery unsupported
  sim().begin_reset(60000);
  check_BatteryModel();
  EXPECT_EQ(is_Battery(), 1);
  EXPECT_EQ(machine().requestsOf(0x3E, 0xAA).size(), size_t(engine::kStartupAsks));
}

}  // namespace
