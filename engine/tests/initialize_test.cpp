#include "engine/initialize.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device/ipmiaccess/brastow.h"
#include "engine/ipmi_request.h"
#include "engine/node_manager.h"
#include "engine/sdr_reservation.h"
#include "engine/startup_question.h"
#include "engine/tests/power_fixture.h"
#include "engine/tests/start_decisions.h"

namespace {

using engine_testing::Bytes;
using engine_testing::PowerTest;
using ::testing::Contains;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<sim::Answer> times(int n, sim::Answer answer) { return {size_t(n), answer}; }

class InitializeTest : public PowerTest {
 protected:
  // The probes whose requests reached the machine, by their skip index.
  std::set<int> probesRun() {
    auto sent = [this](uint8_t netfn, uint8_t cmd, Bytes lead = {}) {
      for (const Bytes& r : machine().requestsOf(netfn, cmd)) {
        if (r.size() >= 2 + lead.size() && std::equal(lead.begin(), lead.end(), r.begin() + 2)) {
          return true;
        }
      }
      return false;
    };
    bool smbios = false;
    for (const auto& e : sim().journal()) smbios = smbios || e.device == "SMBIOS";
    const bool found[engine::kProbeCount] = {
        sent(0x3E, 0x29),
        sent(0x3E, 0x31),
        sent(0x3E, 0x02),
        sent(0x3E, 0x2E, {0x04, 0x00, 0x00, 0x06}),
        sent(0x0A, 0x20),
        sdrVersionRead(),
        sent(0x3E, 0xAA) || sent(0x2E, 0x21),
        smbios,
        sent(0x36, 0x40),
        sent(0x36, 0x44),
    };
    std::set<int> run;
    for (int i = 0; i < engine::kProbeCount; ++i) {
      if (found[i]) run.insert(i);
    }
    return run;
  }

  static std::vector<std::string> decided() { return engine_testing::startDecisions(); }

  // The access log from here on: emptied, and its lines counted afresh so that it does not roll
  // over, so that it holds one start's lines whole.
  void freshLog() const {
    std::ofstream(log, std::ios::trunc).close();
    setLogFilePath(log.c_str());
  }

  // What a start with no BMC leaves.
  std::vector<std::string> noBmcDecided() {
    become("standard");
    for (uint32_t path : {kIpmiIoctlDefault, kIpmiIoctlModule0, kIpmiIoctlModule1}) {
      sim().set_path_answers(path, false);
    }
    EXPECT_EQ(initializeBmcConfig(), -1);
    return decided();
  }

