/*
 * Runs the engine's maintenance commands against a simulated BMC: clearing and resetting it,
 * erasing its event log, moving FRU data and handling a few small settings. become() builds a
 * machine from a profile and a JSON patch and has the engine identify it; a test then scripts
 * answers, calls a command and checks the requests in the journal, the time on the test clock and
 * the log lines. A journalled request starts with the network function shifted left by two (0x0A
 * gives 0x28), then the command and its data. The log grows through a whole test, so counts in
 * loops are sums or use only the text added since a noted length.
 */
#include "engine/maintenance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/config_block.h"
#include "engine/engine_log.h"
#include "engine/machine_info.h"
#include "engine/tests/read_text.h"
#include "engine/tests/sim_machine.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "engine/tests/fresh_engine.h"

namespace {

using engine_testing::countOf;
using engine_testing::makeMachine;
using engine_testing::readText;
using engine_testing::SimMachine;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

using Bytes = std::vector<uint8_t>;

class MaintenanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_testing::freshEngine();
    setLogFilePath(log.c_str());
  }

  // A shipped profile, with patch (JSON members) merged over it when given; the engine has
  // identified it.
  SimMachine& become(const std::string& profile, const std::string& patch = {}) {
    // Destroys the old machine first; the assignment below alone would keep it alive while the new
    // one is built.
    machine_.reset();
    machine_ = makeMachine(profile, patch, profiles);
    engine::clearMachineInfo();
    // EXPECT, as ASSERT cannot be used in a function that returns a value. The request stays in
    // the journal, so a test that counts requests clears the journal first or allows for this one.
    EXPECT_EQ(getDeviceID(), 0);
    return *machine_;
  }

  std::string logText() const { return readText(log); }

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  std::string log = root.file("BMC_Access.txt");
  std::string profiles = root.file("profiles");
  std::unique_ptr<SimMachine> machine_;
};

const char* const kFactoryAddresses =
    R"("maintenance": {"agent_addresses": "C0 A8 00 0A C0 A8 00 0B"})";

// --- initialise and reset --------------------------------------------------------------------

struct RestartRow {
  const char* profile;
  // Ends in a comma when not empty, because kFactoryAddresses is appended to it.
  const char* patch;
  Bytes request;
  // How long the engine waits after the request before it asks for the device ID the first time.
  int64_t firstWaitMs;
};

TEST_F(MaintenanceTest, ClearSendsTheRequestOfTheClassAndWaitsForTheFactoryStateBmc) {
  const RestartRow rows[] = {
      {"standard", "", {0xF8, 0x05, 'Q', 'Y', 'X', 0x01, 0x02}, 30000},
      {"highend", "", {0xF8, 0x05, 'Q', 'Y', 'X', 0x01, 0x02}, 30000},
      {"blade", "", {0xF8, 0x05, 'Q', 'Y', 'X', 0x01, 0x02}, 30000},
      {"nopilot3-id20", "", {0xB8, 0xCC, 0x5E, 0x2B, 0x00, 0x0A, 0x02, 0xAA}, 90000},
      {"highdensity", "", {0xB8, 0xCC, 0x5E, 0x2B, 0x00, 0x0A, 0x02, 0xAA}, 90000},
      {"nopilot3", "", {0xD0, 0x66}, 90000},
      {"nopilot3", R"("device_id": {"device_id": "0x94"},)", {0xD0, 0x66}, 90000},
  };
  for (const RestartRow& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.profile << " " << row.patch);
    SimMachine& machine = become(row.profile, std::string(row.patch) + kFactoryAddresses);
    // Addresses other than the factory's, so that finding the factory ones afterwards proves the
    // clear took effect.
    const uint8_t changed[4] = {10, 0, 0, 1};
    ASSERT_EQ(setNvram_AgentIp(changed, changed), 0);
    // Makes the clear request the first entry and keeps the identification out of the poll count.
    machine.sim().clear_journal();
    const int64_t start = clock.elapsed_ms();

    EXPECT_EQ(clear_BmcConfig(), 0);

    const auto sent = machine.sim().journal();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].request, row.request);
    // The BMC restarts for 40 s: after the first wait, polls run until it answers.
    const int64_t expected = std::max<int64_t>(row.firstWaitMs, 40000);
    EXPECT_EQ(clock.elapsed_ms() - start, expected);
    // Polls are one second apart, the first right after the wait. With 30000 ms the BMC answers at
    // 40000, so (40000 - 30000) / 1000 + 1 = 11 polls; with 90000 ms it is long back and one poll
    // is enough.
    EXPECT_EQ(machine.requestsOf(0x06, 0x01).size(),
              static_cast<size_t>((expected - row.firstWaitMs) / 1000 + 1));
    uint8_t first[4] = {};
    uint8_t second[4] = {};
    ASSERT_EQ(getNvram_AgentIp(first, second), 0);
    EXPECT_THAT(first, ElementsAre(192, 168, 0, 10));
    EXPECT_THAT(second, ElementsAre(192, 168, 0, 11));
  }
  const std::string text = logText();
  // One for each of the seven rows, as they share the log.
  EXPECT_EQ(countOf(text, "***** Clear BMC Configuration *****"), 7);
  EXPECT_EQ(countOf(text, "Clear BMC Configuration Success"), 7);
}

