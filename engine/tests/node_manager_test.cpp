#include "engine/node_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <tuple>
#include <thread>
#include <utility>

#include "device/ipmiaccess/brastow.h"
#include "engine/initialize.h"
#include "engine/me_bridge.h"
#include "engine/tests/eco_readings.h"
#include "engine/tests/power_fixture.h"
#include "platform/device.h"
#include "platform/named_mutex.h"

namespace {

using engine_testing::Bytes;
using engine_testing::ecoReadings;
using engine_testing::PowerTest;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// The values the ECO configuration page gives the two policies the standard machine's engine
// does not hold (2 and 3): the engine refuses a write of the -1 that reads them.
void fillMissing(NodeManagerPowerRec& rec) {
  std::snprintf(rec.pnPower, sizeof rec.pnPower, "440");
  std::snprintf(rec.pnTime, sizeof rec.pnTime, "10");
  std::snprintf(rec.cores, sizeof rec.cores, "0");
  rec.coresMode = 0;
}

class NodeManagerTest : public PowerTest {
 protected:
  void initialize(const std::string& profile = "standard", const std::string& patch = {}) {
    become(profile, patch);
    ASSERT_EQ(initializeBmcConfig(), 0);
    sim().clear_journal();
  }

  // The standard machine's policies (its profile changed by patch) as read, with the page's
  // values for those its engine does not hold, changed by edit; the journal empty after.
  void readForWrite(NodeManagerPowerRec& rec, const std::function<void(NodeManagerPowerRec&)>& edit,
                    const std::string& patch = {}) {
    ASSERT_NO_FATAL_FAILURE(initialize("standard", patch));
    ASSERT_EQ(get_NodeManagerPowerInfo(&rec), 0);
    fillMissing(rec);
    edit(rec);
    sim().clear_journal();
  }
};

TEST_F(NodeManagerTest, ProbeLearnsWhatTheEngineOffers) {
  initialize();
  const engine::MachineInfo& info = engine::machineInfo();
  EXPECT_EQ(info.ecoProbeState, 7u);
  EXPECT_EQ(getMaxDuring(), 450);
  EXPECT_EQ(getMinInstandby(), 110);
  EXPECT_STREQ(info.powerStatsPeriod, "3600");
  EXPECT_STREQ(info.bootTimeStatsPeriod, "1800");
  EXPECT_STREQ(info.safeCapStatsPeriod, "600");
  EXPECT_EQ(info.maxCores, 5u);  // core counts 8, 8, 6 and 0: the smallest non-zero, minus 1
  EXPECT_EQ(is_MemThr(), 1);
  EXPECT_EQ(is_BootTime(), 1);
  EXPECT_EQ(is_SafePowerCapping(), 1);
  EXPECT_EQ(engine::safeCapValues().limit, 50u);
  EXPECT_EQ(engine::safeCapValues().trigger, 12u);
  EXPECT_EQ(engine::safeCapValues().timeMs, 3000u);
  EXPECT_THAT(logText(), HasSubstr("***** Memory Throttling Support *****"));
}

TEST_F(NodeManagerTest, ProbeFloorsAndMissingFeatures) {
  // No boot-time capability, a safe-capping trigger and time below their floors, a core reply
  // without a number, memory throttling reported unsupported (byte 11 = 1), and a BMC that
  // leaves the safe power capping byte out.
  initialize("standard", R"("me": {"device_id": "50 01 04 05 02 21 57 01 00 01 0B 00 00 00 00"},
      "node_manager": {"capabilities": {"0x14": null, "0x12": {"min_power": 3,
      "min_correction_ms": 500}}, "cpu_cores": {"0x0A": null, "0x12": null, "0x1A": null}})");
  const engine::MachineInfo& info = engine::machineInfo();
  EXPECT_EQ(is_BootTime(), 0);
  EXPECT_EQ(is_MemThr(), 0);
  EXPECT_EQ(info.ecoProbeState, 7u);
  EXPECT_EQ(engine::safeCapValues().trigger, 10u);
  EXPECT_EQ(engine::safeCapValues().timeMs, 2000u);
  EXPECT_THAT(logText(), HasSubstr("***** Boot time Config Not Support *****"));
  EXPECT_THAT(logText(), HasSubstr("***** Memory Throttling Not Support *****"));
  // Without boot-time support the core counts are not asked for.
  EXPECT_TRUE(machine().requestsOf(0x3E, 0x0D).empty());
}

// A machine without safe power capping whose engine does not know that policy type: the probe
// does not ask for its period, and finishes.
TEST_F(NodeManagerTest, WithoutSafePowerCappingItsPeriodIsNotAsked) {
  become("standard",
         R"("node_manager": {"safe_power_capping": false, "capabilities": {"0x12": null}})");
  ASSERT_EQ(initializeBmcConfig(), 0);
  EXPECT_EQ(engine::machineInfo().ecoProbeState, 7u);
  EXPECT_EQ(bridged(0xC9).size(), 2u);  // the power and boot-time periods
  for (const Bytes& c : bridged(0xC9)) EXPECT_NE(c, (Bytes{0x00, 0x12}));
  NodeManagerPowerRec rec{};
  ASSERT_EQ(get_NodeManagerPowerInfo(&rec), 0);
  EXPECT_EQ(rec.safeCapOff, 1u);
}

TEST_F(NodeManagerTest, ProbeResumesAtTheStepThatFailed) {
  become("standard");
  // The power consumption block (step 3) fails on the first run.
  sim().script_completion_codes(0x3E, 0x2E, {0x0D, 0x01, 0x00, 0x0D}, Bytes(10, 0xC1));
  ASSERT_EQ(initializeBmcConfig(), 0);  // the probe's failure does not fail it
  EXPECT_EQ(engine::machineInfo().ecoProbeState, 3u);
  EXPECT_EQ(bridged(0xC9).size(), 0u);

  sim().clear_journal();
  EXPECT_EQ(get_EcoSupportInfo(), 0);
  EXPECT_EQ(engine::machineInfo().ecoProbeState, 7u);
  // Steps 1 and 2 did not run again: one health check (the closing one), no bridged Get
  // Device ID; steps 3 to 6 ran once.
  EXPECT_EQ(machine().requestsOf(0x3E, 0xC7).size(), 1u);
  EXPECT_TRUE(machine().requestsOf(0x06, 0x34).size() >= 4u);
  for (const Bytes& r : machine().requestsOf(0x06, 0x34)) EXPECT_NE(r[8], 0x01);
  EXPECT_EQ(machine().requestsOf(0x3E, 0x2E).size(), 1u);
  EXPECT_EQ(bridged(0xC9).size(), 4u);  // safe capping, then the three periods
  EXPECT_EQ(machine().requestsOf(0x3E, 0x0D).size(), 4u);
  EXPECT_EQ(getMaxDuring(), 450);
}

TEST_F(NodeManagerTest, UnhealthyEngineStopsTheProbeAtItsStart) {
  become("standard", R"("node_manager": {"health": 2})");
  ASSERT_EQ(initializeBmcConfig(), 0);
  EXPECT_EQ(engine::machineInfo().ecoProbeState, 1u);
  EXPECT_THAT(logText(), HasSubstr("ME FW Health EventData:[02]"));
  EXPECT_TRUE(machine().requestsOf(0x06, 0x34).empty());
}

TEST_F(NodeManagerTest, StatisticsOfAllThreeBlocks) {
  initialize();
  EcoStatusRec rec;
  ASSERT_EQ(get_NodeManagerStatus(&rec), 0);
  EXPECT_STREQ(rec.powerCurrent, "230");
  EXPECT_STREQ(rec.powerMaximum, "310");
  EXPECT_STREQ(rec.powerMinimum, "180");
  EXPECT_STREQ(rec.powerAverage, "240");
  EXPECT_STREQ(rec.cpuMaximum, "40");
  EXPECT_STREQ(rec.memAverage, "6");
  EXPECT_EQ(bridged(0xC8), (std::vector<Bytes>{{0x01, 0, 0}, {0x1D, 0, 0}, {0x1E, 0, 0}}));

  // Memory throttling unsupported: no third request, the block reads "0".
  sim().clear_journal();
  engine::machineInfo().unsupported.MemThr = 1;
  ASSERT_EQ(get_NodeManagerStatus(&rec), 0);
  EXPECT_EQ(bridged(0xC8).size(), 2u);
  for (const char* text : {rec.memCurrent, rec.memMaximum, rec.memMinimum, rec.memAverage}) {
    EXPECT_STREQ(text, "0");
  }

  // A block the engine refuses reads "0" four times, and the call still succeeds.
  sim().script_completion_codes(0x2E, 0xC8, {0x57, 0x01, 0x00, 0x1D}, {0x80}, sim::Target::Me);
  ASSERT_EQ(get_NodeManagerStatus(&rec), 0);
  EXPECT_STREQ(rec.cpuCurrent, "0");
  EXPECT_STREQ(rec.powerCurrent, "230");
}

TEST_F(NodeManagerTest, ResetStatisticsByKind) {
  initialize();
  EXPECT_EQ(reset_NodeManagerStat(0), 0);
  EXPECT_EQ(reset_NodeManagerStat(1), 0);
  EXPECT_EQ(reset_NodeManagerStat(3), -1);
  EXPECT_EQ(reset_NodeManagerStat(-1), -1);
  EXPECT_EQ(bridged(0xC7), (std::vector<Bytes>{{0x00, 0, 0}, {0x1D, 0, 0}}));
  EcoStatusRec rec;
  ASSERT_EQ(get_NodeManagerStatus(&rec), 0);
  EXPECT_STREQ(rec.powerMaximum, "230");
  EXPECT_STREQ(rec.powerMinimum, "230");
  EXPECT_STREQ(rec.cpuAverage, "10");
  EXPECT_STREQ(rec.memMaximum, "20");  // not reset

  // The engine refusing the reset is a failure.
  sim().script_completion_codes(0x2E, 0xC7, {}, Bytes(10, 0xD5), sim::Target::Me);
  EXPECT_EQ(reset_NodeManagerStat(2), -1);
}

TEST_F(NodeManagerTest, PoliciesAndRangesAreRead) {
  initialize();
  NodeManagerPowerRec rec;
  ASSERT_EQ(get_NodeManagerPowerInfo(&rec), 0);
  EXPECT_EQ(rec.paOff, 0u);
  EXPECT_EQ(rec.paShutdown, 1);
  EXPECT_STREQ(rec.paPower, "400");
  EXPECT_STREQ(rec.paTime, "6");
  EXPECT_EQ(rec.paMissing, 0u);
  // Policy 2 and 3 are missing: not an error.
  EXPECT_EQ(rec.pnOff, 1u);
  EXPECT_STREQ(rec.pnPower, "-1");
  EXPECT_STREQ(rec.pnTime, "-1");
  EXPECT_EQ(rec.pnMissing, 1u);
  EXPECT_EQ(rec.coresMissing, 1u);
  EXPECT_EQ(rec.coresMode, -1);
  EXPECT_STREQ(rec.cores, "-1");
  EXPECT_EQ(rec.maxCores, 5u);
  EXPECT_EQ(rec.safeCapOff, 1u);
  EXPECT_EQ(rec.safeCapMissing, 0u);
  // Capabilities 100-500 W against the BMC's 110-450 W; 1500 ms and 60999 ms.
  EXPECT_STREQ(rec.powerMin, "110");
  EXPECT_STREQ(rec.powerMax, "450");
  EXPECT_STREQ(rec.timeMin, "2");
  EXPECT_STREQ(rec.timeMax, "60");
}

TEST_F(NodeManagerTest, PolicySkipsAndFailures) {
  initialize();
  engine::machineInfo().unsupported.BootTime = 1;
  engine::machineInfo().unsupported.SafePowerCapping = 1;
  NodeManagerPowerRec rec;
  ASSERT_EQ(get_NodeManagerPowerInfo(&rec), 0);
  EXPECT_EQ(bridged(0xC2), (std::vector<Bytes>{{0x00, 0x01}, {0x00, 0x02}}));

  // A code other than 0 and 0x80 ends the read.
  sim().script_completion_codes(0x2E, 0xC2, {}, Bytes(10, 0xCC), sim::Target::Me);
  EXPECT_EQ(get_NodeManagerPowerInfo(&rec), -1);
  // Ranges beyond the three-digit fields are held at 999 seconds.
  become("standard", R"("node_manager": {"capabilities": {"0x10": {"min_correction_ms": 1000001,
      "max_correction_ms": 4000000}}})");
  ASSERT_EQ(initializeBmcConfig(), 0);
  ASSERT_EQ(get_EcoSettingRange(&rec), 0);
  EXPECT_STREQ(rec.timeMin, "999");
  EXPECT_STREQ(rec.timeMax, "999");
}