  // Get SDR of the last record (0xFFFF), whole.
  bool sdrVersionRead() {
    for (const Bytes& r : machine().requestsOf(0x0A, 0x23)) {
      if (r.size() == 8 && r[4] == 0xFF && r[5] == 0xFF && r[7] == 0xFF) return true;
    }
    return false;
  }
};

struct ProfileRow {
  const char* profile;
  std::set<int> probes;
  // is_NodeManager, is_Battery, is_SharedLan, is_Sntp
  int nodeManager, battery, sharedLan, sntp;
};

TEST_F(InitializeTest, EachMachineClassRunsTheProbesItAllows) {
  const ProfileRow rows[] = {
      {"standard", {0, 1, 2, 3, 4, 5, 7}, 1, 0, 1, 1},
      {"blade", {0, 1, 2, 3, 5, 7}, 0, 0, 0, 1},
      {"zvx", {}, 0, 0, 1, 1},
      {"manycore", {}, 0, 0, 1, 1},
      {"highdensity", {}, 0, 0, 1, 1},
      {"nopilot3", {4, 6}, 0, 1, 1, 1},
      {"nopilot3-id20", {4, 6}, 1, 1, 1, 1},
      {"highend", {0, 2, 5, 7, 8, 9}, 0, 0, 1, 1},
  };
  for (const ProfileRow& row : rows) {
    SCOPED_TRACE(row.profile);
    become(row.profile);
    ASSERT_EQ(initializeBmcConfig(), 0);
    EXPECT_EQ(probesRun(), row.probes);
    EXPECT_EQ(is_NodeManager(), row.nodeManager);
    EXPECT_EQ(is_Battery(), row.battery);
    EXPECT_EQ(is_SharedLan(), row.sharedLan);
    EXPECT_EQ(is_Sntp(), row.sntp);
  }
}

TEST_F(InitializeTest, StandardMachineIsFullyDescribed) {
  become("standard");
  ASSERT_EQ(initializeBmcConfig(), 0);
  const engine::MachineInfo& info = engine::machineInfo();
  EXPECT_EQ(getDelayTime(), 45);
  EXPECT_EQ(is_RandomSupport(), 1);
  EXPECT_EQ(is_StandbyPwSv(), 1);
  EXPECT_EQ(is_AdvancedFanCtrl(), 1);
  char text[256];
  str_SdrVersion(text);
  EXPECT_STREQ(text, "SDR Version 01.12");
  str_BiosVersion(text);
  EXPECT_STREQ(text, "4.6.1234");
  EXPECT_EQ(info.meChannel, 6);
  EXPECT_EQ(info.meSlaveAddress, 0x2C);
  EXPECT_EQ(info.ecoProbeState, 7u);
  // Initialisation lines reach the access log, with the outcome.
  const std::string text_log = logText();
  EXPECT_THAT(text_log, HasSubstr("***** initializeBmcConfig() *****"));
  EXPECT_THAT(text_log, HasSubstr("***** check_GetInformation() *****"));
  EXPECT_THAT(text_log, HasSubstr("initializeBmcConfig() result : 0"));
}

TEST_F(InitializeTest, HighendReadsSystemSizeAndPartition) {
  become("highend", R"("system_size": 1)");
  ASSERT_EQ(initializeBmcConfig(), 0);
  EXPECT_EQ(is_HighendSystemSize(), 0);
  EXPECT_EQ(is_PartitionNumber(), 1);
  EXPECT_EQ(is_IPv6(), 0);
  EXPECT_EQ(is_DhcpClientId(), 1);
}

TEST_F(InitializeTest, NotATargetStopsBeforeAnyProbe) {
  become("nontarget");
  EXPECT_EQ(initializeBmcConfig(), -2);
  EXPECT_EQ(machine().requestCount(), 1u);  // Get Device ID only
  EXPECT_THAT(logText(), HasSubstr("initializeBmcConfig() result : -2"));
}

// Get Device ID is asked again after a pause, as every start-up question is: a machine that
// answers on no path fails once its askings are spent, one that cuts the answer the same way at
// every asking has said its word, and one that answered once it could decides as a clean start.
TEST_F(InitializeTest, GetDeviceIdIsAskedAgainUntilTheBmcSpeaks) {
  become("standard");
  for (uint32_t path : {kIpmiIoctlDefault, kIpmiIoctlModule0, kIpmiIoctlModule1}) {
    sim().set_path_answers(path, false);
  }
  EXPECT_EQ(initializeBmcConfig(), -1);
  // One Get Device ID per path at each asking, nothing after them.
  const size_t sent = size_t(engine::kStartupAsks) * 3;
  EXPECT_EQ(machine().requestsOf(0x06, 0x01).size(), sent);
  EXPECT_EQ(machine().requestCount(), sent);
  EXPECT_THAT(logText(), HasSubstr("getDeviceID Error"));
  EXPECT_THAT(logText(), HasSubstr("No answer from the BMC (asked 5 times in"));

  become("standard");
  sim().script(sim::Target::Bmc, {0x06, 0x01, {}}, times(int(sent), sim::Answer::cut(13)));
  EXPECT_EQ(initializeBmcConfig(), -1);
  EXPECT_EQ(machine().requestCount(), sent);
  EXPECT_THAT(logText(), HasSubstr("Response Data size is invalid."));
  EXPECT_THAT(logText(), HasSubstr("The BMC cut its answer alike at every asking (13 bytes)"));
  // What the paths answered, not the silence of module 1, which this machine does not serve.
  EXPECT_THAT(logText(), HasSubstr("A reply of the BMC cut short: asked again in 1000 ms"));

  become("standard");
  ASSERT_EQ(initializeBmcConfig(), 0);
  const std::vector<std::string> clean = decided();
  // One asking on each of the three paths; "not now" for as long as one request waits it out.
  const int notNowRiddenOut = int(engine::kRequestSilenceMs / engine::kBusyWaitMs) - 1;
  const std::pair<sim::Answer, int> askings[] = {
      {sim::Answer::cut(13), 3},
      {sim::Answer::drop(), 3},
      {sim::Answer::completion(0xD2), notNowRiddenOut},
      {sim::Answer::completion(0xC3), notNowRiddenOut},
  };
  for (const auto& [answer, oneAsking] : askings) {
    become("standard");
    sim().script(sim::Target::Bmc, {0x06, 0x01, {}}, times(oneAsking, answer));
    ASSERT_EQ(initializeBmcConfig(), 0);
    EXPECT_EQ(decided(), clean);
  }
}

TEST_F(InitializeTest, ModuleThatAnsweredStaysSelectedUntilTheEnd) {
  become("standard");
  sim().set_path_answers(kIpmiIoctlDefault, false);
  ASSERT_EQ(initializeBmcConfig(), 0);
  const auto journal = sim().journal();
  ASSERT_GT(journal.size(), 4u);
  // After the failed default Get Device ID every request took module 0's code.
  int module0 = 0;
  for (size_t i = 1; i < journal.size(); ++i) {
    if (journal[i].device != "IPMIDEV") continue;
    const bool sendMessage = journal[i].request.size() > 1 && journal[i].request[1] == 0x34;
    if (!sendMessage) {
      EXPECT_EQ(journal[i].code, kIpmiIoctlModule0) << "entry " << i;
      ++module0;
    }
  }
  EXPECT_GT(module0, 10);
  EXPECT_EQ(engine::ipmiControlCode(), kIpmiIoctlDefault);
}

TEST_F(InitializeTest, FailedRequiredProbeEndsWithMinusOne) {
  struct Row {
    uint8_t netfn, cmd;
  };
  const Row rows[] = {
      {0x3E, 0x02},  // power-restore delay
      {0x0A, 0x22},  // SDR version: the reservation
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.cmd));
    become("standard");
    sim().script_completion_codes(row.netfn, row.cmd, {}, Bytes(10, 0xC1));
    EXPECT_EQ(initializeBmcConfig(), -1);
    EXPECT_EQ(sdrVersionRead(), false);
    EXPECT_TRUE(machine().requestsOf(0x0A, 0x20).empty());  // no SDR search
    EXPECT_THAT(logText(), HasSubstr("initializeBmcConfig() result : -1"));
  }
}