TEST_F(MaintenanceTest, AClearBringsBackTheConfigurationBlocksOfTheFactory) {
  become("standard");
  // The text is allocated for the caller, who releases it with std::free; freeing the null pointer
  // left by a failed call does nothing. A read that failed every time would give "(failed)" twice
  // and be caught by the ASSERT_NE below.
  auto readBasic = [] {
    char* text = nullptr;
    const int rc = getBmcBackupData(KindBasic, &text);
    std::string out = rc == 0 && text ? text : "(failed)";
    std::free(text);
    return out;
  };
  const std::string factory = readBasic();
  ASSERT_EQ(setBmcBackupData(KindBasic, R"({"BASICCONFIG":{"CHANGED":true}})"), 0);
  // Without a visible change first, the comparison after the clear would prove nothing.
  ASSERT_NE(readBasic(), factory);

  ASSERT_EQ(clear_BmcConfig(), 0);
  EXPECT_EQ(readBasic(), factory);
}

TEST_F(MaintenanceTest, ARefusedClearOrResetFailsWithoutWaiting) {
  SimMachine& machine = become("standard");
  // Ten codes, because a refused request is repeated up to ten times; with fewer, a later attempt
  // would get the simulator's normal answer and the clear would go through.
  machine.sim().script_completion_codes(0x3E, 0x05, {}, Bytes(10, 0xD4));
  EXPECT_EQ(clear_BmcConfig(), -1);
  machine.sim().script_completion_codes(0x06, 0x03, {}, Bytes(10, 0xD4));
  EXPECT_EQ(reset_Bmc(), -1);
  // The failure returns before the first wait, and the repeated attempts take no time on the clock
  // either.
  EXPECT_EQ(clock.elapsed_ms(), 0);
  EXPECT_EQ(machine.requestsOf(0x06, 0x01).size(), 1u);  // only the identification
  EXPECT_THAT(logText(), Not(HasSubstr("Clear BMC Configuration Success")));
  EXPECT_THAT(logText(), Not(HasSubstr("Reset Success.")));
}

TEST_F(MaintenanceTest, ABmcThatStaysSilentFailsInitialiseAndResetAfterSixtyPolls) {
  struct Row {
    const char* profile;
    int (*operation)();
    int64_t firstWaitMs;
    const char* retryOver;
  };
  const Row rows[] = {
      {"standard", clear_BmcConfig, 30000, "Clear BMC Configuration getDeviceID retry over"},
      {"nopilot3", clear_BmcConfig, 90000, "Clear BMC Configuration getDeviceID retry over"},
      {"standard", reset_Bmc, 30000, "Reset retry over."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.retryOver);
    SimMachine& machine =
        become(row.profile, R"("maintenance": {"reset_ms": 200000, "clear_ms": 200000})");
    machine.sim().clear_journal();
    const int64_t start = clock.elapsed_ms();

    EXPECT_EQ(row.operation(), -1);

    EXPECT_EQ(machine.requestCount(), 61u);  // the request, then 60 Get Device ID
    EXPECT_EQ(machine.requestsOf(0x06, 0x01).size(), 60u);
    // 90000 ms after a 30-second first wait and 150000 ms after a 90-second one: the engine waits
    // a second for each of the sixty polls, the last included.
    EXPECT_EQ(clock.elapsed_ms() - start, row.firstWaitMs + 60 * 1000);
    EXPECT_THAT(logText(), HasSubstr(row.retryOver));
  }
}

