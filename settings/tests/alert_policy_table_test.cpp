// The alert policy tables: the sensor lists' rows and flag blocks, and the policy entries of
// the alert document read into the tables and written back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "settings/alert_policy_table.h"
#include "settings/config_image.h"
#include "settings/tests/fake_engine.h"

namespace {

using settings_test::FakeEngine;
using settings_test::MachineClass;

auto& alert() { return settings::config_image().ALERTCONFIG; }

// Puts policy entries into the image as the document reader would.
void set_mail_entries(const std::vector<std::string>& entries) {
  std::free(alert().SMTP.POLICY.INDIVIDUALENTRY);
  alert().SMTP.POLICY.INDIVIDUALENTRY = static_cast<char(*)[10]>(
      std::calloc(entries.size() + 1, sizeof *alert().SMTP.POLICY.INDIVIDUALENTRY));
  for (size_t i = 0; i < entries.size(); ++i)
    std::strcpy(alert().SMTP.POLICY.INDIVIDUALENTRY[i], entries[i].c_str());
  alert().SmtpPolicyEntryCount = static_cast<int>(entries.size());
}

void set_snmp_entries(const std::vector<std::string>& entries) {
  std::free(alert().SNMP.POLICY.INDIVIDUALENTRY);
  alert().SNMP.POLICY.INDIVIDUALENTRY = static_cast<char(*)[8]>(
      std::calloc(entries.size() + 1, sizeof *alert().SNMP.POLICY.INDIVIDUALENTRY));
  for (size_t i = 0; i < entries.size(); ++i)
    std::strcpy(alert().SNMP.POLICY.INDIVIDUALENTRY[i], entries[i].c_str());
  alert().SnmpPolicyEntryCount = static_cast<int>(entries.size());
}

std::vector<std::string> mail_entries() {
  std::vector<std::string> list;
  for (int i = 0; i < alert().SmtpPolicyEntryCount; ++i)
    list.emplace_back(alert().SMTP.POLICY.INDIVIDUALENTRY[i]);
  return list;
}

std::vector<std::string> snmp_entries() {
  std::vector<std::string> list;
  for (int i = 0; i < alert().SnmpPolicyEntryCount; ++i)
    list.emplace_back(alert().SNMP.POLICY.INDIVIDUALENTRY[i]);
  return list;
}

const int kMail = 1;  // any non-null selector

struct Tables {
  AlertPolicyEntry table[kAlertPolicyTables][kAlertPolicyRows] = {};
  AlertPolicyFlags blocks[kAlertPolicyTables] = {};
  AlertPolicyFlagsHighend highend[kAlertPolicyTables] = {};
  AlertPolicyFlagsFt ft[kAlertPolicyTables] = {};
  AlertPolicyEntry* all() { return &table[0][0]; }
  // Column c of row r in receiver table t, through the row's pointer.
  int32_t at(int t, int r, int c) { return table[t][r].flags[c]; }
  std::vector<int32_t> row(int t, int r) { return {at(t, r, 0), at(t, r, 1), at(t, r, 2)}; }
};

class AlertPolicy : public ::testing::Test {
 protected:
  void TearDown() override {
    set_mail_entries({});
    set_snmp_entries({});
  }
  FakeEngine engine;
  Tables t;
};

TEST_F(AlertPolicy, BuildersPointEveryRowAtItsBlock) {
  init_compPolicyAlert(t.all(), t.blocks);
  EXPECT_EQ(t.table[0][0].eventType, 0x01u);
  EXPECT_EQ(t.table[0][0].sensorType, 0x01u);
  EXPECT_EQ(t.table[3][46].eventType, 0x75u);
  EXPECT_EQ(t.table[3][46].sensorType, 0xDCu);
  for (int b = 0; b < kAlertPolicyTables; ++b) {
    EXPECT_EQ(t.table[b][0].flags, t.blocks[b].flags[0]);
    EXPECT_EQ(t.table[b][46].flags, t.blocks[b].flags[46]);
  }
  // Block t lies where a level and 47 rows of three flags after block t-1 end.
  EXPECT_EQ(reinterpret_cast<int32_t*>(&t.blocks[1]),
            reinterpret_cast<int32_t*>(&t.blocks[0]) + 1 + 47 * 3);

  Tables h;
  init_compPolicyAlertHighend(h.all(), h.highend);
  EXPECT_EQ(h.table[2][2].sensorType, 0xF3u);
  EXPECT_EQ(h.table[3][35].flags, h.highend[3].flags[35]);
  EXPECT_EQ(h.table[3][36].flags, nullptr);  // beyond the list
  EXPECT_EQ(reinterpret_cast<int32_t*>(&h.highend[1]),
            reinterpret_cast<int32_t*>(&h.highend[0]) + 1 + 36 * 3);

  Tables f;
  init_compPolicyAlert_ft(f.all(), f.ft);
  EXPECT_EQ(f.table[1][18].eventType, 0x78u);
  EXPECT_EQ(f.table[1][18].sensorType, 0xFCu);
}

TEST_F(AlertPolicy, DefaultColumnsFollowTheMachinesList) {
  const struct {
    MachineClass machine;
    bool highend_list;
    int row;
    std::vector<uint32_t> not_supported;
  } cases[] = {
      {MachineClass::Standard, false, 0, {0, 0, 0}},
      {MachineClass::Standard, false, 12, {1, 1, 0}},
      {MachineClass::Standard, false, 44, {0, 0, 1}},
      {MachineClass::Highend, true, 2, {0, 1, 1}},
      {MachineClass::Highend, true, 25, {1, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    engine.machine = c.machine;
    Tables x;
    c.highend_list ? init_compPolicyAlertHighend(x.all(), x.highend)
                   : init_compPolicyAlert(x.all(), x.blocks);
    init_compAlertSensorItem(x.all(), c.highend_list ? 36 : 47);
    for (int b = 0; b < kAlertPolicyTables; ++b) {
      EXPECT_EQ(
          std::vector<uint32_t>(x.table[b][c.row].notSupported, x.table[b][c.row].notSupported + 3),
          c.not_supported);
    }
  }

  // The fault-tolerant rows take defaults only where they match the normal list row for row.
  engine.machine = MachineClass::Standard;
  init_compPolicyAlert_ft(t.all(), t.ft);
  t.table[0][3].notSupported[1] = 7;
  init_compAlertSensorItem(t.all(), 19);
  EXPECT_EQ(t.table[0][3].notSupported[1], 7u);
  // A row count beyond the default list reads no row past its end.
  engine.machine = MachineClass::Highend;
  init_compPolicyAlert(t.all(), t.blocks);
  init_compAlertSensorItem(t.all(), 47);
  EXPECT_EQ(t.table[0][0].notSupported[0], 0u);
}

TEST_F(AlertPolicy, MailEntriesSetEachReceiversFlags) {
  init_compPolicyAlert(t.all(), t.blocks);
  std::strcpy(alert().SMTP.POLICY.TYPE, "NONCRITICAL");
  set_mail_entries({"01_01_421", "07_6f_700", "FE_00_777"});
  uint32_t level = 99;
  ASSERT_EQ(get_bmcAltSensor(t.all(), &level, &kMail, 0, 1), 0);
  EXPECT_EQ(level, 1u);
  // Columns Error, Warning, Information: To 1 Error only, To 2 Warning only, To 3 Information.
  EXPECT_EQ(t.row(0, 0), (std::vector<int32_t>{0, 1, 1}));
  EXPECT_EQ(t.row(1, 0), (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(t.row(2, 0), (std::vector<int32_t>{1, 1, 0}));
  // Processor row (sensor 0x07, event 0x6F): Information on for every receiver.
  for (int b = 0; b < 3; ++b) EXPECT_EQ(t.row(b, 18), (std::vector<int32_t>{1, 1, 0}));
  // Unlisted rows and the SNMP table stay "not listed".
  EXPECT_EQ(t.row(0, 1), (std::vector<int32_t>{-2, -2, -2}));
  EXPECT_EQ(t.row(3, 0), (std::vector<int32_t>{-2, -2, -2}));
  EXPECT_TRUE(engine.logged("Unmatch sensor : FE_00_777"));
  EXPECT_EQ(engine.get_calls, 0);
}

TEST_F(AlertPolicy, SnmpEntriesAndLevelWords) {
  init_compPolicyAlert(t.all(), t.blocks);
  set_snmp_entries({"07_6f_0", "0C_6F_7", "08_6F_5"});
  const struct {
    const char* word;
    uint32_t level;
  } levels[] = {{"CRITICAL", 0},   {"NONCRITICAL", 1}, {"INFO", 2},
                {"INDIVIDUAL", 3}, {"critical", 3},    {"", 3}};
  for (const auto& l : levels) {
    std::strcpy(alert().SNMP.POLICY.TYPE, l.word);
    uint32_t level = 99;
    ASSERT_EQ(get_bmcAltSensor(t.all(), &level, nullptr, 0, 1), 0);
    EXPECT_EQ(level, l.level) << l.word;
  }
  EXPECT_EQ(t.row(3, 18), (std::vector<int32_t>{1, 1, 1}));  // processor: all off
  EXPECT_EQ(t.row(3, 21), (std::vector<int32_t>{0, 0, 0}));  // memory: all on
  EXPECT_EQ(t.row(3, 19), (std::vector<int32_t>{0, 1, 0}));  // power supply: Error and Information
  EXPECT_EQ(t.row(0, 18), (std::vector<int32_t>{-2, -2, -2}));

  // Read with init 0 keeps what the other list put there.
  t.blocks[0].flags[18][0] = 0;
  uint32_t level = 0;
  ASSERT_EQ(get_bmcAltSensor(t.all(), &level, nullptr, 0, 0), 0);
  EXPECT_EQ(t.at(0, 18, 0), 0);
}

TEST_F(AlertPolicy, WritingRewritesOnlyTheListedEntries) {
  init_compPolicyAlert(t.all(), t.blocks);
  set_mail_entries({"01_01_421", "ff_ff_123", "07_6F_000"});
  set_snmp_entries({"07_6F_5", "ab_cd_3"});
  uint32_t level = 0;
  ASSERT_EQ(get_bmcAltSensor(t.all(), &level, &kMail, 0, 1), 0);
  ASSERT_EQ(get_bmcAltSensor(t.all(), &level, nullptr, 0, 0), 0);

  t.blocks[2].flags[0][2] = 1;   // To 3 Information off
  t.blocks[0].flags[18][0] = 0;  // To 1 Error on
  t.blocks[3].flags[18][1] = 0;  // SNMP Warning on
  t.blocks[1].flags[5][0] = 0;   // a row the BMC did not list: nothing to rewrite
  ASSERT_EQ(set_bmcAltSensor(t.all(), 7, &kMail, 0), 0);
  ASSERT_EQ(set_bmcAltSensor(t.all(), 2, nullptr, 0), 0);
  EXPECT_EQ(mail_entries(), (std::vector<std::string>{"01_01_021", "ff_ff_123", "07_6F_001"}));
  EXPECT_EQ(snmp_entries(), (std::vector<std::string>{"07_6F_7", "ab_cd_3"}));
  EXPECT_STREQ(alert().SMTP.POLICY.TYPE, "INDIVIDUAL");
  EXPECT_STREQ(alert().SNMP.POLICY.TYPE, "INFO");
  EXPECT_EQ(engine.set_calls, 0);

  const struct {
    uint32_t level;
    const char* word;
  } words[] = {{0, "CRITICAL"},
               {1, "NONCRITICAL"},
               {3, "INDIVIDUAL"},
               {0xFFFFFFFF, "INDIVIDUAL"},
               {0xFFFFFFFE, "INDIVIDUAL"}};
  for (const auto& w : words) {
    ASSERT_EQ(set_bmcAltSensor(t.all(), w.level, nullptr, 0), 0);
    EXPECT_STREQ(alert().SNMP.POLICY.TYPE, w.word);
  }

  // Rows reset to "not listed" after the read are written with every bit set.
  set_mail_entries({"01_01_000"});
  set_snmp_entries({"01_01_0"});
  for (auto& block : t.blocks) block.flags[0][0] = block.flags[0][1] = block.flags[0][2] = -2;
  ASSERT_EQ(set_bmcAltSensor(t.all(), 3, &kMail, 0), 0);
  ASSERT_EQ(set_bmcAltSensor(t.all(), 3, nullptr, 0), 0);
  EXPECT_EQ(mail_entries(), std::vector<std::string>{"01_01_777"});
  EXPECT_EQ(snmp_entries(), std::vector<std::string>{"01_01_7"});
}

TEST_F(AlertPolicy, CommitStoresTheGroupAndReloadFetchesIt) {
  init_compPolicyAlert(t.all(), t.blocks);
  EXPECT_EQ(set_bmcAltSensor(t.all(), 0, nullptr, 1), 0);
  EXPECT_EQ(engine.kinds_written, std::vector<int>{3});
  engine.set_result = 1;
  EXPECT_EQ(set_bmcAltSensor(t.all(), 0, nullptr, 1), 1);
  EXPECT_TRUE(engine.logged("set_bmcAlert(Sensor) error"));

  engine.get_result = -1;
  t.blocks[3].flags[0][0] = 5;
  uint32_t level = 42;
  EXPECT_EQ(get_bmcAltSensor(t.all(), &level, nullptr, 1, 1), -1);
  EXPECT_TRUE(engine.logged("get_bmcAlert(Sensor) error"));
  EXPECT_EQ(level, 42u);
  EXPECT_EQ(t.blocks[3].flags[0][0], 5);  // nothing read, nothing reset
}

TEST_F(AlertPolicy, HighendRowsBeyondItsListAreNeitherReadNorWritten) {
  engine.machine = MachineClass::Highend;
  init_compPolicyAlert(t.all(), t.blocks);  // a 47-row table on a 36-row machine
  for (auto& block : t.blocks) block.flags[40][0] = 9;
  // Row 40 of the normal list (sensor 0xC8) lies beyond the high-end rows.
  set_snmp_entries({"C8_6F_7", "01_01_7"});
  uint32_t level = 0;
  ASSERT_EQ(get_bmcAltSensor(t.all(), &level, nullptr, 0, 1), 0);
  EXPECT_EQ(t.blocks[3].flags[40][0], 9);
  EXPECT_TRUE(engine.logged("Unmatch sensor : C8_6F_7"));
  t.blocks[3].flags[40][0] = 1;
  t.blocks[3].flags[0][0] = 1;
  ASSERT_EQ(set_bmcAltSensor(t.all(), 3, nullptr, 0), 0);
  EXPECT_EQ(snmp_entries(), (std::vector<std::string>{"C8_6F_7", "01_01_3"}));
}

// Only the digits an entry holds are read and replaced, whether the codes are longer than two
// digits, the entry has fewer digits than its list, or something else stands in their place.
TEST_F(AlertPolicy, OnlyTheDigitsAnEntryHoldsAreReadAndReplaced) {
  init_compPolicyAlert(t.all(), t.blocks);
  set_mail_entries({"001_001_4", "02_01_4", "04_01_4x7", "0a_01_"});
  set_snmp_entries({"07_6F_", "08_6F_9"});
  uint32_t level = 0;
  ASSERT_EQ(get_bmcAltSensor(t.all(), &level, &kMail, 0, 1), 0);
  ASSERT_EQ(get_bmcAltSensor(t.all(), &level, nullptr, 0, 0), 0);
  for (int row : {0, 1, 2}) {  // Information from the one digit; Error and Warning unread
    EXPECT_EQ(t.row(0, row), (std::vector<int32_t>{-2, -2, 1})) << row;
    EXPECT_EQ(t.row(2, row), (std::vector<int32_t>{-2, -2, 0})) << row;
  }
  EXPECT_EQ(t.row(0, 3), (std::vector<int32_t>{-2, -2, -2}));
  EXPECT_EQ(t.row(3, 18), (std::vector<int32_t>{-2, -2, -2}));
  EXPECT_EQ(t.row(3, 19), (std::vector<int32_t>{-2, -2, -2}));

  for (int row : {0, 1, 2}) t.blocks[0].flags[row][2] = 0;
  ASSERT_EQ(set_bmcAltSensor(t.all(), 3, &kMail, 0), 0);
  ASSERT_EQ(set_bmcAltSensor(t.all(), 3, nullptr, 0), 0);
  EXPECT_EQ(mail_entries(),
            (std::vector<std::string>{"001_001_5", "02_01_5", "04_01_5x7", "0a_01_"}));
  EXPECT_EQ(snmp_entries(), (std::vector<std::string>{"07_6F_", "08_6F_9"}));
}

}  // namespace