TEST_F(InitializeTest, MissingBiosVersionFails) {
  become("standard", R"("bios_version": null)");
  EXPECT_EQ(initializeBmcConfig(), -1);
  EXPECT_TRUE(machine().requestsOf(0x3E, 0x29).empty());
}

TEST_F(InitializeTest, OptionalProbesNeverFailIt) {
  become("standard");
  sim().script_completion_codes(0x3E, 0x29, {}, Bytes(10, 0xC1));
  sim().script_completion_codes(0x3E, 0x31, {}, Bytes(10, 0xC1));
  sim().script_completion_codes(0x3E, 0x2E, {0x04}, Bytes(10, 0xC1));
  sim().script_completion_codes(0x3E, 0xC7, {}, Bytes(10, 0xC1));
  EXPECT_EQ(initializeBmcConfig(), 0);
  EXPECT_EQ(is_SharedLan(), 0);
  EXPECT_EQ(is_Sntp(), 0);
  EXPECT_EQ(is_StandbyPwSv(), 0);
  EXPECT_EQ(is_AdvancedFanCtrl(), 0);
  EXPECT_EQ(is_NodeManager(), 1);
  EXPECT_EQ(engine::machineInfo().ecoProbeState, 1u);  // the ECO probe stopped at its start
}

TEST_F(InitializeTest, NoPilot3EnablesReceiveOnTheEngineChannel) {
  become("nopilot3-id20");
  ASSERT_EQ(initializeBmcConfig(), 0);
  const auto enables = machine().requestsOf(0x06, 0x32);
  ASSERT_EQ(enables.size(), 1u);
  EXPECT_EQ(enables[0], (Bytes{0x18, 0x32, 0x06, 0x01}));
  EXPECT_TRUE(machine().requestsOf(0x3E, 0xC7).empty());  // no ECO probe
  EXPECT_EQ(engine::machineInfo().ecoProbeState, 0u);

  become("nopilot3-id20");
  sim().script_completion_codes(0x06, 0x32, {}, Bytes(10, 0xC1));
  EXPECT_EQ(initializeBmcConfig(), -1);
  EXPECT_FALSE(machine().requestsOf(0x2E, 0x21).empty());  // the battery check still ran
}