TEST_F(NodeManagerTest, PoliciesAreWrittenAndReadBack) {
  initialize();
  NodeManagerPowerRec rec;
  ASSERT_EQ(get_NodeManagerPowerInfo(&rec), 0);
  rec.paOff = 1;  // present: disabled and left as it is
  rec.pnOff = 0;  // missing: created
  std::snprintf(rec.pnPower, sizeof rec.pnPower, "300");
  std::snprintf(rec.pnTime, sizeof rec.pnTime, "10");
  rec.coresOff = 0;
  rec.coresMode = 0;
  std::snprintf(rec.cores, sizeof rec.cores, "3");
  rec.safeCapOff = 0;
  sim().clear_journal();
  ASSERT_EQ(set_NodeManagerPowerInfo(&rec), 0);

  const auto sets = bridged(0xC1);
  ASSERT_EQ(sets.size(), 3u);  // no Set Policy for the disabled aggressive policy
  EXPECT_EQ(sets[0],
            (Bytes{0x10, 0x02, 0x30, 0x01, 0x2C, 0x01, 0x10, 0x27, 0, 0, 0, 0, 0x10, 0x0E}));
  EXPECT_EQ(sets[1], (Bytes{0x10, 0x03, 0x14, 0x00, 0x07, 0x00, 0, 0, 0, 0, 0, 0, 0x08, 0x07}));
  EXPECT_EQ(sets[2], (Bytes{0x10, 0x04, 0x52, 0x00, 50, 0, 0xB8, 0x0B, 0, 0, 12, 0, 0x58, 0x02}));
  // Existing policies 1 and 4 disabled first; global and domain enable at the end.
  EXPECT_EQ(bridged(0xC0),
            (std::vector<Bytes>{{0x04, 0, 1}, {0x04, 0, 4}, {0x01, 0, 0}, {0x03, 0, 0}}));

  NodeManagerPowerRec back;
  ASSERT_EQ(get_NodeManagerPowerInfo(&back), 0);
  EXPECT_EQ(back.paOff, 1u);
  EXPECT_STREQ(back.paPower, "400");
  EXPECT_EQ(back.pnOff, 0u);
  EXPECT_EQ(back.pnMissing, 0u);
  EXPECT_STREQ(back.pnPower, "300");
  EXPECT_STREQ(back.pnTime, "10");
  EXPECT_EQ(back.coresOff, 0u);
  EXPECT_EQ(back.coresMode, 0);
  EXPECT_STREQ(back.cores, "3");
  EXPECT_EQ(back.safeCapOff, 0u);
}