TEST_F(MaintenanceTest, ResetSendsTheRequestOfTheClassAndRefreshesTheIdentification) {
  struct Row {
    const char* profile;
    Bytes request;
    const char* line;
  };
  const Row rows[] = {
      {"highend", {0xD8, 0x37, 0x00, 0x00, 0x07}, "***** Send BMC Request *****"},
      {"nopilot3-id20", {0x18, 0x02}, "***** Cold Reset *****"},
      {"nopilot3", {0x18, 0x02}, "***** Cold Reset *****"},
      {"standard", {0x18, 0x03}, "***** Warm Reset *****"},
      {"manycore", {0x18, 0x03}, "***** Warm Reset *****"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    SimMachine& machine = become(row.profile);
    machine.sim().clear_journal();
    // A text no BMC answer can produce, planted in the record: if it is gone afterwards, the reset
    // has read the device ID into the record again. Five characters and the terminator fill the
    // six bytes.
    std::strcpy(engine::machineInfo().firmwareRevision, "--.--");
    const int64_t start = clock.elapsed_ms();

    EXPECT_EQ(reset_Bmc(), 0);

    EXPECT_EQ(machine.sim().journal()[0].request, row.request);
    // The same for all five rows, so the nopilot3 machines, which wait 90 s after a clear, do not
    // do so after a reset.
    EXPECT_EQ(clock.elapsed_ms() - start, 35000);  // the BMC restarts for 35 s
    char firmware[6];
    char aux[6];
    str_FwVersion(firmware, aux);
    EXPECT_STRNE(firmware, "--.--");
    EXPECT_THAT(logText(), HasSubstr(row.line));
  }
  EXPECT_EQ(countOf(logText(), "Reset Success."), 5);
}

// --- SEL --------------------------------------------------------------------------------------

TEST_F(MaintenanceTest, SelClearInitiatesThenPollsUntilTheErasureCompletes) {
  // One request starts the erasure and the same command then asks for its progress, a second
  // apart, until the BMC reports it complete.
  SimMachine& machine = become("standard");
  EXPECT_EQ(clear_BmcSel(), 0);

  const auto clears = machine.requestsOf(0x0A, 0x47);
  ASSERT_EQ(clears.size(), 4u);  // initiate, two "in progress", completed
  // After the command come the reservation, low byte first, the letters CLR and the action: 0xAA
  // starts the erasure, 0x00 asks how far it is. The reservation is 1 here and 4 in the last
  // request, as a new one is taken before each.
  EXPECT_THAT(clears[0], ElementsAre(0x28, 0x47, 0x01, 0x00, 'C', 'L', 'R', 0xAA));
  EXPECT_THAT(clears[3], ElementsAre(0x28, 0x47, 0x04, 0x00, 'C', 'L', 'R', 0x00));
  EXPECT_EQ(machine.requestsOf(0x0A, 0x42).size(), 4u);  // a fresh reservation for each
  // One second for each of the two answers that said "in progress"; neither the start nor the
  // final answer adds a wait.
  EXPECT_EQ(clock.elapsed_ms(), 2000);
  const std::string text = logText();
  EXPECT_EQ(countOf(text, "***** clear_BmcSel() *****"), 1);
  EXPECT_EQ(countOf(text, "Clear SEL Success"), 1);
  EXPECT_EQ(countOf(text, "Clear SEL progress retry"), 2);
  EXPECT_EQ(countOf(text, "Clear SEL progress Success"), 1);
  // Both loops log their counter, so the lines appear in rising order.
  EXPECT_LT(text.find("Clear SEL retry count:[0]"), text.find("Clear SEL retry count:[1]"));
}

TEST_F(MaintenanceTest, ACancelledReservationStartsANewPass) {
  SimMachine& machine = become("standard", R"("maintenance": {"sel_cancelled_reservations": 2})");
  EXPECT_EQ(clear_BmcSel(), 0);

  const std::string text = logText();
  const size_t retry0 = text.find("Clear SEL retry count:[0]");
  const size_t retry1 = text.find("Clear SEL retry count:[1]");
  const size_t success = text.find("Clear SEL Success");
  ASSERT_NE(success, std::string::npos);
  EXPECT_LT(retry0, retry1);
  EXPECT_LT(retry1, success);
  // A cancelled reservation is a reason to begin again, not an error, and is not logged as one.
  EXPECT_EQ(text.find("Clear SEL error"), std::string::npos);
  // Two cancelled passes and the one that succeeds, then three progress requests: two "in
  // progress" and the completed one.
  EXPECT_EQ(machine.requestsOf(0x0A, 0x42).size(), 3u + 3u);  // three initiate passes
}

TEST_F(MaintenanceTest, SelClearFailures) {
  struct Row {
    const char* name;
    const char* patch;
    // Runs after become(), so the scripted codes cannot disturb the identification.
    std::function<void(sim::Simulator&)> arrange;
    const char* line;
    int64_t elapsedMs;
  };
  // The counter starts at 0, so [19] is the twentieth and last pass. Cancelled passes follow each
  // other without a wait, while twenty progress requests a second apart take 20000 ms.
  const Row rows[] = {
      {"reserve refused", "",
       [](sim::Simulator& s) { s.script_completion_codes(0x0A, 0x42, {}, Bytes(10, 0xC1)); },
       "Reserve SEL error", 0},
      {"clear refused", "",
       [](sim::Simulator& s) { s.script_completion_codes(0x0A, 0x47, {}, Bytes(10, 0xD5)); },
       "Clear SEL error", 0},
      {"always cancelled", R"("maintenance": {"sel_cancelled_reservations": 100})",
       [](sim::Simulator&) {}, "Clear SEL retry count:[19]", 0},
      {"never completes", R"("maintenance": {"sel_erase_polls": 1000})", [](sim::Simulator&) {},
       "Clear SEL retry count:[19]", 20000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimMachine& machine = become("standard", row.patch);
    // The clock runs on across the rows, so only the difference is compared.
    const int64_t start = clock.elapsed_ms();
    row.arrange(machine.sim());
    EXPECT_EQ(clear_BmcSel(), -1);
    EXPECT_THAT(logText(), HasSubstr(row.line));
    EXPECT_EQ(clock.elapsed_ms() - start, row.elapsedMs);
  }
  EXPECT_EQ(countOf(logText(), "Clear SEL progress Success"), 0);
}

// --- FRU --------------------------------------------------------------------------------------

TEST_F(MaintenanceTest, AnAreaWrittenAbove255ReadsBackWhereItWasWritten) {
  SimMachine& machine = become("standard");
  Bytes area(88);
  // No value occurs twice in the area, so bytes read from a wrong place or in a wrong order would
  // differ.
  for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<uint8_t>(0x40 + i);

  ASSERT_EQ(writeFruData(area.data(), 0x120, static_cast<int>(area.size()), 2), 0);
  const Bytes first = machine.requestsOf(0x0A, 0x12).front();
  // Device 2, then the offset with its low byte first: 0x120 travels as 0x20, 0x01.
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 5), (Bytes{0x28, 0x12, 2, 0x20, 0x01}));

  Bytes back(88, 0);
  ASSERT_EQ(readFruData(back.data(), 0x120, 88), 0);
  EXPECT_EQ(back, area);
  EXPECT_THAT(machine.requestsOf(0x0A, 0x11).front(), ElementsAre(0x28, 0x11, 2, 0x20, 0x01, 88));
  // Nothing landed at 0x20, where the offset would point without its high byte.
  ASSERT_EQ(readFruData(back.data(), 0x20, 88), 0);
  EXPECT_NE(back, area);

  // The BMC keeps it across a restart of the simulator.
  machine_.reset();
  SimMachine again("standard");
  // Emptied first, or the area left from the earlier read could pass for a new one.
  std::fill(back.begin(), back.end(), 0);
  ASSERT_EQ(readFruData(back.data(), 0x120, 88), 0);
  EXPECT_EQ(back, area);
}