// Another host's Reserve SDR Repository between the SDR version probe's reservation and its read
// cancels ours: the probe reserves again, and the cancelled read goes out once.
TEST_F(InitializeTest, ACancelledSdrReservationIsTakenAgain) {
  become("standard");
  sim().cancel_sdr_reservations(1);
  ASSERT_EQ(initializeBmcConfig(), 0);
  char text[256];
  str_SdrVersion(text);
  EXPECT_STREQ(text, "SDR Version 01.12");
  size_t lastRecordReads = 0;
  for (const Bytes& r : machine().requestsOf(0x0A, 0x23)) lastRecordReads += r[4] == 0xFF ? 1 : 0;
  EXPECT_EQ(lastRecordReads, 2u);
  EXPECT_THAT(logText(), HasSubstr("SDR reservation cancelled, retry count:[0]"));
  EXPECT_EQ(is_NodeManager(), 1);

  // Every reservation cancelled: another host's reservations say nothing of the record, so the
  // required question is asked again after its pauses, and fails after a bounded number of them.
  become("standard");
  sim().cancel_sdr_reservations(200);
  EXPECT_EQ(initializeBmcConfig(), -1);
  const size_t reads = size_t(engine::kStartupAsks) * engine::kSdrReservationsMax;
  EXPECT_EQ(machine().requestsOf(0x0A, 0x22).size(), reads);
  EXPECT_EQ(machine().requestsOf(0x0A, 0x23).size(), reads);
  EXPECT_THAT(logText(), HasSubstr("No whole answer from the BMC (asked 5 times in"));
}

// Other hosts' reservations that cut the search for the management engine short say nothing of
// it: the start searches again after a pause, and decides from the search that reads the
// repository. A search they cut at every asking fails the start as any question the BMC never
// answers does.
TEST_F(InitializeTest, AnEngineSearchCutShortIsAskedAgain) {
  // Every reservation of one asking of the search, after the SDR version's.
  constexpr int kOneAsking = engine::kSdrReservationsMax;
  struct Row {
    const char* profile;
    int nodeManager;
  };
  for (const Row& row : {Row{"standard", 1}, Row{"nopilot3-id20", 1}, Row{"nopilot3", 0}}) {
    SCOPED_TRACE(row.profile);
    become(row.profile);
    ASSERT_EQ(initializeBmcConfig(), 0);
    const std::vector<std::string> clean = decided();
    const size_t searches = machine().requestsOf(0x0A, 0x20).size();

    become(row.profile);
    sim().cancel_sdr_reservations(kOneAsking, row.profile == std::string("standard") ? 1 : 0);
    ASSERT_EQ(initializeBmcConfig(), 0);
    EXPECT_THAT(logText(), HasSubstr("SDR reservation cancelled 16 times"));
    EXPECT_EQ(decided(), clean);
    EXPECT_EQ(is_NodeManager(), row.nodeManager);
    EXPECT_EQ(machine().requestsOf(0x0A, 0x20).size(), 2 * searches);
  }

  const std::vector<std::string> noBmc = noBmcDecided();
  become("standard");
  sim().cancel_sdr_reservations(kOneAsking * engine::kStartupAsks, 1);
  EXPECT_EQ(initializeBmcConfig(), -1);
  EXPECT_EQ(decided(), noBmc);
  EXPECT_TRUE(machine().requestsOf(0x06, 0x34).empty());  // nothing bridged to an engine not found
}

TEST_F(InitializeTest, SdrVersionIsClampedToTheRecord) {
  // A record shorter than its manufacturer ID, and a reply that carries more than its record.
  become("standard", R"("sdr": [{"type": "0xC0", "body": "A5 1C"}])");
  ASSERT_EQ(getSdrVersion(), 0);
  EXPECT_EQ(engine::machineInfo().sdrVersionLength, 0u);

  become("standard", R"("sdr": [{"type": "0xC0", "manufacturer": "A5 1C 00", "text": "V1"}])");
  sim().script(sim::Target::Bmc, {0x0A, 0x23, {}},
               {sim::Answer::reply(
                   {0xFF, 0xFF, 0x01, 0x00, 0x51, 0xC0, 0x05, 0xA5, 0x1C, 0x00, 'V', '1', 'X'})});
  ASSERT_EQ(getSdrVersion(), 0);
  EXPECT_EQ(engine::machineInfo().sdrVersionLength, 2u);
  char text[256];
  str_SdrVersion(text);
  EXPECT_STREQ(text, "V1");
}