TEST_F(NodeManagerTest, RefusedPolicyFailsTheWrite) {
  initialize();
  NodeManagerPowerRec rec;
  ASSERT_EQ(get_NodeManagerPowerInfo(&rec), 0);
  std::snprintf(rec.paPower, sizeof rec.paPower, "600");  // beyond the engine's 500 W
  EXPECT_EQ(set_NodeManagerPowerInfo(&rec), -1);
  EXPECT_THAT(logText(), HasSubstr("_ipmbAccess() Error"));
  // Disabled for its write, and enabled again once the engine refused it; no global or domain
  // enable.
  EXPECT_EQ(bridged(0xC0), (std::vector<Bytes>{{0x04, 0, 1}, {0x05, 0, 1}}));
  EXPECT_EQ(set_NodeManagerPolicy(4, 0), -1);
  EXPECT_EQ(set_NodeManagerPolicy(0, 3), -1);
}

// The smallest core count reported, minus 1, is kept as found ("none" when there is none);
// what it offers to disable is never more than the boot-time policy's 7 bits carry, and the
// writer takes exactly that much.
TEST_F(NodeManagerTest, TheCoresOfferedStayWithinWhatThePolicyCarries) {
  struct Case {
    const char* counts;  // the core count text of every selector but the last
    uint32_t maxCores;
    uint32_t offered;
  };
  const Case cases[] = {
      {"0", kMaxCoresNone, 0},  // none found
      {"200", 199, 127},       {"144", 143, 127}, {"129", 128, 127}, {"128", 127, 127}, {"8", 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counts);
    const std::string n = c.counts;
    NodeManagerPowerRec rec;
    ASSERT_NO_FATAL_FAILURE(readForWrite(
        rec, [](NodeManagerPowerRec& r) { r.coresOff = 0; },
        R"("node_manager": {"cpu_cores": {"0x0A": ")" + n + R"(", "0x12": ")" + n +
            R"(", "0x1A": ")" + n + R"(", "0x22": "0"}})"));
    EXPECT_EQ(engine::machineInfo().maxCores, c.maxCores);
    EXPECT_EQ(rec.maxCores, c.maxCores);
    EXPECT_EQ(coresOffered(rec.maxCores), c.offered);

    std::snprintf(rec.cores, sizeof rec.cores, "%s", std::to_string(c.offered + 1).c_str());
    EXPECT_EQ(set_NodeManagerPowerInfo(&rec), -1);
    EXPECT_EQ(machine().requestCount(), 0u) << "nothing is sent";

    std::snprintf(rec.cores, sizeof rec.cores, "%s", std::to_string(c.offered).c_str());
    ASSERT_EQ(set_NodeManagerPowerInfo(&rec), 0);
    const auto sets = bridged(0xC1);
    const auto boot =
        std::find_if(sets.begin(), sets.end(), [](const Bytes& b) { return b[1] == 3; });
    ASSERT_NE(boot, sets.end());
    EXPECT_EQ((*boot)[4], c.offered * 2 + 1) << "cores * 2 + performance mode";
  }
  EXPECT_THAT(logText(), HasSubstr("Disable CPU Cores out of range : 128 (0-127)"));
}

