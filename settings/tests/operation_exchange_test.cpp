// The operation, boot device, power-capping and extended function records through the engine
// and the simulated BMC.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/config_image.h"
#include "settings/engine_calls.h"
#include "settings/operation_exchange.h"
#include "settings/tests/exchange_machine.h"

namespace {

using settings::config_image;

// Shared fixture for the tests below, which use its become(), sim(), and logText() helpers.
class OperationExchange : public settings_testing::ExchangeTest {};

// Reads both records, edits them, stores them with one transfer, clears the image and reads them
// again. The two records share one group, so only the first getter of each pair passes 1 to fetch
// it.
TEST_F(OperationExchange, KvmAndMediaComeBackFromTheBmcAsWritten) {
  become("standard");
  BmcOprtKvmRec kvm{};
  BmcOprtMdiaRec media{};
  ASSERT_EQ(get_bmcOprtKvm(&kvm, 1), 0);
  ASSERT_EQ(get_bmcOprtMdia(&media, 0), 0);
  EXPECT_STREQ(kvm.port, "5900");
  EXPECT_STREQ(kvm.portEnc, "5901");
  EXPECT_EQ(kvm.encrypt, 1u);  // ENCRYPT false: off
  // The indexes stand for words in the image: cursor 0 is "SINGLE", coordinate 1 is "ABSOLUTE" and
  // keyboard 1 is "EN".
  EXPECT_EQ(kvm.cursor, 0u);
  EXPECT_EQ(kvm.coordinate, 1u);
  EXPECT_EQ(kvm.kbType, 1u);
  EXPECT_STREQ(media.port, "5120");

  // The new port texts are at least as long as the old ones, so strcpy leaves no old characters
  // behind the terminator. Leftovers there would upset the byte comparison further down.
  std::strcpy(kvm.port, "15900");
  kvm.encrypt = 0;
  kvm.cursor = 1;
  kvm.coordinate = 0;
  kvm.kbType = 2;
  std::strcpy(media.portEnc, "6124");
  media.encrypt = 0;
  ASSERT_EQ(set_bmcOprtKvm(&kvm, 0), 0);  // copied only; the media setter stores the group
  ASSERT_EQ(set_bmcOprtMdia(&media), 0);

  // With the group cleared, the values read next can only have come from the BMC.
  std::memset(&config_image().OPERATIONCONFIG, 0, sizeof config_image().OPERATIONCONFIG);
  BmcOprtKvmRec kvmBack{};
  BmcOprtMdiaRec mediaBack{};
  ASSERT_EQ(get_bmcOprtKvm(&kvmBack, 1), 0);
  ASSERT_EQ(get_bmcOprtMdia(&mediaBack, 0), 0);
  // Both sides started as zeroed records, so comparing all bytes covers every field at once,
  // including those the test did not change.
  EXPECT_EQ(std::memcmp(&kvmBack, &kvm, sizeof kvm), 0);
  EXPECT_EQ(std::memcmp(&mediaBack, &media, sizeof media), 0);
  // The test sets no emulation mode, so "USB" shows that the media setter left the image's own
  // value in place and sent it along with the rest.
  EXPECT_STREQ(config_image().OPERATIONCONFIG.REMOTEMEDIA.EMULATIONMODE, "USB");
}

// The four known keyboard words map to 0 to 3 and back. An unknown word reads as 1, so "US" or an
// empty text becomes "EN" once the record is stored, even if nobody edited it.
TEST_F(OperationExchange, KvmWordsAndIndexes) {
  struct Row {
    const char* word;
    uint32_t index;
    // The word expected in the image after the record is stored unchanged.
    const char* written;
  } keyboards[] = {{"JP", 0, "JP"}, {"EN", 1, "EN"}, {"FR", 2, "FR"},
                   {"DE", 3, "DE"}, {"US", 1, "EN"}, {"", 1, "EN"}};
  auto& image = config_image().OPERATIONCONFIG.REMOTEKVM;
  for (const Row& row : keyboards) {
    SCOPED_TRACE(row.word);
    std::strcpy(image.KBTYPE, row.word);
    BmcOprtKvmRec rec{};
    ASSERT_EQ(get_bmcOprtKvm(&rec, 0), 0);
    EXPECT_EQ(rec.kbType, row.index);
    ASSERT_EQ(set_bmcOprtKvm(&rec, 0), 0);
    EXPECT_STREQ(image.KBTYPE, row.written);
  }
  BmcOprtKvmRec rec{};
  // Indexes past the end do not fail: 9, 5 and 7 give "DE", "DOUBLE" and "ABSOLUTE", the same
  // words as the highest valid index of each list.
  rec.kbType = 9;
  rec.cursor = 5;
  rec.coordinate = 7;
  ASSERT_EQ(set_bmcOprtKvm(&rec, 0), 0);
  EXPECT_STREQ(image.KBTYPE, "DE");
  EXPECT_STREQ(image.CURSORMODE, "DOUBLE");
  EXPECT_STREQ(image.COORDINATEMODE, "ABSOLUTE");
  rec.cursor = 0;
  rec.coordinate = 0;
  ASSERT_EQ(set_bmcOprtKvm(&rec, 0), 0);
  EXPECT_STREQ(image.CURSORMODE, "SINGLE");
  EXPECT_STREQ(image.COORDINATEMODE, "RELATIVE");
}

// The engine's code must come back as it is, here 5 from the fetch and 1 from the store, and each
// of the four calls must log its own message.
TEST_F(OperationExchange, AFailedFetchLeavesTheRecordAndNamesThePage) {
  settings::engine().getBmcBackupData = [](uint8_t, char**) { return 5; };
  BmcOprtKvmRec kvm{};
  // Markers that a getter would overwrite if it filled the record despite the failed fetch.
  std::strcpy(kvm.port, "1");
  BmcOprtMdiaRec media{};
  std::strcpy(media.port, "2");
  EXPECT_EQ(get_bmcOprtKvm(&kvm, 1), 5);
  EXPECT_EQ(get_bmcOprtMdia(&media, 1), 5);
  EXPECT_STREQ(kvm.port, "1");
  EXPECT_STREQ(media.port, "2");
  settings::engine().setBmcBackupData = [](uint8_t, const char*) { return 1; };
  EXPECT_EQ(set_bmcOprtKvm(&kvm, 1), 1);
  EXPECT_EQ(set_bmcOprtMdia(&media), 1);
  const std::string text = logText();
  for (const char* line :
       {"get_bmcOperation(Remote KVM) error", "get_bmcOperation(Remote Media) error",
        "set_bmcOperation(Kvm) error", "set_bmcOperation(Media) error"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// Each index from 0 to 7 is stored and read back. After that the read and the write are made to
// fail in turn.
TEST_F(OperationExchange, BootDeviceRoundTripAndFailures) {
  become("standard");
  for (uint32_t device = 0; device < 8; ++device) {
    SCOPED_TRACE(device);
    uint32_t value = device;
    ASSERT_EQ(set_bmcCtrl(&value), 0);
    // 99 lies outside the tested range, so a getter that returned 0 without writing its result
    // would be noticed.
    uint32_t back = 99;
    ASSERT_EQ(get_bmcCtrl(&back), 0);
    EXPECT_EQ(back, device);
  }
  // Ten failing replies are queued, so a call that repeats its request up to ten times still meets
  // the error. The getter must then return -1 and leave 99 in place.
  sim().script_completion_codes(0x00, 0x09, {}, std::vector<uint8_t>(10, 0xCC));
  uint32_t back = 99;
  EXPECT_EQ(get_bmcCtrl(&back), -1);
  EXPECT_EQ(back, 99u);
  // Removes the script for the read before the one for the write is installed, so the two failures
  // are tested separately.
  sim().clear_knobs();
  sim().script_completion_codes(0x00, 0x08, {}, std::vector<uint8_t>(10, 0xCC));
  uint32_t device = 3;
  EXPECT_EQ(set_bmcCtrl(&device), -1);
  EXPECT_NE(logText().find("getBoot_Device error"), std::string::npos);
  EXPECT_NE(logText().find("setBoot_Device error"), std::string::npos);
}

// The image holds figures for two partitions, while the record shows only those of the partition
// the profile reports. For partition 2 that is a minimum of 175, a maximum of 610 and a cap of
// 590.
TEST_F(OperationExchange, PowerCappingOfThePartitionComesBackAsWritten) {
  struct Case {
    int partition;  // the profile's answer
    const char* min;
    const char* max;
    const char* cap;
  } cases[] = {{2, "175", "610", "590"}, {1, "180", "620", "600"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partition);
    become("highend", R"("partition": )" + std::to_string(c.partition));
    BmcEcoConfigHighendRec rec{};
    ASSERT_EQ(get_bmcEcoConfigHighend(&rec), 0);
    EXPECT_STREQ(rec.current, "412");
    EXPECT_STREQ(rec.min, c.min);
    EXPECT_STREQ(rec.minCopy, c.min);
    EXPECT_STREQ(rec.max, c.max);
    EXPECT_STREQ(rec.cap, c.cap);
    EXPECT_STREQ(rec.limit, "65535");
    EXPECT_EQ(rec.proactive, 1u);  // PROACTIVEMODE 0: capping off

    // Saved before the setter runs: storing a new cap for one partition must not disturb the
    // other. With partition 2, PAR2 goes from 590 to 450 and PAR1 stays at 600.
    const auto other = c.partition == 2 ? config_image().POWERCAPPING.PAR1POWERCAPVALUE
                                        : config_image().POWERCAPPING.PAR2POWERCAPVALUE;
    rec.proactive = 0;
    std::strcpy(rec.cap, "450");
    ASSERT_EQ(set_bmcEcoConfigHighend(&rec), 0);
    BmcEcoConfigHighendRec back{};
    ASSERT_EQ(get_bmcEcoConfigHighend(&back), 0);
    EXPECT_EQ(back.proactive, 0u);
    EXPECT_STREQ(back.cap, "450");
    EXPECT_EQ(c.partition == 2 ? config_image().POWERCAPPING.PAR1POWERCAPVALUE
                               : config_image().POWERCAPPING.PAR2POWERCAPVALUE,
              other);

    // Switching capping off keeps the cap the BMC holds.
    back.proactive = 1;
    // Because proactive is 1, the setter must ignore this text. The getter then overwrites the
    // record, and the cap is 450 again rather than 999.
    std::strcpy(back.cap, "999");
    ASSERT_EQ(set_bmcEcoConfigHighend(&back), 0);
    ASSERT_EQ(get_bmcEcoConfigHighend(&back), 0);
    EXPECT_EQ(back.proactive, 1u);
    EXPECT_STREQ(back.cap, "450");
  }
}

// When the thresholds are all 0 the getter reports -1, but only after filling the record. A failed
// fetch behaves differently and leaves the record untouched, so a caller cannot take -1 to mean
// that nothing was written.
TEST_F(OperationExchange, PowerCappingWithoutThresholdsFailsAfterFillingTheRecord) {
  become(
      "highend",
      R"("config_blocks": {"82": "{\"POWERCAPPING\": {\"CURRENTPOWERVALUE\": 300, \"PROACTIVEMODE\": 1, \"PAR1MINPOWERCONSUMPTION\": 0, \"PAR1MAXPOWERCONSUMPTION\": 0, \"PAR2MINPOWERCONSUMPTION\": 0, \"PAR2MAXPOWERCONSUMPTION\": 0, \"PAR1POWERCAPVALUE\": 0, \"PAR2POWERCAPVALUE\": 0}}"})");
  BmcEcoConfigHighendRec rec{};
  EXPECT_EQ(get_bmcEcoConfigHighend(&rec), -1);
  EXPECT_STREQ(rec.current, "300");
  EXPECT_STREQ(rec.min, "0");
  // PROACTIVEMODE is 1 in the document and the record's flag is inverted, so capping that is on
  // reads as 0.
  EXPECT_EQ(rec.proactive, 0u);
  EXPECT_NE(logText().find("Power Threshold(Pa) Not Supported."), std::string::npos);

  settings::engine().setBmcBackupData = [](uint8_t, const char*) { return 7; };
  EXPECT_EQ(set_bmcEcoConfigHighend(&rec), 7);
  EXPECT_NE(logText().find("set_bmcEcoConfigHighend() error."), std::string::npos);
}

// Both ends count as valid: with bounds of 100 and 65535, the caps 100 and 65535 pass while 99 and
// 65536 fail. An empty cap fails too. With proactive 1 capping is off and the text is not checked
// at all.
TEST_F(OperationExchange, HighendCapMustLieBetweenTheMinimumAndTheLimit) {
  struct Row {
    uint32_t proactive;
    const char* cap;
    int result;
  } rows[] = {{0, "100", 0}, {0, "65535", 0}, {0, "99", -1}, {0, "65536", -1},
              {0, "", -1},   {1, "99", 0},    {1, "", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cap);
    // min and max stay empty, so the results in the table rest on minCopy and limit.
    BmcEcoConfigHighendRec rec{};
    std::strcpy(rec.minCopy, "100");
    std::strcpy(rec.limit, "65535");
    std::strcpy(rec.cap, row.cap);
    rec.proactive = row.proactive;
    EXPECT_EQ(check_EcoValueRangeHighend(&rec), row.result);
  }
  EXPECT_NE(logText().find("Out of range(Power Threshold(Pa))."), std::string::npos);
}

// With both thresholds on, the order must be 100 <= Pn <= Pa <= 500, and equal values are allowed.
// When one is off it is not checked, and the other is held against the plain minimum or maximum
// instead. That is why Pa 150 with Pn 200 fails only while Pn is on.
TEST_F(OperationExchange, PolicyThresholdsMustBeOrdered) {
  struct Row {
    const char* pa;
    // Nonzero means the threshold is off, so its text does not matter: "1" passes in the row where
    // both are off.
    uint32_t paOff;
    const char* pn;
    uint32_t pnOff;
    int result;
    // The threshold the log must name, or null in rows that pass.
    const char* failing;
  } rows[] = {
      {"150", 0, "200", 0, -1, "(Power Threshold(Pa))"},  // Pa below Pn
      {"150", 0, "200", 1, 0, nullptr},                   // Pn off: the minimum bounds Pa
      {"200", 0, "150", 0, 0, nullptr},
      {"200", 0, "200", 0, 0, nullptr},
      {"501", 0, "150", 0, -1, "(Power Threshold(Pa))"},
      {"99", 0, "150", 1, -1, "(Power Threshold(Pa))"},
      {"300", 1, "99", 0, -1, "(Power Threshold(Pn))"},
      {"300", 1, "500", 0, 0, nullptr},  // Pa off: the maximum bounds Pn
      {"300", 0, "301", 1, 0, nullptr},
      {"1", 1, "1", 1, 0, nullptr},
      {"250W", 0, "120 ", 0, 0, nullptr},  // leading numbers
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pa) + " " + row.pn);
    NodeManagerPowerRec rec{};
    std::strcpy(rec.paPower, row.pa);
    std::strcpy(rec.pnPower, row.pn);
    std::strcpy(rec.powerMin, "100");
    std::strcpy(rec.powerMax, "500");
    rec.paOff = row.paOff;
    rec.pnOff = row.pnOff;
    // Several rows log the same message, so the search starts at the length the log had before
    // this call. Otherwise an earlier row's entry could satisfy it.
    const size_t before = logText().size();
    EXPECT_EQ(check_EcoValueRange(&rec), row.result);
    if (row.failing) {
      EXPECT_NE(logText().find(std::string("Out of range.") + row.failing, before),
                std::string::npos);
    }
  }
}

// The getters fill three elements: 0 is the current set, 1 the next and 2 the default, so the
// caller's array must have room for all three. The setters take a single record and write it to
// the next set.
TEST_F(OperationExchange, ExtendedSetsComeBackAndOnlyTheNextSetIsWritten) {
  become("highend");
  BmcExtFaultRec fault[3] = {};
  BmcExtDiagnosticsRec diagnostics[3] = {};
  BmcExtConfigRec config[3] = {};
  ASSERT_EQ(get_bmcExtFault(fault), 0) << logText();
  ASSERT_EQ(get_bmcExtDiagnostics(diagnostics), 0);
  ASSERT_EQ(get_bmcExtConfig(config), 0);
  // Inverted: a flag of 1 is 0 in the record.
  EXPECT_EQ(fault[0].degradedBoot, 1u);
  EXPECT_EQ(fault[0].failingUnit, 0u);
  EXPECT_EQ(fault[2].degradedBoot, 0u);
  EXPECT_EQ(diagnostics[0].periodicDiagnosis, 0u);
  EXPECT_EQ(diagnostics[1].periodicDiagnosis, 1u);
  // The configuration flags are not inverted, unlike fault and diagnostics: a 1 in the next set
  // reads as 1 here.
  EXPECT_EQ(config[1].sparePcie, 1u);
  EXPECT_EQ(config[2].masterClk, 0u);

  // The three setters each write their own members of the same next set. Reading everything back
  // afterwards also shows that a later store did not undo an earlier one.
  BmcExtFaultRec nextFault{0, 1, 1};
  ASSERT_EQ(set_bmcExtFault(&nextFault), 0);
  BmcExtDiagnosticsRec nextDiagnostics{0};
  ASSERT_EQ(set_bmcExtDiagnostics(&nextDiagnostics), 0);
  BmcExtConfigRec nextConfig{0, 0};
  ASSERT_EQ(set_bmcExtConfig(&nextConfig), 0);

  BmcExtFaultRec faultBack[3] = {};
  BmcExtDiagnosticsRec diagnosticsBack[3] = {};
  BmcExtConfigRec configBack[3] = {};
  ASSERT_EQ(get_bmcExtFault(faultBack), 0);
  ASSERT_EQ(get_bmcExtDiagnostics(diagnosticsBack), 0);
  ASSERT_EQ(get_bmcExtConfig(configBack), 0);
  EXPECT_EQ(std::memcmp(&faultBack[1], &nextFault, sizeof nextFault), 0);
  EXPECT_EQ(diagnosticsBack[1].periodicDiagnosis, 0u);
  EXPECT_EQ(std::memcmp(&configBack[1], &nextConfig, sizeof nextConfig), 0);
  EXPECT_EQ(std::memcmp(faultBack, fault, sizeof fault[0]), 0);  // current as the BMC holds it
  EXPECT_EQ(std::memcmp(&faultBack[2], &fault[2], sizeof fault[2]), 0);

  // Not inverted, copied as they stand.
  BmcExtConfigRec two{2, 3};
  settings::engine().setBmcBackupData = [](uint8_t, const char*) { return 4; };
  // The store fails with 4, yet the image already holds the new values: the setter copies before
  // it sends and does not roll back.
  EXPECT_EQ(set_bmcExtConfig(&two), 4);
  EXPECT_EQ(config_image().EXTENDEDCONFIG_NEXT.MASTERCLKSELLECTION, 2);
  EXPECT_EQ(config_image().EXTENDEDCONFIG_NEXT.SPAREPCIECONFIGMODE, 3);
  EXPECT_NE(logText().find("set_bmcExtConfig() error."), std::string::npos);
  settings::engine().getBmcBackupData = [](uint8_t, char**) { return 6; };
  EXPECT_EQ(get_bmcExtDiagnostics(diagnosticsBack), 6);
  EXPECT_NE(logText().find("get_bmcExtDiagnostics() error."), std::string::npos);
}

}  // namespace