// A Get SDR reply that stops before what its record's length byte says is due is cut: logged so,
// asked again after a pause, and never taken. The start then decides from the whole record: the
// SDR version's text (30 bytes whole), and the management engine's address from the body of its
// record (13 bytes whole, read after the SDR version and three record headers).
TEST_F(InitializeTest, AnSdrRecordCutShortOfItsLengthIsAskedAgain) {
  become("standard");
  ASSERT_EQ(initializeBmcConfig(), 0);
  const std::vector<std::string> clean = decided();
  ASSERT_THAT(clean, Contains("SdrVersion=SDR Version 01.12"));
  struct Cut {
    size_t before;  // Get SDR answered whole before it
    size_t length, whole;
  };
  std::vector<Cut> cuts;
  for (size_t length = 10; length < 30; ++length) cuts.push_back({0, length, 30});
  for (size_t length = 10; length < 13; ++length) cuts.push_back({4, length, 13});
  for (const Cut& cut : cuts) {
    const std::string shortLine = "short response : " + std::to_string(cut.length) + " (" +
                                  std::to_string(cut.whole) + " expected)";
    SCOPED_TRACE(shortLine);
    become("standard");
    std::vector<sim::Answer> answers(cut.before, sim::Answer::normal());
    answers.push_back(sim::Answer::cut(cut.length));
    sim().script(sim::Target::Bmc, {0x0A, 0x23, {}}, answers);
    freshLog();
    ASSERT_EQ(initializeBmcConfig(), 0);
    EXPECT_EQ(decided(), clean);
    const std::string lines = logText();
    EXPECT_THAT(lines, HasSubstr(shortLine));
    EXPECT_THAT(lines, HasSubstr("A reply of the BMC cut short: asked again in 1000 ms"));
  }
}

// A start-up question, or a step of the ECO probe that the start runs: the machine that asks it,
// who answers (the BMC, or the management engine behind it) and the request.
struct Question {
  const char* profile;
  const char* patch;  // over the profile, so that the answer differs from what a loss decides
  const char* name;
  sim::Target target;
  sim::Match request;
  // What a refusal decides, as lines of decided(); none: a refusal fails the start.
  std::vector<std::string> refused;
  // What a reply cut alike at every asking decides, where it is not what a refusal decides.
  std::vector<std::string> cutAlike = {};
};

using sim::Target;
const Question kQuestions[] = {
    {"standard", "", "getPowerRestDelay", Target::Bmc, {0x3E, 0x02, {}}, {}},
    {"standard", "", "getSdrVersion", Target::Bmc, {0x0A, 0x22, {}}, {}},
    {"standard", "", "getSdrVersion", Target::Bmc, {0x0A, 0x23, {}}, {}},
    {"standard", "", "getShLan_Support", Target::Bmc, {0x3E, 0x29, {}}, {"SharedLan=0"}},
    {"standard", "", "getSntp_Support", Target::Bmc, {0x3E, 0x31, {}}, {"Sntp=0"}},
    {"standard",
     "",
     "getBiosSupportInfo",
     Target::Bmc,
     {0x3E, 0x2E, {0x04}},
     {"StandbyPwSv=0", "AdvancedFanCtrl=0", "PowerCtrl=0"}},
    {"standard",
     "",
     "get_SdrInfo",
     Target::Bmc,
     {0x0A, 0x20, {}},
     {"NodeManager=0", "EcoProbeState=0", "MaxCores=0"}},
    {"standard",
     "",
     "check_NodeManagerAccessInfo",
     Target::Bmc,
     {0x3E, 0xC7, {}},
     {"EcoProbeState=1", "MaxCores=0"}},
    {"standard", "", "check_MemThrInfo", Target::Me, {0x06, 0x01, {}}, {"MemThr=0"}},
    {"standard",
     "",
     "getPower_ConsumptionInfo",
     Target::Bmc,
     {0x3E, 0x2E, {0x0D}},
     {"EcoProbeState=3", "MaxCores=0"}},
    {"standard",
     "",
     "check_EcoConfigValue",
     Target::Me,
     {0x2E, 0xC9, {0x57, 0x01, 0x00, 0x00, 0x12}},
     {"SafePowerCapping=0"}},
    {"standard",
     "",
     "get_MaxStatReportPeriod",
     Target::Me,
     {0x2E, 0xC9, {0x57, 0x01, 0x00, 0x00, 0x14}},
     {"BootTime=0", "MaxCores=0"}},
    // The smallest count, 6, is refused: the next smallest, 8, makes 7. Never given whole, it is
    // not known, and no core is offered to disable.
    {"standard",
     "",
     "get_CpuCore",
     Target::Bmc,
     {0x3E, 0x0D, {0x00, 0x1A}},
     {"MaxCores=7"},
     {"MaxCores=0"}},
    {"blade", "", "getSntp_Support", Target::Bmc, {0x3E, 0x31, {}}, {"Sntp=0"}},
    // No engine there: a search left unanswered must not leave Node Manager on offer.
    {"nopilot3", "", "get_SdrInfo", Target::Bmc, {0x0A, 0x20, {}}, {"NodeManager=0"}},
    {"nopilot3", "", "check_BatteryModel", Target::Bmc, {0x3E, 0xAA, {0x00, 0x00}}, {"Battery=0"}},
    {"nopilot3-id20",
     "",
     "check_BatteryModel",
     Target::Bmc,
     {0x2E, 0x21, {0x0A, 0x3C, 0x00, 0x47, 0x0A, 0x00, 0x00}},
     {"Battery=0"}},
    {"nopilot3-id20", "", "set_EnableMessageChannelReceive", Target::Bmc, {0x06, 0x32, {}}, {}},
    {"highend", "", "getShLan_Support", Target::Bmc, {0x3E, 0x29, {}}, {"SharedLan=0"}},
    {"highend",
     R"("system_size": 1)",
     "get_HighendSystemSize",
     Target::Bmc,
     {0x36, 0x40, {}},
     {"HighendSystemSize=1"}},
    {"highend", "", "get_PartitionNumber", Target::Bmc, {0x36, 0x44, {}}, {"PartitionNumber=0"}},
};

