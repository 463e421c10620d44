// Battery information and console registration through the engine and the simulated BMC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "settings/battery_exchange.h"
#include "settings/tests/exchange_machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The second machine answers in the group form; it is given the first one's items.
const char* const kGroupItems = R"("battery": {"items": {
    "0x00": "00 01 05 00 00 00 00 00", "0x19": "00 00 FF FF 78 00 50 00 DC 05 E8 03",
    "0x0C": "10 27", "0x10": "42 41 54 54 43 4F 00 00", "0x11": "55 50 53 2D 31 00 00 00",
    "0x12": "4C 49 2D 49 4F 4E 00 00", "0x51": "01 40", "0x58": "32 00", "0x59": "30 11",
    "0x56": "10 32 00 00", "0x57": "9C FF FF FF", "0x5B": "30 11", "0x5E": "0C 00",
    "0x5F": "42 41 54 54 43 4F 00 00", "0x60": "50 41 43 4B 2D 41 00 00",
    "0x61": "4C 49 2D 49 4F 4E 00 00", "0x62": "E8 03", "0x63": "03 00"},
    "backup_times": "8D 0E FF FF"})";

// Builds a battery machine in one of two request forms, so that the tests can run the same getters
// and expect the same record from both. The form chosen in becomeForm has to be passed to failItem
// too, because the two forms use different commands and request layouts.
class BatteryExchange : public settings_testing::ExchangeTest {
 public:
  // The battery machine of one request form.
  void becomeForm(bool group, const std::string& patch = {}) {
    // Only the group machine needs the items spelled out; a patch is added after them as a further
    // member of the same JSON text, hence the comma that is left out when the patch is empty.
    if (group) {
      become("nopilot3-id20", std::string(kGroupItems) + (patch.empty() ? "" : ", " + patch));
    } else {
      become("nopilot3", patch);
    }
  }

  // The next item query of that item fails with this code on every attempt.
  void failItem(bool group, uint8_t item, uint8_t code) {
    if (group) {
      // The match is on the leading request bytes, and in both forms the item number comes last.
      // Ten codes are queued so that retries of the query also fail instead of running into a good
      // answer.
      sim().script_completion_codes(0x2E, 0x21, {0x0A, 0x3C, 0x00, 0x47, 0x0A, 0x00, item},
                                    Bytes(10, code));
    } else {
      sim().script_completion_codes(0x3E, 0xAA, {0x00, item}, Bytes(10, code));
    }
  }
};

// The multi-byte items are little-endian: "10 27" is 0x2710, the rated capacity 10000, and "8D 0E"
// is 0x0E8D, 3725 seconds, shown as 62:05. In item 0x19, 78 00, DC 05 and E8 03 give the charge
// power 120, the peak 1500 and the rated power 1000.
TEST_F(BatteryExchange, BothFormsFillControllerAndPack) {
  for (bool group : {false, true}) {
    SCOPED_TRACE(group ? "group" : "oem");
    becomeForm(group);
    BatteryControllerInfoRec controller;
    // The fill is nonzero so that a field the getter leaves alone, or a string it does not
    // terminate, shows up in the comparisons.
    std::memset(&controller, 0x7F, sizeof controller);
    ASSERT_EQ(get_BatteryControllerInfo(&controller), 0);
    EXPECT_STREQ(controller.manufacturer, "BATTCO");
    EXPECT_STREQ(controller.device, "UPS-1");
    EXPECT_STREQ(controller.batteryType, "LI-ION");
    EXPECT_STREQ(controller.firmware, "01.05");
    EXPECT_STREQ(controller.backupTimeCurrent, "62:05");  // 3725 s
    EXPECT_STREQ(controller.backupTimeMaximum, "-");      // none reported
    EXPECT_STREQ(controller.ratedCapacity, "10000");      // five digits fill the field
    EXPECT_STREQ(controller.ratedPower, "1000");
    EXPECT_STREQ(controller.peakVa, "1500");
    EXPECT_STREQ(controller.chargePower, "120");

    BatteryPackInfoRec pack;
    std::memset(&pack, 0x7F, sizeof pack);
    ASSERT_EQ(get_BatteryPackInfo(&pack), 0);
    const BatteryPackEntry& p = pack.pack[0];
    EXPECT_EQ(p.status, 1u);
    EXPECT_EQ(p.chargeStatus, 0u);
    EXPECT_EQ(p.replacement, 1u);
    EXPECT_STREQ(p.chargePercent, "50");
    EXPECT_STREQ(p.fullChargeCapacity, "4400");
    // None of the items holds 2200; it agrees with 50 percent of the full charge capacity 4400.
    EXPECT_STREQ(p.remainingCharge, "2200");
    EXPECT_STREQ(p.voltage, "12816");
    // The current is signed: 9C FF FF FF is -100.
    EXPECT_STREQ(p.current, "-100");
    EXPECT_STREQ(p.ratedCapacity, "4400");
    EXPECT_STREQ(p.workingHours, "1000");
    EXPECT_STREQ(p.rechargedCount, "12");
    EXPECT_STREQ(p.fullChargedCount, "3");
    EXPECT_STREQ(p.manufacturer, "BATTCO");
    EXPECT_STREQ(p.model, "PACK-A");
    EXPECT_STREQ(p.batteryType, "LI-ION");
    const BatteryPackEntry empty{};
    // One pack is described, so the second entry must come back all zero although the record was
    // filled with 0x7F before the call.
    EXPECT_EQ(std::memcmp(&pack.pack[1], &empty, sizeof empty), 0);
  }
}