// Offsets travel in two bytes and the device in one: a range or device beyond them is refused
// before anything is sent, never read or written where the wrapped figure points.
TEST_F(MaintenanceTest, AnOffsetOrDeviceBeyondItsFieldIsRefused) {
  SimMachine& machine = become("standard");
  // The common header at offset 0 is where a wrapped 65536 would land, so it is read now and
  // compared at the end.
  Bytes header(8, 0);
  ASSERT_EQ(readFruData(header.data(), 0, 8), 0);
  Bytes data(16, 0x5A);
  struct Case {
    const char* what;
    std::function<int()> call;
    const char* line;
  };
  // The logged figure is offset + length - 1: 65536 + 8 - 1 = 65543, and 65530 + 16 - 1 = 65545,
  // where the start fits but the end does not. Device 258 cut to one byte would be 2, a real
  // device.
  const Case cases[] = {
      {"a write at 65536", [&] { return writeFruData(data.data(), 65536, 8, 2); },
       "FRU offset of the last byte out of range : 65543 (0-65535)"},
      {"a write across 65535", [&] { return writeFruData(data.data(), 65530, 16, 2); },
       "FRU offset of the last byte out of range : 65545"},
      {"a write at the top of the offsets",
       [&] { return writeFruData(data.data(), 0xFFFFFFFF, 1, 2); },
       "FRU offset of the last byte out of range : 4294967295"},
      {"a write to device 258", [&] { return writeFruData(data.data(), 0, 16, 258); },
       "FRU device out of range : 258 (0-255)"},
      {"a read at 65536", [&] { return readFruData(data.data(), 65536, 8); },
       "FRU offset of the last byte out of range : 65543"},
      {"a read across 65535", [&] { return readFruData(data.data(), 65535, 2); },
       "FRU offset of the last byte out of range : 65536"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the requests of the header read and of earlier cases, so the count covers this call
    // alone.
    machine.sim().clear_journal();
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(machine.requestCount(), 0u) << "nothing is sent";
    EXPECT_THAT(logText(), HasSubstr(c.line));
  }
  Bytes after(8, 0xEE);
  ASSERT_EQ(readFruData(after.data(), 0, 8), 0);
  EXPECT_EQ(after, header) << "the common header is as it was";
}

TEST_F(MaintenanceTest, WritesGoInChunksOfSixteenBytes) {
  SimMachine& machine = become("standard");
  Bytes data(40, 0x5A);
  ASSERT_EQ(writeFruData(data.data(), 8, 40, 3), 0);
  const auto writes = machine.requestsOf(0x0A, 0x12);
  ASSERT_EQ(writes.size(), 3u);
  // 40 bytes are cut into 16, 16 and 8, and the offset moves on by what was sent: 8, 24, 40.
  const size_t sizes[] = {16, 16, 8};
  const uint8_t offsets[] = {8, 24, 40};
  for (size_t i = 0; i < 3; ++i) {
    // Five bytes come before the data: network function, command, device and the two offset bytes.
    EXPECT_EQ(writes[i].size(), 5 + sizes[i]);
    EXPECT_EQ(writes[i][2], 3);
    EXPECT_EQ(writes[i][3], offsets[i]);
    EXPECT_EQ(writes[i][4], 0);
  }
  EXPECT_THAT(logText(), HasSubstr("***** writeFruData(Device:3) *****"));
}

TEST_F(MaintenanceTest, TheFirstFailingChunkEndsTheWrite) {
  SimMachine& machine = become("standard");
  Bytes data(40, 0x5A);
  // Past the end of the 1024-byte image from the second chunk on.
  EXPECT_EQ(writeFruData(data.data(), 1024 - 20, 40, 2), -1);
  // The first chunk covers 1004 to 1019 and fits; the second starts at 1020 and would pass 1024.
  // Its ten attempts are the last requests, so the third chunk is not sent.
  EXPECT_EQ(machine.requestsOf(0x0A, 0x12).size(), 1u + 10u);  // a chunk, then ten attempts
  EXPECT_THAT(logText(), HasSubstr("Write FRU Data Command error"));
  Bytes back(16, 0);
  // What was written before the failure stays: the engine does not undo the first chunk.
  ASSERT_EQ(readFruData(back.data(), 1024 - 20, 16), 0);
  EXPECT_EQ(back, Bytes(16, 0x5A));
}

// A BMC that takes smaller reads than asked: the same range again in halves, down to 8 bytes,
// and the smaller size for the rest of the read; each refusal is asked once.
TEST_F(MaintenanceTest, ReadsShrinkToTheSizeTheBmcTakes) {
  // With a limit of 32, 88 and 44 are refused and four reads of 22 give 88 bytes. With 16, 22 is
  // refused too and eight reads of 11 follow. With 8, half of 11 would be 5, but 8 is the smallest
  // size, so eleven reads of 8 follow. The three codes all count as a refusal of the size.
  struct Case {
    uint32_t limit;
    int code;
    std::vector<int> counts;  // the Read FRU Data counts sent, in order
  } cases[] = {
      {32, 0xCA, {88, 44, 22, 22, 22, 22}},
      {16, 0xC8, {88, 44, 22, 11, 11, 11, 11, 11, 11, 11, 11}},
      {8, 0xC7, {88, 44, 22, 11, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}},
      {123, 0xCA, {88}},
  };
  Bytes area(88);
  for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<uint8_t>(0x40 + i);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    SimMachine& machine =
        become("standard", R"("maintenance": {"fru_read_limit": )" + std::to_string(c.limit) +
                               R"(, "fru_limit_code": )" + std::to_string(c.code) + "}");
    ASSERT_EQ(writeFruData(area.data(), 0x120, static_cast<int>(area.size()), 2), 0);
    machine.sim().clear_journal();
    // The log holds the earlier cases as well; only the text added by this read is counted.
    const std::string logBefore = logText();
    Bytes back(88, 0);
    ASSERT_EQ(readFruData(back.data(), 0x120, 88), 0);
    EXPECT_EQ(back, area);
    std::vector<int> counts;
    uint32_t offset = 0x120;
    for (const Bytes& r : machine.requestsOf(0x0A, 0x11)) {
      counts.push_back(r[5]);
      // Refused sizes moved no data, so only requests within the limit push the expected offset
      // on.
      if (r[5] <= c.limit) {
        EXPECT_EQ(r[3] | (r[4] << 8), static_cast<int>(offset)) << "pieces follow each other";
        offset += r[5];
      }
    }
    EXPECT_EQ(counts, c.counts);
    const std::string text = logText().substr(logBefore.size());
    // A refused size is neither repeated nor taken as a failure of device 2, so the read does not
    // turn to device 3.
    EXPECT_EQ(countOf(text, "retry!!!"), 0);
    EXPECT_EQ(countOf(text, "Read FRU Data Command error"), 0);
    EXPECT_EQ(countOf(text, "readFruData(Device:3)"), 0);
  }

  // Even 8 bytes are too many: the read fails on both devices.
  become("standard", R"("maintenance": {"fru_read_limit": 4})");
  Bytes back(8, 0);
  EXPECT_EQ(readFruData(back.data(), 0, 8), -1);
  // One for each device. The loop above logged none, so the whole log can be counted.
  EXPECT_EQ(countOf(logText(), "Read FRU Data Command error"), 2);
}