// The start-up question a request is asked under: the steps of the ECO probe are asked as one.
std::string askedAs(const Question& q) {
  for (const char* step :
       {"check_NodeManagerAccessInfo", "check_MemThrInfo", "getPower_ConsumptionInfo",
        "check_EcoConfigValue", "get_MaxStatReportPeriod", "get_CpuCore"}) {
    if (q.name == std::string(step)) return "getEcoSupportInfo";
  }
  return q.name;
}

std::string traceOf(const Question& q) {
  return std::string(q.profile) + " " + q.name + " " + std::to_string(q.request.cmd);
}

// The decided() lines with some of them changed.
std::vector<std::string> with(std::vector<std::string> lines,
                              const std::vector<std::string>& changes) {
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('=') + 1);
    for (std::string& line : lines) {
      if (line.rfind(name, 0) == 0) line = change;
    }
  }
  return lines;
}

// What each kind of answer decides, for every start-up question and every step of the ECO probe
// the start runs: "not now" (no answer, a cut one, busy for a moment, timeout, initialising,
// "could not be provided") is asked again after a pause and decides as at a clean start; a
// refusal decides "not supported" and is not asked again; and a reply cut the same way at every
// asking is the BMC's word, which decides as the refusal does.
TEST_F(InitializeTest, WhatEachKindOfAnswerDecides) {
  const int attempts = engine::kIpmiAttempts;
  for (const Question& q : kQuestions) {
    SCOPED_TRACE(traceOf(q));
    const bool engine = q.target == Target::Me;
    // Cut short of what the question needs: an engine's answer that ends after its completion
    // code, a BMC's reply after its completion code, or before it where the code is all it
    // needs.
    const std::string name = q.name;
    const bool codeIsAll =
        name == "check_BatteryModel" || name == "set_EnableMessageChannelReceive";
    const sim::Answer cut = engine ? sim::Answer::reply({}) : sim::Answer::cut(codeIsAll ? 2 : 3);
    struct NotNow {
      const char* kind;
      std::vector<sim::Answer> answers;
      // What the line that asks again says was answered; none: not asked again at start-up (a
      // moment's busy is waited out by the request layer).
      const char* said;
    };
    const std::string who = engine ? " from the management engine" : " from the BMC";
    const std::string saidCut =
        engine ? "A reply of the management engine cut short" : "A reply of the BMC cut short";
    const std::string saidTimeout = "No answer" + who + " (timeout C3)";
    const std::string saidInitialising = "Initialising (D2)" + who;
    const std::string saidNotProvided = "Response could not be provided (CE)" + who;
    const std::string saidBusy = "Busy (C0)" + who;
    // The BMC's "not now" for a moment is waited out by the request layer; the engine's, through
    // the ten attempts of an exchange, is asked again.
    const int notNowAnswers = engine ? attempts : 3;
    const auto saidIfEngine = [engine](const std::string& said) {
      return engine ? said.c_str() : nullptr;
    };
    std::vector<NotNow> notNow = {
        {"cut", {cut}, saidCut.c_str()},
        {"busy for 3 s", times(3, sim::Answer::completion(0xC0)), nullptr},
        {"timeout", times(notNowAnswers, sim::Answer::completion(0xC3)), saidIfEngine(saidTimeout)},
        {"initialising", times(notNowAnswers, sim::Answer::completion(0xD2)),
         saidIfEngine(saidInitialising)},
        // The battery controller's "not provided" says it is there, without its pack.
        {"could not be provided", times(notNowAnswers, sim::Answer::completion(0xCE)),
         name != "check_BatteryModel" ? saidIfEngine(saidNotProvided) : nullptr},
    };
    // A silent engine is no "not now" of its own: its exchange is left to the ECO pages
    // (bridge_faults_test). A BMC busy through every attempt is one that stays busy
    // (ABmcThatStaysSilentOrBusyFailsTheStartPromptly).
    if (engine) {
      notNow.push_back({"busy through an exchange", times(attempts, sim::Answer::completion(0xC0)),
                        saidBusy.c_str()});
    } else {
      notNow.push_back({"no answer", {sim::Answer::drop()}, "No answer from the BMC"});
    }
    become(q.profile, q.patch);
    ASSERT_EQ(initializeBmcConfig(), 0);
    const std::vector<std::string> clean = decided();
    for (const NotNow& row : notNow) {
      SCOPED_TRACE(row.kind);
      become(q.profile, q.patch);
      sim().script(q.target, q.request, row.answers);
      freshLog();
      ASSERT_EQ(initializeBmcConfig(), 0);
      EXPECT_EQ(decided(), clean);
      if (row.said != nullptr) {
        EXPECT_THAT(logText(), HasSubstr(std::string(row.said) + ": asked again in 1000 ms"));
      } else {
        EXPECT_THAT(logText(), Not(HasSubstr("asked again")));
      }
    }

    const auto decidesAsARefusal = [&](std::vector<sim::Answer> answers, const char* said,
                                       const std::vector<std::string>& decides) {
      become(q.profile, q.patch);
      sim().script(q.target, q.request, std::move(answers));
      freshLog();
      const int result = initializeBmcConfig();
      const std::string lines = logText();
      if (said != nullptr) {
        EXPECT_THAT(lines, HasSubstr(said));
      }
      EXPECT_EQ(result, decides.empty() ? -1 : 0);
      if (!decides.empty()) {
        EXPECT_EQ(decided(), with(clean, decides));
      }
      return lines;
    };
    {
      SCOPED_TRACE("refused");
      EXPECT_THAT(
          decidesAsARefusal(times(attempts, sim::Answer::completion(0xC1)), nullptr, q.refused),
          Not(HasSubstr("asked again")));
    }
    {
      SCOPED_TRACE("cut alike at every asking");
      decidesAsARefusal(times(engine::kStartupAsks, cut), "alike at every asking",
                        q.cutAlike.empty() ? q.refused : q.cutAlike);
    }
  }
}

