#include "engine/maintenance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine_log.h"
#include "engine/machine_info.h"
#include "engine/tests/sim_maintenance_bmc.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"

namespace {

using engine_testing::deviceIdData;
using engine_testing::MaintenanceBmc;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

using Bytes = std::vector<uint8_t>;

std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class MaintenanceTest : public ::testing::Test {
 protected:
  void SetUp() override { setLogFilePath(log.c_str()); }

  void become(uint8_t deviceId, uint16_t productId = 0x0701) {
    engine::clearMachineInfo();
    bmc.setDeviceId(deviceIdData(deviceId, productId));
    ASSERT_EQ(getDeviceID(), 0);
  }

  std::string logText() const { return readText(log); }

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  std::string log = root.file("BMC_Access.txt");
  MaintenanceBmc bmc{deviceIdData(0x88), settings()};

  static sim::MaintenanceSettings settings() {
    sim::MaintenanceSettings s;
    s.agent_addresses = {192, 168, 0, 10, 192, 168, 0, 11};
    return s;
  }
};

// --- initialise and reset --------------------------------------------------------------------

struct RestartRow {
  uint8_t deviceId;
  uint16_t productId;
  Bytes request;
  int64_t firstWaitMs;
};

TEST_F(MaintenanceTest, ClearSendsTheRequestOfTheClassAndWaitsForTheBmc) {
  const RestartRow rows[] = {
      {0x88, 0x0701, {0xF8, 0x05, 'Q', 'Y', 'X', 0x01, 0x02}, 30000},
      {0x8F, 0x0701, {0xF8, 0x05, 'Q', 'Y', 'X', 0x01, 0x02}, 30000},
      {0x20, 0x0760, {0xB8, 0xCC, 0x5E, 0x2B, 0x00, 0x0A, 0x02, 0xAA}, 90000},
      {0x20, 0x075A, {0xB8, 0xCC, 0x5E, 0x2B, 0x00, 0x0A, 0x02, 0xAA}, 90000},
      {0x93, 0x0701, {0xD0, 0x66}, 90000},
      {0x94, 0x0701, {0xD0, 0x66}, 90000},
  };
  for (const RestartRow& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(row.deviceId));
    become(row.deviceId, row.productId);
    bmc.maintenance().set_nvram({});  // changed settings, undone by the clear
    const size_t before = bmc.sent().size();
    const int64_t start = clock.elapsed_ms();

    EXPECT_EQ(clear_BmcConfig(), 0);

    ASSERT_GT(bmc.sent().size(), before);
    EXPECT_EQ(bmc.sent()[before].request, row.request);
    // The BMC restarts for 40 s: after the first wait, polls run until it answers.
    const int64_t took = clock.elapsed_ms() - start;
    const int64_t expected = std::max<int64_t>(row.firstWaitMs, 40000);
    EXPECT_EQ(took, expected);
    const size_t polls = bmc.sent().size() - before - 1;
    EXPECT_EQ(polls, static_cast<size_t>((expected - row.firstWaitMs) / 1000 + 1));
    EXPECT_EQ(bmc.maintenance().nvram()[0x10], 192);  // factory state again
  }
  const std::string text = logText();
  EXPECT_EQ(countOf(text, "***** Clear BMC Configuration *****"), 6);
  EXPECT_EQ(countOf(text, "Clear BMC Configuration Success"), 6);
  EXPECT_EQ(bmc.maintenance().clears(), 6);
}

TEST_F(MaintenanceTest, ARefusedClearFailsAtOnce) {
  bmc.script(0x3E, 0x05, Bytes(10, 0xD4));
  EXPECT_EQ(clear_BmcConfig(), -1);
  EXPECT_EQ(clock.elapsed_ms(), 0);
  EXPECT_EQ(bmc.maintenance().clears(), 0);
  EXPECT_THAT(logText(), Not(HasSubstr("Clear BMC Configuration Success")));
}