TEST_F(MaintenanceTest, WritesShrinkOnlyWhenTheBmcRefusesTheirSize) {
  SimMachine& machine = become("standard");
  // A single code: the first chunk is refused and the simulator answers normally from then on.
  machine.sim().script_completion_codes(0x0A, 0x12, {}, {0xC7});
  Bytes data(40);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(writeFruData(data.data(), 0x40, 40, 2), 0);
  std::vector<size_t> sizes;
  for (const Bytes& r : machine.requestsOf(0x0A, 0x12)) sizes.push_back(r.size() - 5);
  // The refused 16 bytes are sent again as 8, and the rest stays at 8 although the BMC would take
  // 16 by now: one refused request and five of 8 bytes for the 40.
  EXPECT_EQ(sizes, (std::vector<size_t>{16, 8, 8, 8, 8, 8}));
  Bytes back(40, 0);
  ASSERT_EQ(readFruData(back.data(), 0x40, 40), 0);
  EXPECT_EQ(back, data);

  // 16 and then 8 bytes are refused; 8 is the smallest size, so the write fails.
  machine.sim().script_completion_codes(0x0A, 0x12, {}, {0xC8, 0xC8});
  EXPECT_EQ(writeFruData(data.data(), 0x40, 40, 2), -1);
  EXPECT_THAT(logText(), HasSubstr("Write FRU Data Command error"));
}

// A BMC that took part of a chunk: the rest is written from where it stopped; a chunk of which
// it took nothing fails the write.
TEST_F(MaintenanceTest, WritesTheBmcTookInPartGoOnWhereItStopped) {
  SimMachine& machine = become("standard", R"("maintenance": {"fru_write_limit": 8})");
  Bytes data(40);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(writeFruData(data.data(), 0x40, 40, 2), 0);
  std::vector<std::pair<int, size_t>> writes;
  for (const Bytes& r : machine.requestsOf(0x0A, 0x12)) writes.emplace_back(r[3], r.size() - 5);
  // The BMC takes 8 bytes of each request, so the offset moves by 8 while the engine keeps
  // offering up to 16. After 0x58 only 8 bytes are left, and the last request is short.
  EXPECT_EQ(writes, (std::vector<std::pair<int, size_t>>{
                        {0x40, 16}, {0x48, 16}, {0x50, 16}, {0x58, 16}, {0x60, 8}}));
  Bytes back(40, 0);
  ASSERT_EQ(readFruData(back.data(), 0x40, 40), 0);
  EXPECT_EQ(back, data);

  machine.sim().clear_journal();
  // A successful completion with a count of 0: the BMC says that it wrote nothing.
  machine.sim().script(sim::Target::Bmc, {0x0A, 0x12, {}}, {sim::Answer::reply({0x00})});
  EXPECT_EQ(writeFruData(data.data(), 0x40, 40, 2), -1);
  // Going on from the same offset could repeat for ever, so the write ends after this one request.
  EXPECT_EQ(machine.requestsOf(0x0A, 0x12).size(), 1u);
  EXPECT_EQ(countOf(logText(), "Write FRU Data count error : 0"), 1);
  EXPECT_EQ(countOf(logText(), "retry!!!"), 0);
}