// How the BMC fails for a while, and what a request it leaves unanswered costs.
struct Spell {
  const char* what;
  bool busy;            // answers busy to every request, rather than nothing
  int64_t ms;           // for this long
  int64_t silenceCost;  // what an unanswered request costs (sim::Simulator::set_silence_cost)
  bool asTimeout;       // an unanswered request is answered "timeout", as the WMI transport and
                        // the kernel driver answer it
};

class SpellTest : public InitializeTest {
 protected:
  // The machine of `profile`, to meet the spell from the request layer's request `moment` on.
  void meet(const char* profile, const Spell& spell, size_t moment) {
    become(profile);
    sim().set_silence_cost(spell.silenceCost);
    if (spell.asTimeout) machine().answerSilenceAsTimeout();
    if (spell.busy) {
      machine().busyBefore(moment, spell.ms);
    } else {
      machine().silenceBefore(moment, spell.ms);
    }
  }
};

// The BMC silent or busy for a moment at any moment of a start, Get Device ID and the steps of
// the ECO probe included: every start decides as a clean start does.
TEST_F(SpellTest, ABmcSilentOrBusyForAMomentDecidesNothing) {
  const Spell spells[] = {
      {"silent 20 ms", false, 20, 0, false},
      {"silent 3 s", false, 3000, 0, false},
      {"silent 3 s, an unanswered request timing out after 400 ms", false, 3000, 400, true},
      {"busy 3 s", true, 3000, 0, false},
  };
  for (const char* profile : {"standard", "blade", "nopilot3", "nopilot3-id20", "highend"}) {
    become(profile);
    ASSERT_EQ(initializeBmcConfig(), 0);
    const std::vector<std::string> clean = decided();
    const std::vector<engine_testing::Sent> requests = machine().requestLayerSent();
    for (const Spell& spell : spells) {
      for (size_t moment = 0; moment < requests.size(); ++moment) {
        SCOPED_TRACE(std::string(profile) + " " + spell.what + " from request " +
                     std::to_string(moment) + ", command " +
                     std::to_string(requests[moment].request[1]));
        meet(profile, spell, moment);
        ASSERT_EQ(initializeBmcConfig(), 0);
        EXPECT_EQ(decided(), clean);
      }
    }
  }
}