// Each time is a 16-bit count of seconds, low byte first, current before maximum. FF FF means no
// time and reads "-", but FE FF is still a real value: 65534 = 1092 * 60 + 14, so 1092:14. Minutes
// are not padded and do not roll over into hours; seconds have two digits, as in 0:59.
TEST_F(BatteryExchange, BackupTimesAsMinutesAndTwoDigitSeconds) {
  struct Row {
    const char* times;
    const char* current;
    const char* maximum;
  } rows[] = {{"FF FF FF FF", "-", "-"},
              {"2C 01 3C 00", "5:00", "1:00"},
              {"3B 00 FE FF", "0:59", "1092:14"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.times);
    becomeForm(false, std::string(R"("battery": {"backup_times": ")") + row.times + "\"}");
    BatteryControllerInfoRec controller{};
    ASSERT_EQ(get_BatteryControllerInfo(&controller), 0);
    EXPECT_STREQ(controller.backupTimeCurrent, row.current);
    EXPECT_STREQ(controller.backupTimeMaximum, row.maximum);
  }
}

// Item 0x51 decides whether a pack is there. When its query fails, the status becomes 3 and the
// call reports failure, yet the charge, voltage and current are still filled in; the items that
// describe the pack itself must not even be requested.
TEST_F(BatteryExchange, WithoutAPackItsItemsAreNotRead) {
  for (bool group : {false, true}) {
    SCOPED_TRACE(group ? "group" : "oem");
    becomeForm(group);
    failItem(group, 0x51, 0xCE);
    BatteryPackInfoRec pack{};
    EXPECT_NE(get_BatteryPackInfo(&pack), 0);
    const BatteryPackEntry& p = pack.pack[0];
    EXPECT_EQ(p.status, 3u);
    EXPECT_STREQ(p.chargePercent, "50");  // charge, voltage and current still read
    EXPECT_STREQ(p.voltage, "12816");
    EXPECT_STREQ(p.current, "-100");
    EXPECT_STREQ(p.ratedCapacity, "");
    EXPECT_STREQ(p.manufacturer, "");
    EXPECT_STREQ(p.model, "");
    for (uint8_t item : {0x5B, 0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63}) {
      // Empty strings alone would not prove that the items were skipped, so the requests the
      // machine received are searched as well. Taking the last byte works for both forms because
      // the item number ends the request in each.
      for (const auto& request : machine().requestsOf(group ? 0x2E : 0x3E, group ? 0x21 : 0xAA)) {
        EXPECT_NE(request.back(), item) << "item " << int(item) << " read";
      }
    }
  }
}

// Fields read before the failing item keep their values and the later ones stay empty, which pins
// the reading order: manufacturer, device, battery type for the controller, and charge, voltage,
// current for the pack.
TEST_F(BatteryExchange, TheFirstFailureEndsTheRead) {
  becomeForm(false);
  failItem(false, 0x11, 0xCC);
  BatteryControllerInfoRec controller{};
  EXPECT_EQ(get_BatteryControllerInfo(&controller), -1);
  EXPECT_STREQ(controller.manufacturer, "BATTCO");
  EXPECT_STREQ(controller.device, "");
  EXPECT_STREQ(controller.batteryType, "");

  // Drops the codes still queued for the previous item, so that the next call fails at the newly
  // chosen item alone.
  sim().clear_knobs();
  failItem(false, 0x56, 0xCC);  // voltage
  BatteryPackInfoRec pack{};
  EXPECT_EQ(get_BatteryPackInfo(&pack), -1);
  EXPECT_STREQ(pack.pack[0].chargePercent, "50");
  EXPECT_STREQ(pack.pack[0].current, "");
  EXPECT_STREQ(pack.pack[0].model, "");

  sim().clear_knobs();
  failItem(false, 0x00, 0xCC);  // the firmware version comes first
  EXPECT_EQ(get_BatteryControllerInfo(&controller), -1);
  EXPECT_STREQ(controller.ratedPower, "");
}

// ---- console registration ----

class ConsoleRegistration : public settings_testing::ExchangeTest {
 public:
  // The user commands that reached the BMC: command and, for the password command, operation.
  std::vector<std::pair<uint8_t, int>> steps() {
    // Gives the order of the user commands without their data, so a test can compare a whole
    // registration with a short list. Other operations get -1, since the second data byte tells
    // steps apart for the password command alone.
    std::vector<std::pair<uint8_t, int>> out;
    for (const auto& entry : sim().journal()) {
      const auto& r = entry.request;
      // The first request byte carries the NetFn in its upper six bits, hence the shift; 0x06 is
      // the IPMI application NetFn. The size test comes first because r[3] is read below.
      if (r.size() < 4 || (r[0] >> 2) != 0x06 || r[1] < 0x43 || r[1] > 0x4C) continue;
      out.emplace_back(r[1], r[1] == 0x47 ? r[3] : -1);
    }
    return out;
  }
};