TEST_F(MaintenanceTest, ABusyFruIsTriedAgain) {
  SimMachine& machine = become("standard");
  // A try is ten attempts at the request, so twenty codes use up two tries and the third succeeds.
  machine.sim().script_completion_codes(0x0A, 0x12, {}, Bytes(20, 0x81));  // two tries
  Bytes data(4, 0x11);
  EXPECT_EQ(writeFruData(data.data(), 0x40, 4, 2), 0);
  // One try of ten for the read.
  machine.sim().script_completion_codes(0x0A, 0x11, {}, Bytes(10, 0x81));
  Bytes back(4, 0);
  EXPECT_EQ(readFruData(back.data(), 0x40, 4), 0);
  EXPECT_EQ(back, data);
  const std::string text = logText();
  // The write logged retry 0 and 1, the read only 0, which makes two of the first and one of the
  // second.
  EXPECT_EQ(countOf(text, "FRU Busy retry : 0"), 2);
  EXPECT_EQ(countOf(text, "FRU Busy retry : 1"), 1);
  EXPECT_EQ(countOf(text, "readFruData(Device:3)"), 0);

  // Ten tries of ten attempts, all busy; the retry numbers run from 0 to 9 and then the write
  // gives up.
  machine.sim().script_completion_codes(0x0A, 0x12, {}, Bytes(100, 0x81));
  EXPECT_EQ(writeFruData(data.data(), 0x40, 4, 2), -1);
  EXPECT_EQ(countOf(logText(), "FRU Busy retry : 9"), 1);
}

TEST_F(MaintenanceTest, ReadsFallBackToDeviceThree) {
  become("standard", R"("maintenance": {"fru_devices": "03"})");
  Bytes back(8, 0xEE);
  // The last eight bytes of the 1024-byte image; nothing was written there on device 3, so they
  // read as 0xFF.
  EXPECT_EQ(readFruData(back.data(), 1016, 8), 0);
  EXPECT_EQ(back, Bytes(8, 0xFF));
  const std::string text = logText();
  // The order shows that device 2 was asked, failed and was logged before device 3 got its turn.
  EXPECT_LT(text.find("readFruData(Device:2)"), text.find("Read FRU Data Command error"));
  EXPECT_LT(text.find("Read FRU Data Command error"), text.find("readFruData(Device:3)"));

  // With no device at all the second one fails as well, and so does the read.
  become("standard", R"("maintenance": {"fru_devices": []})");
  EXPECT_EQ(readFruData(back.data(), 0, 8), -1);
}

// The Read FRU Data requests sent: offset and count of each.
std::vector<std::pair<int, int>> fruReads(const SimMachine& machine) {
  std::vector<std::pair<int, int>> reads;
  // The device byte, r[2], is left out, so a range read on both devices appears as the same series
  // twice.
  for (const Bytes& r : machine.requestsOf(0x0A, 0x11)) reads.emplace_back(r[3] | r[4] << 8, r[5]);
  return reads;
}

// A BMC that returns fewer bytes than asked: the read goes on where the answer ended until the
// range is whole.
TEST_F(MaintenanceTest, ShortAnswersAreReadOnFromWhereTheyEnded) {
  // The next request starts behind the bytes that came and asks for all that remain: 88 from 0x120
  // with 30 returned leaves 58 from 0x13E, then 28 from 0x15C. Unlike after a refused size, the
  // engine does not settle on smaller requests.
  struct Case {
    uint32_t returned;  // the most the BMC returns in one answer
    uint32_t offset, count;
    std::vector<std::pair<int, int>> reads;
  } cases[] = {
      {16, 0x40, 32, {{0x40, 32}, {0x50, 16}}},
      {30, 0x120, 88, {{0x120, 88}, {0x13E, 58}, {0x15C, 28}}},
      {1, 0x3FD, 3, {{0x3FD, 3}, {0x3FE, 2}, {0x3FF, 1}}},  // up to the device's last byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.returned);
    // The read limit lies above the largest request here, so no size is refused and only the short
    // answers shape the series.
    SimMachine& machine = become("standard", R"("maintenance": {"fru_read_limit": 123, )"
                                             R"("fru_return_limit": )" +
                                                 std::to_string(c.returned) + "}");
    Bytes data(c.count);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x30 + i);
    ASSERT_EQ(writeFruData(data.data(), c.offset, static_cast<int>(c.count), 2), 0);
    machine.sim().clear_journal();
    Bytes back(c.count, 0xEE);
    EXPECT_EQ(readFruData(back.data(), c.offset, c.count), 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(fruReads(machine), c.reads);
    EXPECT_EQ(countOf(logText(), "readFruData(Device:3)"), 0);
  }
}

// A count byte of 0 fails the device's read at once; the other device is read as ever.
TEST_F(MaintenanceTest, ACountOfNothingFailsTheDevicesRead) {
  SimMachine& machine = become("standard");
  const size_t before = logText().size();
  const Bytes nothing = {0x00};
  const char* const line = "Read FRU Data count error : 0 (0 bytes)";
  // The 2 limits the script to requests for device 2; device 3 answers as usual.
  machine.sim().script(sim::Target::Bmc, {0x0A, 0x11, {2}}, {sim::Answer::reply(nothing)});
  Bytes back(32, 0xEE);
  EXPECT_EQ(readFruData(back.data(), 0x40, 32), 0);
  EXPECT_EQ(back, Bytes(32, 0xFF)) << "device 3 gave the range";
  EXPECT_EQ(countOf(logText().substr(before), line), 1);
  EXPECT_EQ(countOf(logText().substr(before), "readFruData(Device:3)"), 1);

  // No device is named this time, so the two answers serve one read of device 2 and one of device
  // 3.
  machine.sim().script(sim::Target::Bmc, {0x0A, 0x11, {}},
                       {sim::Answer::reply(nothing), sim::Answer::reply(nothing)});
  EXPECT_EQ(readFruData(back.data(), 0x40, 32), -1);
  // The one from the first read and two from this one, as the log is counted from the same place.
  EXPECT_EQ(countOf(logText().substr(before), line), 3);
  EXPECT_EQ(countOf(logText().substr(before), "retry!!!"), 0);
}