// A BMC that stops answering, or answers busy to everything, at any moment of a start, before its
// Get Device ID included, fails the start within one asking of the question that met it and 6 s:
// at most 10 s where an unanswered request costs 400 ms, 15 s where each asking costs the kernel
// driver's timeout (a request gives up after two of them), 20 s where it answers busy.
TEST_F(SpellTest, ABmcThatStaysSilentOrBusyFailsTheStartPromptly) {
  constexpr int64_t kForever = 24LL * 3600 * 1000;
  struct Case {
    Spell spell;
    int64_t boundMs;
    const char* said;  // at the end of the line that gives up
  };
  const Case cases[] = {
      {{"silent, failing a request after 400 ms", false, kForever, 400, false},
       10000,
       "(No word from the BMC for [0-9]+ ms|No answer from the BMC \\(asked [0-9]+ times in [0-9]+ "
       "ms)"},
      {{"silent, answering timeout after 400 ms", false, kForever, 400, true},
       10000,
       "No answer from the BMC \\(timeout C3\\)"},
      {{"silent, answering timeout after the kernel's 4.1 s", false, kForever, 4100, true},
       15000,
       "No answer from the BMC \\(timeout C3\\)"},
      {{"busy", true, kForever, 0, false}, 20000, "Busy \\(C0\\) from the BMC"},
  };
  become("standard");
  ASSERT_EQ(initializeBmcConfig(), 0);
  const std::vector<engine_testing::Sent> requests = machine().requestLayerSent();
  for (const Case& c : cases) {
    int64_t longest = 0;
    for (size_t moment = 0; moment < requests.size(); ++moment) {
      SCOPED_TRACE(std::string(c.spell.what) + " from request " + std::to_string(moment));
      meet("standard", c.spell, moment);
      freshLog();
      EXPECT_EQ(initializeBmcConfig(), -1);
      ASSERT_TRUE(machine().faultBegan().has_value());
      longest = std::max(longest, platform::clock::monotonic_ms() - *machine().faultBegan());
      // The line that gives up says what the BMC answered, busy or timeout, if anything.
      EXPECT_THAT(logText(), ContainsRegex(std::string(c.said) + "\\)?:? given up"));
    }
    EXPECT_LE(longest, c.boundMs) << c.spell.what;
  }
}

// A BMC that stays silent through every pause fails the start as a BMC that never answered does,
// and leaves nothing decided behind; so does a refused power-restore delay. (An engine silent
// behind a BMC that answers is left to the ECO pages: bridge_faults_test.)
TEST_F(InitializeTest, AQuestionNeverAnsweredFailsTheStartAsNoBmcDoes) {
  const std::vector<std::string> noBmc = noBmcDecided();
  for (const Question& q : kQuestions) {
    if (q.target == Target::Me) continue;
    SCOPED_TRACE(traceOf(q));
    become(q.profile, q.patch);
    sim().script(sim::Target::Bmc, q.request, times(engine::kStartupAsks, sim::Answer::drop()));
    freshLog();
    const int result = initializeBmcConfig();
    const std::string lines = logText();
    if (q.name == std::string("get_CpuCore")) {
      // The BMC answers the selectors before this one at every asking: it has not gone, and the
      // step is left to the ECO pages.
      EXPECT_EQ(result, 0);
      EXPECT_THAT(lines, HasSubstr("The ECO probe stays at step 6: the ECO pages go on with it"));
      continue;
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(decided(), noBmc);
    EXPECT_THAT(
        lines,
        ContainsRegex(askedAs(q) + "\\([0-9]+\\) : No answer from the BMC \\(asked " +
                      std::to_string(engine::kStartupAsks) + " times in [0-9]+ ms\\): given up"));
    EXPECT_THAT(lines, HasSubstr("initializeBmcConfig() result : -1"));
  }

  become("highend");
  sim().script_completion_codes(0x3E, 0x02, {}, Bytes(engine::kIpmiAttempts, 0xC1));
  EXPECT_EQ(initializeBmcConfig(), -1);
  EXPECT_EQ(decided(), noBmc);
}

}  // namespace