// A figure its field cannot carry is refused before anything is sent, never written wrapped.
TEST_F(NodeManagerTest, AFigureBeyondItsFieldIsNotWritten) {
  struct Case {
    const char* what;
    std::function<void(NodeManagerPowerRec&)> edit;
    const char* line;
  };
  const Case cases[] = {
      {"a power cap beyond 16 bits",
       [](NodeManagerPowerRec& r) { std::snprintf(r.paPower, sizeof r.paPower, "65936"); },
       "Policy limit out of range : 65936 (0-65535)"},
      {"a policy created beyond 16 bits",
       [](NodeManagerPowerRec& r) {
         r.pnOff = 0;
         std::snprintf(r.pnPower, sizeof r.pnPower, "65536");
       },
       "Policy limit out of range : 65536"},
      {"a created policy left off is written too",
       [](NodeManagerPowerRec& r) { std::snprintf(r.pnPower, sizeof r.pnPower, "99999"); },
       "Policy limit out of range : 99999"},
      {"more cores than the machine has",
       [](NodeManagerPowerRec& r) {
         r.coresOff = 0;
         std::snprintf(r.cores, sizeof r.cores, "999");
       },
       "Disable CPU Cores out of range : 999 (0-5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeManagerPowerRec rec;
    ASSERT_NO_FATAL_FAILURE(readForWrite(rec, c.edit));
    EXPECT_EQ(set_NodeManagerPowerInfo(&rec), -1);
    EXPECT_EQ(machine().requestCount(), 0u) << "nothing is sent";
    EXPECT_THAT(logText(), HasSubstr(c.line));
  }
  // The aggressive policy, held and switched off, is not written: its figure is not asked.
  NodeManagerPowerRec rec;
  ASSERT_NO_FATAL_FAILURE(readForWrite(rec, [](NodeManagerPowerRec& r) {
    r.paOff = 1;
    std::snprintf(r.paPower, sizeof r.paPower, "65936");
  }));
  EXPECT_EQ(set_NodeManagerPowerInfo(&rec), 0);
}

// A write that fails leaves the policy it was for as it was: on again when it was on, off when
// it was off; and says so when it cannot.
TEST_F(NodeManagerTest, AFailedWriteLeavesNoCapSwitchedOff) {
  const auto setPa = [](NodeManagerPowerRec& r) {
    std::snprintf(r.paPower, sizeof r.paPower, "300");
  };
  struct Case {
    const char* what;
    // Requests the engine refuses at every attempt (or with a code of its own: answers too late
    // for every attempt, carried out): command and data after the manufacturer ID.
    std::vector<std::tuple<uint8_t, Bytes, sim::Answer>> refused;
    std::function<void(NodeManagerPowerRec&)> edit;
    int result;
    std::vector<Bytes> controls;  // Enable/Disable Policy Control requests
    const char* after;            // as policyReading reads the policies afterwards
  };
  std::vector<Bytes> enableRefused = {{0x04, 0, 1}};
  enableRefused.insert(enableRefused.end(), 10, Bytes{0x05, 0, 1});
  const sim::Answer refusal = sim::Answer::completion(0xD5);
  // Later than the exchange's ten attempts wait.
  const sim::Answer tooLate = sim::Answer::late(6000);
  const Case cases[] = {
      {"the write of an enabled policy refused",
       {{0xC1, {0x10, 0x01}, refusal}},
       setPa,
       -1,
       {{0x04, 0, 1}, {0x05, 0, 1}},
       "policy1 400/6 off 0111"},
      // Policy 4, held disabled, switched on: its refused write leaves it off.
      {"the write of a disabled policy refused",
       {{0xC1, {0x10, 0x04}, refusal}},
       [](NodeManagerPowerRec& r) { r.safeCapOff = 0; },
       -1,
       {{0x04, 0, 1}, {0x04, 0, 4}},
       "policy1 400/6 off 0111"},
      // Without the engine's word on whether the policy is on, nothing is switched off.
      {"the state not read",
       {{0xC2, {0x00, 0x01}, refusal}},
       setPa,
       -1,
       {},
       "policy1 400/6 off 0111"},
      // The engine enabled it, but no answer came in time: it is on, and not said to be off.
      {"the policy enabled again, its answers too late",
       {{0xC1, {0x10, 0x01}, refusal}, {0xC0, {0x05}, tooLate}},
       setPa,
       -1,
       enableRefused,
       "policy1 400/6 off 0111"},
      {"the policy not enabled again",
       {{0xC1, {0x10, 0x01}, refusal}, {0xC0, {0x05}, refusal}},
       setPa,
       engine::kCapLeftOff,
       enableRefused,
       "policy1 400/6 off 1111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeManagerPowerRec rec;
    ASSERT_NO_FATAL_FAILURE(readForWrite(rec, c.edit));
    for (const auto& [command, data, answer] : c.refused) {
      Bytes lead = {0x57, 0x01, 0x00};
      lead.insert(lead.end(), data.begin(), data.end());
      sim().script(sim::Target::Me, {0x2E, command, lead}, {size_t(engine::kIpmiAttempts), answer});
    }
    EXPECT_EQ(set_NodeManagerPowerInfo(&rec), c.result);
    EXPECT_EQ(bridged(0xC0), c.controls);
    sim().clear_knobs();
    int result = -1;
    EXPECT_THAT(engine_testing::policyReading(&result), HasSubstr(c.after));
    EXPECT_EQ(result, 0);
  }
  EXPECT_THAT(logText(), HasSubstr("Policy 1 could not be enabled again"));
}

// A machine that offers neither the boot-time nor the safe power capping policy: both read off,
// so that no check asks for their values, and only the two power policies are written.
TEST_F(NodeManagerTest, PoliciesNotOfferedReadOffAndAreNotWritten) {
  initialize("standard",
             R"("node_manager": {"safe_power_capping": false, "capabilities": {"0x14": null}})");
  ASSERT_EQ(is_BootTime(), 0);
  ASSERT_EQ(is_SafePowerCapping(), 0);
  NodeManagerPowerRec rec;
  ASSERT_EQ(get_NodeManagerPowerInfo(&rec), 0);
  EXPECT_EQ(rec.coresOff, 1u);
  EXPECT_EQ(rec.safeCapOff, 1u);
  EXPECT_EQ(bridged(0xC2), (std::vector<Bytes>{{0x00, 0x01}, {0x00, 0x02}}));

  fillMissing(rec);
  sim().clear_journal();
  ASSERT_EQ(set_NodeManagerPowerInfo(&rec), 0);
  std::vector<uint8_t> written;
  for (const Bytes& b : bridged(0xC1)) written.push_back(b[1]);
  EXPECT_EQ(written, (std::vector<uint8_t>{1, 2}));  // policy 2 created disabled
  EXPECT_EQ(bridged(0xC0), (std::vector<Bytes>{{0x04, 0, 1}, {0x01, 0, 0}, {0x03, 0, 0}}));
}

TEST_F(NodeManagerTest, ClearRemovesEveryPolicy) {
  initialize();
  EXPECT_EQ(clear_NodeManager(), 0);
  NodeManagerPowerRec rec;
  ASSERT_EQ(get_NodeManagerPowerInfo(&rec), 0);
  EXPECT_EQ(rec.paMissing, 1u);
  EXPECT_EQ(rec.safeCapMissing, 1u);

  // An answer the clear does not know is no success.
  sim().script_completion_codes(0x2E, 0xDF, {}, {0x80}, sim::Target::Me);
  EXPECT_EQ(clear_NodeManager(), -1);
  // Nobody at the engine's address: the BMC refuses every Send Message.
  engine::machineInfo().meSlaveAddress = 0x30;
  EXPECT_EQ(clear_NodeManager(), -1);
  EXPECT_THAT(logText(), HasSubstr("clear_NodeManager error."));
}

TEST_F(NodeManagerTest, ClearWithoutThePilotDeviceRemovesPoliciesOfEveryDomain) {
  initialize("nopilot3-id20");
  ASSERT_EQ(clear_NodeManagerNoPilotDevice(), 0);
  // Each domain read until the engine names no further policy; every policy removed.
  const auto removed = bridged(0xC1);
  ASSERT_EQ(removed.size(), 3u);
  EXPECT_EQ(removed[0],
            (Bytes{0x00, 0x01, 0x00, 0x00, 0x90, 0x01, 0x70, 0x17, 0, 0, 0, 0, 0x10, 0x0E}));
  EXPECT_EQ(removed[2][0], 0x02);
  EXPECT_EQ(removed[2][1], 0x03);
  sim().clear_journal();
  ASSERT_EQ(clear_NodeManagerNoPilotDevice(), 0);
  EXPECT_EQ(bridged(0xC2).size(), 3u);  // one read per domain, nothing left
  EXPECT_THAT(logText(), HasSubstr("clear_exec_command_count="));
}

TEST_F(NodeManagerTest, AnswerOfAnotherRequestIsNotTaken) {
  initialize();
  // The first Get Message delivers an answer to a Get Policy request.
  sim().script(sim::Target::Bmc, {0x06, 0x33, {}},
               {sim::Answer::reply({0x06, 0xBC, 0x00, 0x2C, 0xA8, 0xC2, 0x00, 0x57, 0x01, 0x00,
                                    0x10, 0x50, 0x00, 0xFF, 0xB3})});
  NodeManagerPowerRec rec{};
  ASSERT_EQ(get_EcoSettingRange(&rec), 0);
  EXPECT_STREQ(rec.powerMax, "450");
  // Every line of the exchange is written under the bridge's own name.
  EXPECT_THAT(logText(), ContainsRegex(R"(_ipmbAccess\([0-9]+\) : Sequence Number Error)"));
  EXPECT_THAT(logText(), ContainsRegex(R"(_ipmbAccess\([0-9]+\) : _ipmbAccess\(\) OK)"));
  EXPECT_THAT(logText(), Not(HasSubstr("readAndClearFlags")));
}

// An outside caller's answer (its fixed sequence number) arrives while the engine waits for its
// own: passed over, and the flags read again before anything else is asked of the queue.
TEST_F(NodeManagerTest, AForeignAnswerIsPassedOverWithoutEmptyGetMessages) {
  initialize();
  sim().set_me_latencies({100, 300});
  const engine::MeAddress me = engine::meAddress().value();
  const uint8_t outside[] = {0xB8, 0xC9, 0x57, 0x01, 0x00, 0x00, 0x10};
  ASSERT_EQ(ipmbAccess_SendMsg(outside, sizeof outside, me.slaveAddress, me.channel), 0);
  NodeManagerPowerRec rec{};
  ASSERT_EQ(get_EcoSettingRange(&rec), 0);
  EXPECT_STREQ(rec.powerMax, "450");
  EXPECT_EQ(machine().requestsOf(0x06, 0x33).size(), 2u);  // the foreign answer, then ours
  EXPECT_THAT(logText(), HasSubstr("Sequence Number Error"));
  EXPECT_THAT(logText(), Not(HasSubstr("retry!!!")));
}

TEST_F(NodeManagerTest, BridgeRetriesAndGivesUp) {
  initialize();
  // An engine that answers after every attempt has given up.
  sim().set_me_latency(60000);
  NodeManagerPowerRec rec{};
  EXPECT_EQ(get_EcoSettingRange(&rec), -1);
  EXPECT_EQ(bridged(0xC9).size(), 10u);
  EXPECT_THAT(logText(), ContainsRegex(R"(_ipmbAccess\([0-9]+\) : Get Message Error)"));
  // A short delay is covered by the wait.
  sim().clear_knobs();
  sim().set_me_latency(40);
  sim().clear_journal();
  EXPECT_EQ(get_EcoSettingRange(&rec), 0);
  EXPECT_EQ(bridged(0xC9).size(), 1u);
  // One slower than an attempt's patience: the request goes out again and the first answer is
  // taken; the second, still owed, is never taken for the next request.
  sim().set_me_latency(700);
  sim().clear_journal();
  EXPECT_EQ(get_EcoSettingRange(&rec), 0);
  EXPECT_EQ(bridged(0xC9).size(), 2u);
  EXPECT_STREQ(rec.powerMax, "450");
  sim().set_me_latency(0);
  rec = {};
  EXPECT_EQ(get_EcoSettingRange(&rec), 0);
  EXPECT_STREQ(rec.powerMax, "450");

  // The flags cannot be read: no Send Message at all.
  sim().clear_knobs();
  sim().clear_journal();
  sim().script_completion_codes(0x06, 0x31, {}, Bytes(10, 0xC1));
  EXPECT_EQ(get_EcoSettingRange(&rec), -1);
  EXPECT_TRUE(machine().requestsOf(0x06, 0x34).empty());
}

// A failed exchange writes at most 40 lines, whatever made it fail: each attempt and why it
// failed, the request once.
TEST_F(NodeManagerTest, AFailedExchangeLogsItsAttemptsInFortyLinesAtMost) {
  // The answer to an outside caller's Get Policy (its sequence number 0x2A).
  const Bytes foreign = {0x06, 0xBC, 0x00, 0x2C, 0xA8, 0xC2, 0x00,
                         0x57, 0x01, 0x00, 0x10, 0x50, 0x00, 0xB2};
  struct Case {
    const char* engine;
    std::function<void()> arrange;
    const char* why;  // a line that says why each attempt failed
  };
  // The answer's dump: the engine's completion code is byte 9 of Get Message's reply.
  const char* engineCode = R"(Output size = [0-9A-F]{2} : ([0-9A-F]{2} ){9}C1 )";
  const Case cases[] = {
      {"silent", [&] { sim().set_me_latency(3600 * 1000); }, "Get Message Error$"},
      {"answering C1",
       [&] { sim().script_completion_codes(0x2E, 0xC9, {}, Bytes(10, 0xC1), sim::Target::Me); },
       engineCode},
      {"answered by others at every look",
       [&] {
         sim().set_me_latency(3600 * 1000);
         sim().script(sim::Target::Bmc, {0x06, 0x31, {}},
                      std::vector<sim::Answer>(2000, sim::Answer::reply({0x01})));
         sim().script(sim::Target::Bmc, {0x06, 0x33, {}},
                      std::vector<sim::Answer>(2000, sim::Answer::reply(foreign)));
       },
       "Get Message Error$"},
      {"behind a BMC refusing its Send Message",
       [&] {
         engine::setMeAddress({0x30, 6});
       },
       R"(Work_BMC_OutputData\[2\] : 83)"},
  };
  const uint8_t capabilities[] = {0x00, 0x10};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    initialize();
    c.arrange();
    const size_t before = engine_testing::readLines(log).size();
    const int64_t start = platform::clock::monotonic_ms();
    EXPECT_LT(
        engine::nodeManagerRequest(protocol::OemGroupCommand::GetCapabilities, capabilities, 2)
            .result,
        0);
    EXPECT_LE(platform::clock::monotonic_ms() - start, 5600);
    const std::vector<std::string> lines = engine_testing::readLines(log);
    ASSERT_GE(lines.size(), before);
    EXPECT_LE(lines.size() - before, 40u);
    std::string text;
    int why = 0;
    for (size_t i = before; i < lines.size(); ++i) {
      text += lines[i] + "\n";
      if (std::regex_search(lines[i], std::regex(c.why))) ++why;
    }
    EXPECT_EQ(engine_testing::countOf(text, "_ipmbAccess()\n"), 10);
    EXPECT_EQ(why, 10) << text;
    EXPECT_EQ(engine_testing::countOf(text, "Input size  = 07 : B8 C9 57 01 00 00 10"), 1);
  }
}

// While an exchange waits for a silent engine, other requests pass between its polls; another
// exchange waits for it. Looked at from another thread each time a Send Message goes out.
TEST_F(NodeManagerTest, RequestsPassWhileAnExchangeWaits) {
  initialize();
  sim().set_me_latency(3600 * 1000);
  int looks = 0, requestLockFree = 0, bridgeLockHeld = 0, deviceIdAnswered = 0;
  int64_t longestMs = 0;
  auto look = [&] {
    ++looks;
    platform::NamedMutex request, bridge;
    ASSERT_EQ(request.create(engine::kIpmiMutexName), platform::NamedMutex::Status::Ok);
    ASSERT_EQ(bridge.create(engine::kBridgeMutexName), platform::NamedMutex::Status::Ok);
    if (bridge.wait(0) == platform::NamedMutex::WaitResult::Acquired) {
      bridge.release();
    } else {
      ++bridgeLockHeld;
    }
    if (request.wait(0) != platform::NamedMutex::WaitResult::Acquired) return;
    request.release();
    ++requestLockFree;
    const int64_t start = platform::clock::monotonic_ms();
    uint8_t deviceId[] = {0x18, 0x01};
    uint8_t response[127] = {};
    BmcCommandDesc desc{deviceId, response, sizeof deviceId, 0};
    if (bmcCommand(&desc) == 0 && response[3] == 0x88) ++deviceIdAnswered;
    longestMs = std::max(longestMs, platform::clock::monotonic_ms() - start);
  };
  platform::device::serve_in_process(
      "IPMIDEV", [&](uint32_t code, const std::vector<uint8_t>& in, uint32_t size) {
        if (in.size() >= 2 && in[0] == 0x18 && in[1] == 0x34) std::thread(look).join();
        return sim().control("IPMIDEV", code, in, size);
      });
  NodeManagerPowerRec rec{};
  EXPECT_EQ(get_EcoSettingRange(&rec), -1);
  EXPECT_EQ(looks, 10);
  EXPECT_EQ(bridgeLockHeld, 10);
  EXPECT_EQ(requestLockFree, 10);
  EXPECT_EQ(deviceIdAnswered, 10);
  EXPECT_LT(longestMs, 100);
}

TEST_F(NodeManagerTest, LateAnswersAreNeverTakenForTheNextRequest) {
  initialize();
  int result = -1;
  const std::string expected = ecoReadings(&result);
  ASSERT_EQ(result, 0);
  ASSERT_EQ(expected,
            "power 230/310/180/240 cpu 10/40/0/12 mem 5/20/0/6 policy1 400/6 off 0111 missing 0110 "
            "range 110-450");
  for (int latency : {0, 60, 80, 120, 300}) {
    sim().set_me_latency(latency);
    for (int round = 0; round < 3; ++round) {
      const std::string read = ecoReadings(&result);
      EXPECT_EQ(result, 0) << latency << " ms, round " << round;
      if (result == 0) {
        EXPECT_EQ(read, expected) << latency << " ms, round " << round;
      }
    }
  }
}

// Answers late by amounts that change from one Send Message to the next: the answer to a
// resend may come long after the one taken, and the next request must not take it for its own.
TEST_F(NodeManagerTest, AnswersOfVaryingLatencyStayWithTheirRequest) {
  initialize();
  int result = -1;
  const std::string expected = ecoReadings(&result);
  ASSERT_EQ(result, 0);
  const std::vector<std::vector<int64_t>> cases = {{600, 700}, {520, 620}, {600, 660}, {700, 100}};
  for (const auto& latencies : cases) {
    sim().set_me_latencies(latencies);
    const std::string label = std::to_string(latencies[0]) + "/" + std::to_string(latencies[1]);
    for (int round = 0; round < 3; ++round) {
      const std::string read = ecoReadings(&result);
      EXPECT_EQ(result, 0) << label << " ms, round " << round;
      if (result == 0) {
        EXPECT_EQ(read, expected) << label << " ms, round " << round;
      }
    }
    sim().clear_knobs();
    clock.advance_ms(5000);  // what is still on its way arrives before the next case
  }
}

TEST_F(NodeManagerTest, ThreadsDoNotTakeEachOthersAnswers) {
  initialize();
  int failures[2] = {0, 0};
  auto run = [&failures](int t) {
    for (int i = 0; i < 15; ++i) {
      NodeManagerPowerRec rec{};
      EcoStatusRec status{};
      if ((t == 0 ? get_EcoSettingRange(&rec) : get_NodeManagerStatus(&status)) != 0) {
        ++failures[t];
      }
      if (t == 0 && std::string(rec.powerMax) != "450") ++failures[t];
      if (t == 1 && std::string(status.powerCurrent) != "230") ++failures[t];
    }
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  EXPECT_EQ(failures[0], 0);
  EXPECT_EQ(failures[1], 0);
}

// Threads that need what a probe cut short at the start has not learnt take turns in it: the one
// first in takes it on, the others find it done, and every step asks the engine once.
TEST_F(NodeManagerTest, ThreadsTakeTurnsInTheProbeTheyResume) {
  ASSERT_NO_FATAL_FAILURE(startWhileTheEngineIsSilent());
  sim().set_me_latency(0);
  std::string read[3];
  int results[3] = {-1, -1, -1};
  auto run = [&](int t) {
    read[t] = t == 0 ? engine_testing::statusReading(&results[t])
                     : engine_testing::policyReading(&results[t]);
  };
  std::thread a(run, 0), b(run, 1), c(run, 2);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  EXPECT_EQ(results[2], 0);
  EXPECT_EQ(read[0] + " " + read[1], engine_testing::kStandardReadings);
  EXPECT_EQ(read[2], read[1]);
  size_t deviceIds = 0;
  for (const Bytes& r : machine().requestsOf(0x06, 0x34)) {
    if (r.size() >= 9 && (r[4] >> 2) == 0x06 && r[8] == 0x01) ++deviceIds;
  }
  EXPECT_EQ(deviceIds, 1u);
  const auto capabilities = bridged(0xC9);
  EXPECT_EQ(std::count(capabilities.begin(), capabilities.end(), Bytes{0x00, 0x14}), 1);
}

TEST_F(NodeManagerTest, SdrSearch) {
  // No engine record: every record read, then -1.
  become("nopilot3");
  EXPECT_EQ(get_SdrInfo(), -1);
  EXPECT_EQ(machine().requestsOf(0x0A, 0x22).size(), 3u);

  // A count beyond the repository stops at its end.
  become("nopilot3");
  sim().script(sim::Target::Bmc, {0x0A, 0x20, {}},
               {sim::Answer::reply({0x51, 0x20, 0x00, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0x02})});
  EXPECT_EQ(get_SdrInfo(), -1);
  EXPECT_EQ(machine().requestsOf(0x0A, 0x22).size(), 3u);

  // A cancelled reservation reads the same record again without using up the count.
  become("standard");
  engine::clearMachineInfo();
  sim().script_completion_codes(0x0A, 0x23, {}, Bytes(10, 0xC5));
  EXPECT_EQ(get_SdrInfo(), 0);
  EXPECT_EQ(engine::machineInfo().meChannel, 6);
  EXPECT_EQ(engine::machineInfo().meSlaveAddress, 0x2C);
}

}  // namespace