// An answer that stops before the count it carries (or before the count itself) is cut: never
// data, nor a verdict on the device. It is asked again, and the device's own bytes come whole;
// only an answer cut at every try leaves the device as failed, as a FRU busy at every try does.
TEST_F(MaintenanceTest, AnAnswerCutShortOfItsCountIsAskedAgain) {
  SimMachine& machine = become("standard");
  Bytes data(32);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(writeFruData(data.data(), 0x40, 32, 2), 0);
  std::vector<sim::Answer> cuts;
  // Whole: NetFn, command, completion code, the count and 32 bytes.
  for (size_t length = 3; length < 4 + data.size(); ++length) {
    cuts.push_back(sim::Answer::cut(length));
  }
  cuts.push_back(sim::Answer::reply({0x20, 1, 2, 3}));  // a count of 32 over three bytes
  for (size_t i = 0; i < cuts.size(); ++i) {
    SCOPED_TRACE(i);
    machine.sim().clear_journal();
    const size_t before = logText().size();
    // One cut answer only, so the repeated request reaches the simulator's own data.
    machine.sim().script(sim::Target::Bmc, {0x0A, 0x11, {2}}, {cuts[i]});
    Bytes back(32, 0xEE);
    EXPECT_EQ(readFruData(back.data(), 0x40, 32), 0);
    EXPECT_EQ(back, data);
    // The same range is asked again in full: the bytes that came with the cut answer do not move
    // the offset.
    EXPECT_EQ(fruReads(machine), (std::vector<std::pair<int, int>>{{0x40, 32}, {0x40, 32}}));
    const std::string text = logText().substr(before);
    EXPECT_EQ(countOf(text, "short response : "), 1);
    EXPECT_EQ(countOf(text, "readFruData(Device:3)"), 0);
  }

  // A cut for each try the engine allows, so device 2 never gives a whole answer.
  machine.sim().script(sim::Target::Bmc, {0x0A, 0x11, {2}},
                       std::vector<sim::Answer>(engine::kFruTries, sim::Answer::cut(20)));
  Bytes back(32, 0xEE);
  EXPECT_EQ(readFruData(back.data(), 0x40, 32), 0);
  // Device 2 holds the data 1 to 32 in this range, so 0xFF can only come from device 3.
  EXPECT_EQ(back, Bytes(32, 0xFF)) << "device 3 gave the range";
}