TEST_F(MaintenanceTest, ABmcThatStaysSilentFailsInitialiseAndResetAfterSixtyPolls) {
  struct Row {
    uint8_t deviceId;
    int (*operation)();
    int64_t firstWaitMs;
    const char* retryOver;
  };
  const Row rows[] = {
      {0x88, clear_BmcConfig, 30000, "Clear BMC Configuration getDeviceID retry over"},
      {0x93, clear_BmcConfig, 90000, "Clear BMC Configuration getDeviceID retry over"},
      {0x88, reset_Bmc, 30000, "Reset retry over."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.retryOver);
    become(row.deviceId);
    bmc.maintenance().set_restart_silence(200000, 200000);
    const size_t before = bmc.sent().size();
    const int64_t start = clock.elapsed_ms();

    EXPECT_EQ(row.operation(), -1);

    EXPECT_EQ(bmc.sent().size() - before, 61u);  // the request, then 60 Get Device ID
    EXPECT_EQ(clock.elapsed_ms() - start, row.firstWaitMs + 60 * 1000);
    EXPECT_THAT(logText(), HasSubstr(row.retryOver));
    clock.advance_ms(200000);
  }
}

TEST_F(MaintenanceTest, ResetSendsTheRequestOfTheClassAndRefreshesTheIdentification) {
  struct Row {
    uint8_t deviceId;
    Bytes request;
    const char* line;
  };
  const Row rows[] = {
      {0x8F, {0xD8, 0x37, 0x00, 0x00, 0x07}, "***** Send BMC Request *****"},
      {0x20, {0x18, 0x02}, "***** Cold Reset *****"},
      {0x94, {0x18, 0x02}, "***** Cold Reset *****"},
      {0x88, {0x18, 0x03}, "***** Warm Reset *****"},
      {0x89, {0x18, 0x03}, "***** Warm Reset *****"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    become(row.deviceId, 0x0760);
    const size_t before = bmc.sent().size();
    const int64_t start = clock.elapsed_ms();
    // The firmware comes back updated.
    bmc.setDeviceId(deviceIdData(row.deviceId, 0x0760, 0x02, 0x10));

    EXPECT_EQ(reset_Bmc(), 0);

    EXPECT_EQ(bmc.sent()[before].request, row.request);
    EXPECT_EQ(clock.elapsed_ms() - start, 35000);  // the BMC restarts for 35 s
    char firmware[6];
    char aux[6];
    str_FwVersion(firmware, aux);
    EXPECT_STREQ(firmware, "02.10");
    EXPECT_THAT(logText(), HasSubstr(row.line));
  }
  EXPECT_EQ(countOf(logText(), "Reset Success."), 5);
  EXPECT_EQ(bmc.maintenance().clears(), 0);
}

TEST_F(MaintenanceTest, ARefusedResetFailsWithoutWaiting) {
  bmc.script(0x06, 0x03, Bytes(10, 0xD5));
  EXPECT_EQ(reset_Bmc(), -1);
  EXPECT_EQ(clock.elapsed_ms(), 0);
  EXPECT_THAT(logText(), Not(HasSubstr("Reset Success.")));
}

// --- SEL --------------------------------------------------------------------------------------

TEST_F(MaintenanceTest, SelClearInitiatesThenPollsUntilTheErasureCompletes) {
  EXPECT_EQ(clear_BmcSel(), 0);

  EXPECT_EQ(bmc.maintenance().sel().entries(), 0);
  EXPECT_FALSE(bmc.maintenance().sel().erasing());
  const auto clears = bmc.requestsOf(0x0A, 0x47);
  ASSERT_EQ(clears.size(), 4u);  // initiate, two "in progress", completed
  EXPECT_THAT(clears[0], ElementsAre(0x28, 0x47, 0x01, 0x00, 'C', 'L', 'R', 0xAA));
  EXPECT_THAT(clears[3], ElementsAre(0x28, 0x47, 0x04, 0x00, 'C', 'L', 'R', 0x00));
  EXPECT_EQ(bmc.requestsOf(0x0A, 0x42).size(), 4u);  // a fresh reservation for each
  EXPECT_EQ(clock.elapsed_ms(), 2000);
  const std::string text = logText();
  EXPECT_EQ(countOf(text, "***** clear_BmcSel() *****"), 1);
  EXPECT_EQ(countOf(text, "Clear SEL Success"), 1);
  EXPECT_EQ(countOf(text, "Clear SEL progress retry"), 2);
  EXPECT_EQ(countOf(text, "Clear SEL progress Success"), 1);
  EXPECT_LT(text.find("Clear SEL retry count:[0]"), text.find("Clear SEL retry count:[1]"));
}

TEST_F(MaintenanceTest, ACancelledReservationStartsANewPass) {
  bmc.maintenance().sel().cancel_reservations(2);
  EXPECT_EQ(clear_BmcSel(), 0);

  const std::string text = logText();
  const size_t retry0 = text.find("Clear SEL retry count:[0]");
  const size_t retry1 = text.find("Clear SEL retry count:[1]");
  const size_t success = text.find("Clear SEL Success");
  ASSERT_NE(success, std::string::npos);
  EXPECT_LT(retry0, retry1);
  EXPECT_LT(retry1, success);
  EXPECT_EQ(text.find("Clear SEL error"), std::string::npos);
}

TEST_F(MaintenanceTest, SelClearFailures) {
  struct Row {
    const char* name;
    std::function<void(MaintenanceBmc&)> arrange;
    const char* line;
    int64_t elapsedMs;
  };
  const Row rows[] = {
      {"reserve refused", [](MaintenanceBmc& b) { b.script(0x0A, 0x42, Bytes(10, 0xC1)); },
       "Reserve SEL error", 0},
      {"clear refused", [](MaintenanceBmc& b) { b.script(0x0A, 0x47, Bytes(10, 0xD5)); },
       "Clear SEL error", 0},
      {"always cancelled", [](MaintenanceBmc& b) { b.maintenance().sel().cancel_reservations(100); },
       "Clear SEL retry count:[19]", 0},
      {"never completes",
       [](MaintenanceBmc& b) {
         b.maintenance().sel() = sim::SelLog(5, 1000);
       },
       "Clear SEL retry count:[19]", 20000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int64_t start = clock.elapsed_ms();
    row.arrange(bmc);
    EXPECT_EQ(clear_BmcSel(), -1);
    EXPECT_THAT(logText(), HasSubstr(row.line));
    EXPECT_EQ(clock.elapsed_ms() - start, row.elapsedMs);
    bmc.maintenance().sel() = sim::SelLog(5, 0);
  }
  EXPECT_EQ(countOf(logText(), "Clear SEL progress Success"), 0);
}

// --- FRU --------------------------------------------------------------------------------------

TEST_F(MaintenanceTest, AnAreaWrittenAbove255ReadsBackWhereItWasWritten) {
  Bytes area(88);
  for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<uint8_t>(0x40 + i);

  ASSERT_EQ(writeFruData(area.data(), 0x120, static_cast<int>(area.size()), 2), 0);

  const Bytes& image = *bmc.maintenance().fru().device(2);
  EXPECT_EQ(Bytes(image.begin() + 0x120, image.begin() + 0x120 + 88), area);
  // Nothing landed at 0x20, where the offset would point without its high byte.
  EXPECT_NE(Bytes(image.begin() + 0x20, image.begin() + 0x20 + 88), area);

  Bytes back(88, 0);
  ASSERT_EQ(readFruData(back.data(), 0x120, 88), 0);
  EXPECT_EQ(back, area);
  EXPECT_THAT(bmc.requestsOf(0x0A, 0x11).back(), ElementsAre(0x28, 0x11, 2, 0x20, 0x01, 88));
}

TEST_F(MaintenanceTest, WritesGoInChunksOfSixteenBytes) {
  Bytes data(40, 0x5A);
  ASSERT_EQ(writeFruData(data.data(), 8, 40, 3), 0);
  const auto writes = bmc.requestsOf(0x0A, 0x12);
  ASSERT_EQ(writes.size(), 3u);
  const size_t sizes[] = {16, 16, 8};
  const uint8_t offsets[] = {8, 24, 40};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(writes[i].size(), 5 + sizes[i]);
    EXPECT_EQ(writes[i][2], 3);
    EXPECT_EQ(writes[i][3], offsets[i]);
    EXPECT_EQ(writes[i][4], 0);
  }
  EXPECT_THAT(logText(), HasSubstr("***** writeFruData(Device:3) *****"));
}

TEST_F(MaintenanceTest, TheFirstFailingChunkEndsTheWrite) {
  Bytes data(40, 0x5A);
  // Past the end of the 1024-byte image from the second chunk on.
  EXPECT_EQ(writeFruData(data.data(), 1024 - 20, 40, 2), -1);
  EXPECT_EQ(bmc.requestsOf(0x0A, 0x12).size(), 10u + 1u);  // one chunk, then ten attempts
  EXPECT_EQ((*bmc.maintenance().fru().device(2))[1024 - 20], 0x5A);
  EXPECT_THAT(logText(), HasSubstr("Write FRU Data Command error"));
}

TEST_F(MaintenanceTest, ABusyFruIsTriedAgain) {
  bmc.script(0x0A, 0x12, Bytes(20, 0x81));  // two tries of ten attempts each
  Bytes data(4, 0x11);
  EXPECT_EQ(writeFruData(data.data(), 0x40, 4, 2), 0);
  bmc.script(0x0A, 0x11, Bytes(10, 0x81));
  Bytes back(4, 0);
  EXPECT_EQ(readFruData(back.data(), 0x40, 4), 0);
  EXPECT_EQ(back, data);
  const std::string text = logText();
  EXPECT_EQ(countOf(text, "FRU Busy retry : 0"), 2);
  EXPECT_EQ(countOf(text, "FRU Busy retry : 1"), 1);
  EXPECT_EQ(countOf(text, "readFruData(Device:3)"), 0);

  bmc.script(0x0A, 0x12, Bytes(100, 0x81));
  EXPECT_EQ(writeFruData(data.data(), 0x40, 4, 2), -1);
  EXPECT_EQ(countOf(logText(), "FRU Busy retry : 9"), 1);
}

TEST_F(MaintenanceTest, ReadsFallBackToDeviceThreeAndCopyOnlyWhatTheBmcReturned) {
  bmc.maintenance().fru().remove_device(2);
  Bytes device3(1024, 0);
  for (size_t i = 0; i < device3.size(); ++i) device3[i] = static_cast<uint8_t>(i);
  bmc.maintenance().fru().set_device(3, device3);

  Bytes back(8, 0xEE);
  EXPECT_EQ(readFruData(back.data(), 1020, 8), 0);
  EXPECT_THAT(back, ElementsAre(0xFC, 0xFD, 0xFE, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE));
  const std::string text = logText();
  EXPECT_LT(text.find("readFruData(Device:2)"), text.find("Read FRU Data Command error"));
  EXPECT_LT(text.find("Read FRU Data Command error"), text.find("readFruData(Device:3)"));

  bmc.maintenance().fru().remove_device(3);
  EXPECT_EQ(readFruData(back.data(), 0, 8), -1);
}

TEST_F(MaintenanceTest, CheckFruDataGivesTheZeroChecksumSum) {
  const Bytes data = {0x01, 0x02};
  EXPECT_EQ(checkFruData(data.data(), 2, 0xFD), 0);
  EXPECT_EQ(checkFruData(data.data(), 2, 0xFC), 255);
  const Bytes header = {0x01, 0x02, 0x00, 0x00, 0x24, 0x00, 0x00};
  EXPECT_EQ(checkFruData(header.data(), 7, (*bmc.maintenance().fru().device(2))[7]), 0);
  EXPECT_EQ(checkFruData(nullptr, 0, 7), 7);
}

// --- NVRAM, flag, LED ---------------------------------------------------------------------

TEST_F(MaintenanceTest, AgentAddressesRoundTripThroughTheNvram) {
  uint8_t first[4] = {};
  uint8_t second[4] = {};
  ASSERT_EQ(getNvram_AgentIp(first, second), 0);
  EXPECT_THAT(first, ElementsAre(192, 168, 0, 10));
  EXPECT_THAT(second, ElementsAre(192, 168, 0, 11));

  const uint8_t a[4] = {10, 0, 0, 1};
  const uint8_t b[4] = {10, 0, 0, 2};
  ASSERT_EQ(setNvram_AgentIp(a, b), 0);
  EXPECT_THAT(bmc.requestsOf(0x30, 0xEB).back(),
              ElementsAre(0xC0, 0xEB, 0x10, 0x00, 10, 0, 0, 1, 10, 0, 0, 2));
  ASSERT_EQ(getNvram_AgentIp(first, second), 0);
  EXPECT_THAT(first, ElementsAreArray(a));
  EXPECT_THAT(second, ElementsAreArray(b));
  EXPECT_THAT(bmc.requestsOf(0x30, 0xEC).back(), ElementsAre(0xC0, 0xEC, 0x10, 0x00, 0x08));

  bmc.script(0x30, 0xEB, Bytes(10, 0xD5));
  EXPECT_EQ(setNvram_AgentIp(a, b), -1);
  bmc.script(0x30, 0xEC, Bytes(10, 0xD5));
  EXPECT_EQ(getNvram_AgentIp(first, second), -1);
  EXPECT_THAT(logText(), HasSubstr("Write Agent IP error"));
  EXPECT_THAT(logText(), HasSubstr("Read Agent IP error"));
}

TEST_F(MaintenanceTest, TheConfigurationFlagMarksAGroupAndRemembersAFailure) {
  setBmcConfigFlag(3);
  EXPECT_THAT(bmc.requestsOf(0x3C, 0x1D).back(), ElementsAre(0xF0, 0x1D, 0x00, 0x08, 0x00, 0x08));
  setBmcConfigFlag(0);
  EXPECT_EQ(bmc.maintenance().config_flags(), 0x09);
  EXPECT_EQ(getResultBmcFlag(), 0);

  bmc.script(0x3C, 0x1D, Bytes(10, 0xC1));
  setBmcConfigFlag(4);
  setBmcConfigFlag(1);  // a later success does not hide the failure
  EXPECT_EQ(getResultBmcFlag(), -1);
  EXPECT_EQ(getResultBmcFlag(), 0);
  EXPECT_THAT(logText(), HasSubstr("Failed to Set BMC Config flag Command.(4)"));

  const size_t sent = bmc.requestsOf(0x3C, 0x1D).size();
  setBmcConfigFlag(5);  // no group has this index
  EXPECT_EQ(bmc.requestsOf(0x3C, 0x1D).size(), sent);
  EXPECT_EQ(getResultBmcFlag(), -1);
}

TEST_F(MaintenanceTest, LedStatusReadsTheStateByte) {
  uint8_t state = 0xEE;
  bmc.maintenance().set_eco_led(1);
  ASSERT_EQ(get_LedStatus(&state), 0);
  EXPECT_EQ(state, 1);
  EXPECT_THAT(bmc.requestsOf(0x32, 0x40).back(), ElementsAre(0xC8, 0x40, 0x80));

  bmc.script(0x32, 0x40, Bytes(10, 0xC1));
  state = 0xEE;
  EXPECT_EQ(get_LedStatus(&state), -1);
  EXPECT_EQ(state, 0xEE);
  EXPECT_THAT(logText(), HasSubstr("get_LedStatus error."));
}

}  // namespace