// The limit counts bytes, but a cut never splits a UTF-8 character. The second name is 9 + 8 = 17
// bytes; cutting at 16 would leave half of the last character, so 15 bytes remain. The 0x7F fill
// shows that init also empties the password.
TEST_F(ConsoleRegistration, InitKeepsAtMostSixteenBytesOfTheName) {
  CorvaneMngRec rec;
  std::memset(&rec, 0x7F, sizeof rec);
  init_CorvaneMng(&rec, 5, 2, "console-operator-name");
  EXPECT_STREQ(rec.name, "console-operator");
  EXPECT_STREQ(rec.password, "");
  EXPECT_EQ(rec.userId, 5u);
  EXPECT_EQ(rec.channel, 2u);
  init_CorvaneMng(&rec, 5, 2, "operator-\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");  // 9 + 4 x 2 bytes
  EXPECT_STREQ(rec.name, "operator-\xC3\xA9\xC3\xA9\xC3\xA9");
}

// The expected order is access, name, password (operation 2), enable (operation 1), then payload
// access. Enabling earlier would open the account while it still had its old password or none.
TEST_F(ConsoleRegistration, ThePasswordIsSetBeforeTheUserIsEnabled) {
  become("standard");
  CorvaneMngRec rec;
  init_CorvaneMng(&rec, 5, 1, "console");
  std::strcpy(rec.password, "s3cret-pass");
  ASSERT_EQ(set_CorvaneMng(&rec), 0);
  const std::vector<std::pair<uint8_t, int>> expected = {
      {0x43, -1}, {0x45, -1}, {0x47, 2}, {0x47, 1}, {0x4C, -1}};
  EXPECT_EQ(steps(), expected);
  // The password must not reach the log, even when the registration succeeds.
  EXPECT_EQ(logText().find("s3cret"), std::string::npos);
}

// Once the enable request has been sent, a failure is followed by operation 0, which disables the
// user again. This holds even when the enable itself reported the error, since the BMC may have
// carried it out. Failures before that point just stop, as nothing has been enabled yet.
TEST_F(ConsoleRegistration, AFailedStepStopsAndNeverLeavesTheUserEnabled) {
  struct Case {
    uint8_t cmd;
    Bytes lead;
    std::vector<std::pair<uint8_t, int>> sent;
  } cases[] = {
      {0x45, {}, {{0x43, -1}, {0x45, -1}}},  // no password sent
      {0x47, {5, 2}, {{0x43, -1}, {0x45, -1}, {0x47, 2}}},
      {0x47, {5, 1}, {{0x43, -1}, {0x45, -1}, {0x47, 2}, {0x47, 1}, {0x47, 0}}},
      {0x4C, {}, {{0x43, -1}, {0x45, -1}, {0x47, 2}, {0x47, 1}, {0x4C, -1}, {0x47, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent.size());
    become("standard");
    // The lead selects the password operation: {5, 2} is user 5 with operation 2. An empty lead
    // matches the command whatever its data.
    sim().script_completion_codes(0x06, c.cmd, c.lead, Bytes(10, 0xCC));
    CorvaneMngRec rec;
    init_CorvaneMng(&rec, 5, 1, "console");
    std::strcpy(rec.password, "pw");
    EXPECT_NE(set_CorvaneMng(&rec), 0);
    // Every attempt of the failing request is journalled; keep one of each.
    auto sent = steps();
    // Removing adjacent repeats is enough to fold the retries, because consecutive steps differ in
    // command or operation.
    sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
    EXPECT_EQ(sent, c.sent);
  }
}

// A user ID or channel beyond its field (6 and 4 bits) is refused before anything is sent:
// user 258 would otherwise be user 2, its name and password replaced.
TEST_F(ConsoleRegistration, AUserOrChannelBeyondItsFieldIsRefused) {
  struct Case {
    uint32_t userId;
    uint32_t channel;
    const char* line;
  } cases[] = {
      {258, 1, "User ID out of range : 258 (0-63)"},
      {64, 1, "User ID out of range : 64"},
      {2, 257, "Channel out of range : 257 (0-15)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    become("standard");
    CorvaneMngRec rec;
    // init stores the numbers unchanged; the range check belongs to set_CorvaneMng, and its
    // message shows the full value, 258 and not 2.
    init_CorvaneMng(&rec, c.userId, c.channel, "console");
    std::strcpy(rec.password, "pw");
    // Empties the journal so that whatever it holds afterwards was sent by set_CorvaneMng.
    sim().clear_journal();
    EXPECT_EQ(set_CorvaneMng(&rec), -1);
    EXPECT_TRUE(sim().journal().empty());
    EXPECT_NE(logText().find(c.line), std::string::npos) << logText();
  }
}

}  // namespace