// The end of the device is no short answer: the read fails there, whether the area size or the
// BMC's refusal tells it, without asking past the end or again.
TEST_F(MaintenanceTest, AReadPastTheEndOfTheDeviceFails) {
  struct Case {
    uint32_t offset;
    std::vector<std::pair<int, int>> reads;  // on each device
    const char* line;
  } cases[] = {
      {1020, {{1020, 8}}, "FRU Device(2) ends at 1024"},
      {1024, {{1024, 8}}, "FRU Device(2) ends before 1024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    SimMachine& machine = become("standard");
    machine.sim().clear_journal();
    const size_t before = logText().size();
    Bytes back(8, 0xEE);
    EXPECT_EQ(readFruData(back.data(), c.offset, 8), -1);
    // Device 3 ends at the same place, so the same single request is expected once more.
    std::vector<std::pair<int, int>> both = c.reads;
    both.insert(both.end(), c.reads.begin(), c.reads.end());
    EXPECT_EQ(fruReads(machine), both);
    const std::string text = logText().substr(before);
    // The line names device 2, so the failure of device 3 does not add to the count.
    EXPECT_EQ(countOf(text, c.line), 1);
    EXPECT_EQ(countOf(text, "retry!!!"), 0);
    EXPECT_THAT(text, HasSubstr("readFruData(Device:3)"));
  }
}

// Up to 251 bytes come in one answer (the most the engine's 255-byte reply buffer holds with
// the answer's header); a longer read goes on in a second one.
TEST_F(MaintenanceTest, LongReadsComeWhole) {
  // 252 is above the 251 bytes the engine asks for at most, so the split below comes from the
  // engine and not from a refusal.
  SimMachine& machine = become("standard", R"("maintenance": {"fru_read_limit": 252})");
  Bytes data(255);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(writeFruData(data.data(), 0x100, static_cast<int>(data.size()), 2), 0);
  for (uint32_t count : {200u, 255u}) {
    SCOPED_TRACE(count);
    machine.sim().clear_journal();
    Bytes back(count, 0xEE);
    EXPECT_EQ(readFruData(back.data(), 0x100, count), 0);
    EXPECT_EQ(back, Bytes(data.begin(), data.begin() + count));
    // 255 bytes are read as 251 from 0x100 and the remaining 4 from 0x100 + 251 = 0x1FB.
    const auto expected = count == 200 ? std::vector<std::pair<int, int>>{{0x100, 200}}
                                       : std::vector<std::pair<int, int>>{{0x100, 251}, {0x1FB, 4}};
    EXPECT_EQ(fruReads(machine), expected);
  }
}

TEST_F(MaintenanceTest, CheckFruDataGivesTheZeroChecksumSum) {
  const Bytes data = {0x01, 0x02};
  // The data and the checksum are added up in one byte: 1 + 2 + 0xFD = 256, which leaves 0 and
  // means valid. With 0xFC the sum is 255.
  EXPECT_EQ(checkFruData(data.data(), 2, 0xFD), 0);
  EXPECT_EQ(checkFruData(data.data(), 2, 0xFC), 255);
  // With a length of 0 the sum is the checksum alone, and the data pointer is not needed.
  EXPECT_EQ(checkFruData(nullptr, 0, 7), 7);
  // The simulator's FRU header holds.
  become("standard");
  Bytes header(8, 0);
  ASSERT_EQ(readFruData(header.data(), 0, 8), 0);
  // The header's eighth byte is the checksum of the seven before it.
  EXPECT_EQ(checkFruData(header.data(), 7, header[7]), 0);
}

// --- NVRAM, flag, LED ---------------------------------------------------------------------

TEST_F(MaintenanceTest, AgentAddressesRoundTripThroughTheNvram) {
  SimMachine& machine = become("standard", kFactoryAddresses);
  uint8_t first[4] = {};
  uint8_t second[4] = {};
  ASSERT_EQ(getNvram_AgentIp(first, second), 0);
  EXPECT_THAT(first, ElementsAre(192, 168, 0, 10));
  EXPECT_THAT(second, ElementsAre(192, 168, 0, 11));

  const uint8_t a[4] = {10, 0, 0, 1};
  const uint8_t b[4] = {10, 0, 0, 2};
  ASSERT_EQ(setNvram_AgentIp(a, b), 0);
  // Both addresses travel in one request, the first before the second.
  EXPECT_THAT(machine.requestsOf(0x30, 0xEB).back(),
              ElementsAre(0xC0, 0xEB, 0x10, 0x00, 10, 0, 0, 1, 10, 0, 0, 2));
  ASSERT_EQ(getNvram_AgentIp(first, second), 0);
  EXPECT_THAT(first, ElementsAreArray(a));
  EXPECT_THAT(second, ElementsAreArray(b));
  EXPECT_THAT(machine.requestsOf(0x30, 0xEC).back(), ElementsAre(0xC0, 0xEC, 0x10, 0x00, 0x08));

  // Ten refusals use up the attempts of one request; the same is done for the read below.
  machine.sim().script_completion_codes(0x30, 0xEB, {}, Bytes(10, 0xD5));
  EXPECT_EQ(setNvram_AgentIp(a, b), -1);
  machine.sim().script_completion_codes(0x30, 0xEC, {}, Bytes(10, 0xD5));
  EXPECT_EQ(getNvram_AgentIp(first, second), -1);
  EXPECT_THAT(logText(), HasSubstr("Write Agent IP error"));
  EXPECT_THAT(logText(), HasSubstr("Read Agent IP error"));
}

TEST_F(MaintenanceTest, TheConfigurationFlagMarksAGroupAndRemembersAFailure) {
  SimMachine& machine = become("standard");
  // The group index becomes a bit: 3 gives 1 << 3 = 0x08 and 0 gives 0x01, sent in two places of
  // the request.
  setBmcConfigFlag(3);
  EXPECT_THAT(machine.requestsOf(0x3C, 0x1D).back(),
              ElementsAre(0xF0, 0x1D, 0x00, 0x08, 0x00, 0x08));
  setBmcConfigFlag(0);
  EXPECT_THAT(machine.requestsOf(0x3C, 0x1D).back(),
              ElementsAre(0xF0, 0x1D, 0x00, 0x01, 0x00, 0x01));
  EXPECT_EQ(getResultBmcFlag(), 0);

  machine.sim().script_completion_codes(0x3C, 0x1D, {}, Bytes(10, 0xC1));
  // Uses up all ten refusals, so the call for group 1 after it succeeds.
  setBmcConfigFlag(4);
  setBmcConfigFlag(1);  // a later success does not hide the failure
  // Reading the result also clears it, which is why the second call gives 0.
  EXPECT_EQ(getResultBmcFlag(), -1);
  EXPECT_EQ(getResultBmcFlag(), 0);
  EXPECT_THAT(logText(), HasSubstr("Failed to Set BMC Config flag Command.(4)"));

  const size_t sent = machine.requestsOf(0x3C, 0x1D).size();
  setBmcConfigFlag(5);  // no group has this index
  // The bad index sends no request, yet it is remembered as a failure like a refused one.
  EXPECT_EQ(machine.requestsOf(0x3C, 0x1D).size(), sent);
  EXPECT_EQ(getResultBmcFlag(), -1);
}

TEST_F(MaintenanceTest, LedStatusReadsTheStateByte) {
  SimMachine& machine = become("standard", R"("maintenance": {"eco_led": 1})");
  // A value the BMC does not return here, so the 1 below must come from the answer.
  uint8_t state = 0xEE;
  ASSERT_EQ(get_LedStatus(&state), 0);
  EXPECT_EQ(state, 1);
  EXPECT_THAT(machine.requestsOf(0x32, 0x40).back(), ElementsAre(0xC8, 0x40, 0x80));

  machine.sim().script_completion_codes(0x32, 0x40, {}, Bytes(10, 0xC1));
  state = 0xEE;
  EXPECT_EQ(get_LedStatus(&state), -1);
  // On failure the caller's byte is left as it was.
  EXPECT_EQ(state, 0xEE);
  EXPECT_THAT(logText(), HasSubstr("get_LedStatus error."));
}

}  // namespace
