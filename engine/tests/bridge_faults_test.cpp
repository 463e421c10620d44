// What a bridged request does when what it relies on fails: the shared record of sequence numbers
// that cannot be written or was spoiled, an engine or BMC that does not answer while the ECO
// probe asks, an exchange that got no answer and a record from before the machine restarted.
// Whatever fails, a figure returned is the engine's figure for that request, or the call fails.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "engine/bridge_record.h"
#include "engine/initialize.h"
#include "engine/me_bridge.h"
#include "engine/node_manager.h"
#include "engine/startup_question.h"
#include "engine/tests/eco_readings.h"
#include "engine/tests/power_fixture.h"

namespace {

using engine_testing::blockFigures;
using engine_testing::blockReading;
using engine_testing::Bytes;
using engine_testing::countOf;

class BridgeFaultsTest : public engine_testing::PowerTest {
 protected:
  void TearDown() override {
    engine::startSequencesAtForTesting(-1);
    engine::failBridgeRecordWritesForTesting(0);
    engine::setBootIdForTesting(nullptr);
  }

  void initialize() {
    become("standard");
    ASSERT_EQ(initializeBmcConfig(), 0);
    sim().clear_journal();
  }

  std::string recordPath() const { return root.file("locks/ASyncMutexForIpmbExchange.record"); }

  void overwrite(off_t at, const std::string& bytes) const {
    const int fd = ::open(recordPath().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
};

// Each request is first answered after its exchange has sent it again and taken the answer to
// the second send, so the answer to the first is still on its way when the next request goes
// out and arrives while it waits for its own. Were that next request given the same number (a
// record started afresh, or one whose writes were lost), it would take that answer, of another
// block, for its own: every search for a free number starts at the same place, so a record that
// forgot would give it. Once the record is spoiled nothing is sent until it can be trusted again,
// which the log says once.
TEST_F(BridgeFaultsTest, ARecordThatCannotBeKeptSendsNothingRatherThanTakeAnotherAnswer) {
  struct Case {
    const char* spoiled;
    bool fromTheStart;  // before the first request, or after it was recorded
    std::function<void()> spoil;
    std::function<void()> mend;
    const char* said;
  };
  const auto afterTheRest = [&] { clock.advance_ms(engine::kSequenceRestMs); };
  const Case cases[] = {
      {"its writes fail", true, [] { engine::failBridgeRecordWritesForTesting(ENOSPC); },
       [] { engine::failBridgeRecordWritesForTesting(0); },
       "cannot be kept (it cannot be written: No space left on device)"},
      {"removed", false, [&] { ASSERT_EQ(::unlink(recordPath().c_str()), 0); }, afterTheRest,
       "was found empty"},
      {"emptied", false, [&] { ASSERT_EQ(::truncate(recordPath().c_str(), 0), 0); }, afterTheRest,
       "was found empty"},
      {"cut short", false, [&] { ASSERT_EQ(::truncate(recordPath().c_str(), 100), 0); },
       afterTheRest, "was found damaged"},
      {"garbage inside", false, [&] { overwrite(200, "garbage"); }, afterTheRest,
       "was found damaged"},
  };
  initialize();
  engine::startSequencesAtForTesting(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spoiled);
    sim().set_me_latencies({700, 0});
    const int saidBefore = countOf(logText(), c.said);
    if (c.fromTheStart) {
      c.spoil();
      EXPECT_EQ(blockReading(engine::kStatsPower), "failed");
    } else {
      ASSERT_EQ(blockReading(engine::kStatsPower), engine_testing::kPowerFigures);
      c.spoil();
    }
    for (uint8_t mode : {engine::kStatsCpu, engine::kStatsMemory, engine::kStatsPower}) {
      const std::string read = blockReading(mode);
      EXPECT_TRUE(read == "failed" || read == blockFigures(mode))
          << read << ": the figures of another request";
      EXPECT_EQ(read, "failed");
    }
    EXPECT_EQ(countOf(logText(), c.said), saidBefore + 1) << logText();

    const int keptAgain = countOf(logText(), "is kept again");
    c.mend();
    sim().set_me_latencies({700, 0});
    for (uint8_t mode : {engine::kStatsCpu, engine::kStatsMemory, engine::kStatsPower}) {
      EXPECT_EQ(blockReading(mode), blockFigures(mode));
    }
    EXPECT_EQ(countOf(logText(), "is kept again"), keptAgain + 1);
    EXPECT_EQ(countOf(logText(), c.said), saidBefore + 1);
  }
}

// A request that got no answer, or was never sent, is no verdict of the engine's: the probe's
// step stays where it was, the capability keeps its state, and what needs it fails while the
// step cannot be done. Once the engine answers, what needs the step takes the probe on itself,
// and the engine's own answers decide as ever. (The start asks a step the BMC or the engine
// said "not now" to again: initialize_test. Here the probe left open by a start while the
// engine was silent meets the fault when a read goes on with it.)
TEST_F(BridgeFaultsTest, OnlyTheEnginesOwnAnswerDecidesWhatItOffers) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    uint32_t step;  // where the probe stops
    bool statusRead;
    const char* said;  // by the memory throttling step, when it ends the probe
  };
  const auto answering = [&](sim::Target target, uint8_t netfn, uint8_t cmd, Bytes lead,
                             sim::Answer answer) {
    sim().script(target, {netfn, cmd, std::move(lead)}, std::vector<sim::Answer>(40, answer));
  };
  const auto silentMe = [&](uint8_t netfn, uint8_t cmd, Bytes lead) {
    answering(sim::Target::Me, netfn, cmd, std::move(lead), sim::Answer::drop());
  };
  const Bytes bootTimeType = {0x57, 0x01, 0x00, 0x00, 0x14};
  const Case cases[] = {
      {"the engine silent to its Get Device ID", [&] { silentMe(0x06, 0x01, {}); }, 2, false,
       "No answer from the management engine: memory throttling asked again later"},
      {"the engine's Get Device ID not sent", [] { engine::failBridgeRecordWritesForTesting(EIO); },
       2, false,
       "The request to the management engine was not sent: its record of sequence numbers "
       "cannot be kept: memory throttling asked"},
      {"the BMC refusing to read its message flags",
       [&] { answering(sim::Target::Bmc, 0x06, 0x31, {}, sim::Answer::completion(0xC1)); }, 2,
       false,
       "The BMC refused a step of the exchange with the management engine: memory throttling "
       "asked again later"},
      {"the BMC silent to its message flags",
       [&] { answering(sim::Target::Bmc, 0x06, 0x31, {}, sim::Answer::drop()); }, 2, false,
       "The BMC gave no whole answer to a step of the exchange with the management engine: "
       "memory throttling asked again later"},
      {"the BMC's answer to the Send Message cut to nothing",
       [&] { answering(sim::Target::Bmc, 0x06, 0x34, {}, sim::Answer::cut(0)); }, 2, false,
       "No completion code came back for the Send Message"},
      {"the engine initialising",
       [&] { answering(sim::Target::Me, 0x06, 0x01, {}, sim::Answer::completion(0xD2)); }, 2, false,
       "Initialising (D2) from the management engine: memory throttling asked again later"},
      {"the engine busy to its Get Device ID",
       [&] { answering(sim::Target::Me, 0x06, 0x01, {}, sim::Answer::completion(0xC0)); }, 2, false,
       "Busy (C0) from the management engine: memory throttling asked again later"},
      {"the engine's Get Device ID ending before byte 11",
       [&] {
         answering(sim::Target::Me, 0x06, 0x01, {}, sim::Answer::reply({0x20, 0x01, 0x00, 0x00}));
       },
       2, false, "short response"},
      {"the engine silent to the boot-time capability", [&] { silentMe(0x2E, 0xC9, bootTimeType); },
       5, true, nullptr},
      {"the engine busy to the boot-time capability",
       [&] { answering(sim::Target::Me, 0x2E, 0xC9, bootTimeType, sim::Answer::completion(0xC0)); },
       5, true, nullptr},
      {"the boot-time capability ending short",
       [&] {
         answering(sim::Target::Me, 0x2E, 0xC9, bootTimeType,
                   sim::Answer::reply({0x57, 0x01, 0x00, 0x00}));
       },
       5, true, nullptr},
      {"the BMC silent to the core counts",
       [&] { answering(sim::Target::Bmc, 0x3E, 0x0D, {}, sim::Answer::drop()); }, 6, true, nullptr},
      {"the BMC busy to the core counts",
       [&] { answering(sim::Target::Bmc, 0x3E, 0x0D, {}, sim::Answer::completion(0xC0)); }, 6, true,
       nullptr},
      {"a core count cut before its number",
       [&] {
         answering(sim::Target::Bmc, 0x3E, 0x0D, {0x00, 0x1A}, sim::Answer::cut(3));
       },
       6, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startWhileTheEngineIsSilent();
    sim().clear_knobs();
    c.arrange();
    int result = 0;
    const std::string status = engine_testing::statusReading(&result);
    EXPECT_EQ(engine::machineInfo().ecoProbeState, c.step);
    if (c.said != nullptr) {
      EXPECT_THAT(logText(), ::testing::HasSubstr(c.said));
    }
    EXPECT_EQ(is_BootTime(), 1);
    if (c.statusRead) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(status, engine_testing::kStatusFigures);
    } else {
      EXPECT_EQ(result, -1) << status;
    }
    engine_testing::policyReading(&result);
    EXPECT_EQ(result, -1);
    EXPECT_THAT(logText(), ::testing::HasSubstr("capabilities are not known yet"));

    sim().clear_knobs();
    engine::failBridgeRecordWritesForTesting(0);
    EXPECT_EQ(engine_testing::ecoReadings(&result), engine_testing::kStandardReadings);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(engine::machineInfo().ecoProbeState, 7u);
    EXPECT_EQ(engine::machineInfo().maxCores, 5u);
  }
}

// A record that can no longer be written once the request has gone out ends the exchange as a
// request not sent, never as an engine that stayed silent: those that waited behind it are not
// told the engine is silent, and the log says what happened.
TEST_F(BridgeFaultsTest, ARecordLostDuringAnExchangeIsNoSilentEngine) {
  startWhileTheEngineIsSilent();
  sim().clear_knobs();
  sim().set_me_latency(700);  // each answer after the attempt that asked for it
  clock.on_each_sleep([](uint32_t) { engine::failBridgeRecordWritesForTesting(EIO); });
  const size_t logged = logText().size();
  int result = 0;
  engine_testing::statusReading(&result);
  clock.on_each_sleep(nullptr);
  EXPECT_EQ(result, -1);
  const std::string lines = logText().substr(logged);
  EXPECT_THAT(lines, ::testing::HasSubstr("The request to the management engine was not sent: its "
                                          "record of sequence numbers cannot be kept: memory "
                                          "throttling asked again later"));
  EXPECT_THAT(lines, ::testing::Not(::testing::HasSubstr("silent through")));
  EXPECT_EQ(engine::machineInfo().ecoProbeState, 2u);
}

// While nothing is sent after the record was found lost, the probe says so, not that the record
// cannot be kept: it can, and requests go out again once answers to the earlier ones can no
// longer come.
TEST_F(BridgeFaultsTest, ARecordFoundLostIsSaidToBeResting) {
  ASSERT_NO_FATAL_FAILURE(startWhileTheEngineIsSilent());
  sim().set_me_latency(0);
  ASSERT_EQ(::unlink(recordPath().c_str()), 0);
  const size_t logged = logText().size();
  int result = 0;
  engine_testing::statusReading(&result);
  EXPECT_EQ(result, -1);
  const std::string lines = logText().substr(logged);
  EXPECT_THAT(lines, ::testing::HasSubstr("its record of sequence numbers was lost, and answers to "
                                          "requests sent before may still come: memory "
                                          "throttling asked again later"));
  EXPECT_THAT(lines, ::testing::Not(::testing::HasSubstr("cannot be kept")));

  clock.advance_ms(engine::kSequenceRestMs);
  EXPECT_EQ(engine_testing::statusReading(&result), engine_testing::kStatusFigures);
  EXPECT_EQ(result, 0);
}

// The search for the engine at the start, met by a BMC that gives no whole answer: it is asked
// again after a pause and the start decides from the search that reads the repository. One the
// BMC leaves unanswered through every asking fails the start, with nothing bridged to an engine
// not found; one it cuts the same way at every asking has had its word: no engine.
TEST_F(BridgeFaultsTest, AnEngineSearchWithoutTheBmcsWholeAnswerIsAskedAgain) {
  struct Case {
    const char* what;
    uint8_t command;  // of the SDR requests, NetFn 0x0A
    sim::Answer answer;
    int oneAsking;  // answers that one asking of the search meets
    int after;      // answered as usual before the script starts
  };
  // "Not now" for a moment is waited out by the request layer itself.
  const int aMoment = int(engine::kRequestSilenceMs / engine::kBusyWaitMs) - 1;
  const Case cases[] = {
      {"no answer to the repository info", 0x20, sim::Answer::drop(), 1, 0},
      {"the repository initialising", 0x20, sim::Answer::completion(0xD2), aMoment, 0},
      {"the repository info timed out", 0x20, sim::Answer::completion(0xC3), aMoment, 0},
      {"the search's reservation cut, after the SDR version's", 0x22, sim::Answer::cut(2), 1, 1},
      {"a record header cut", 0x23, sim::Answer::cut(8), 1, 1},
      {"no answer to a record", 0x23, sim::Answer::drop(), 1, 2},
  };
  const auto sentToTheEngine = [&] {
    for (const Bytes& r : machine().requestsOf(0x06, 0x34)) {
      // 18 34 channel rsSA ...: the engine's channel and address
      if (r.size() < 4 || r[2] != 0x06 || r[3] != 0x2C) return std::string("elsewhere");
    }
    return std::to_string(machine().requestsOf(0x06, 0x34).size());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool everyAsking : {false, true}) {
      SCOPED_TRACE(everyAsking ? "at every asking" : "at one asking");
      become("standard");
      std::vector<sim::Answer> answers(static_cast<size_t>(c.after), sim::Answer::normal());
      answers.resize(answers.size() + size_t(everyAsking ? 200 : c.oneAsking), c.answer);
      sim().script(sim::Target::Bmc, {0x0A, c.command, {}}, answers);
      if (everyAsking) {
        const bool cut = c.answer.kind == sim::Answer::Kind::Short;
        EXPECT_EQ(initializeBmcConfig(), cut ? 0 : -1);
        if (cut) {
          EXPECT_EQ(is_NodeManager(), 0);
        }
        EXPECT_EQ(sentToTheEngine(), "0");
        continue;
      }
      ASSERT_EQ(initializeBmcConfig(), 0);
      EXPECT_THAT(logText(), ::testing::HasSubstr("get_SdrInfo("));
      EXPECT_EQ(is_NodeManager(), 1);
      EXPECT_EQ(engine::machineInfo().ecoProbeState, 7u);
      int result = 0;
      EXPECT_EQ(engine_testing::statusReading(&result), engine_testing::kStatusFigures);
      EXPECT_EQ(result, 0);
      EXPECT_NE(sentToTheEngine(), "elsewhere");
    }
  }
}

// A step of the exchange with the engine (its four requests to the BMC), and an answer the BMC may
// give it that is not the one asked for.
struct ExchangeStep {
  const char* name;
  uint8_t command;   // NetFn App
  size_t cutLength;  // a reply cut short of what the step needs
};
const ExchangeStep kExchangeSteps[] = {
    {"Get Message Flags", 0x31, 3},    // completion code 0 without the flags
    {"Clear Message Flags", 0x30, 2},  // no completion code
    {"Send Message", 0x34, 2},
    {"Get Message", 0x33, 9},  // short of the engine's completion code
};
struct StepAnswer {
  const char* kind;
  std::optional<uint8_t> code;  // none: a reply cut short
  const char* said;  // the exchange's last line when it met this at every attempt; none: refused
};
const StepAnswer kStepAnswers[] = {
    {"busy", 0xC0, "Busy (C0) from the BMC to the "},
    {"initialising", 0xD2, "Initialising (D2) from the BMC to the "},
    {"could not be provided", 0xCE, "Response could not be provided (CE) from the BMC to the "},
    {"cut", std::nullopt, "to the "},
    {"refused", 0xC1, nullptr},
};

sim::Answer answerOf(const StepAnswer& a, const ExchangeStep& step) {
  return a.code ? sim::Answer::completion(*a.code) : sim::Answer::cut(step.cutLength);
}

// The k-th request of the step (from 1) gets the answer; every one from the k-th on when
// `fromThenOn`.
void meet(sim::Simulator& bmc, const ExchangeStep& step, const StepAnswer& a, size_t k,
          bool fromThenOn) {
  std::vector<sim::Answer> answers(k - 1, sim::Answer::normal());
  answers.resize(answers.size() + (fromThenOn ? 400 : 1), answerOf(a, step));
  bmc.script(sim::Target::Bmc, {0x06, step.command, {}}, answers);
}

// One kind of answer to a step: a statistics read or a write of the policies met by it once comes
// out as a clean one does; met at every attempt, it fails within a silent engine's bound and says
// what the BMC answered, "not now" never as a refusal. Either way the BMC holds what it held or
// what was written, never part of a write.
class StepAnswerTest : public BridgeFaultsTest {
 protected:
  // The standard machine started with its engine's policies as shipped: what earlier cases wrote
  // is gone.
  void startAsShipped() {
    std::remove(root.file("bmcsim/standard.state.json").c_str());
    initialize();
  }

  // The engine's policies as the ECO configuration page reads them.
  std::string policies() {
    int result = -1;
    const std::string read = engine_testing::policyReading(&result);
    EXPECT_EQ(result, 0);
    return read;
  }

  // Policy 1 changed (held, on), 2 and 3 made (missing), 4 switched on (held, off): each kind of
  // step of the write, in exchanges all through it. Read, changed and written into rec on the
  // machine as started; how many requests of each step the write made.
  void writeEveryKindOfStep(NodeManagerPowerRec& rec, std::map<uint8_t, size_t>& stepRequests) {
    ASSERT_EQ(get_NodeManagerPowerInfo(&rec), 0);
    std::snprintf(rec.paPower, sizeof rec.paPower, "300");
    rec.pnOff = 0;
    std::snprintf(rec.pnPower, sizeof rec.pnPower, "440");
    std::snprintf(rec.pnTime, sizeof rec.pnTime, "10");
    rec.coresOff = 0;
    rec.coresMode = 0;
    std::snprintf(rec.cores, sizeof rec.cores, "3");
    rec.safeCapOff = 0;
    sim().clear_journal();
    ASSERT_EQ(set_NodeManagerPowerInfo(&rec), 0);
    for (const ExchangeStep& step : kExchangeSteps) {
      stepRequests[step.command] = machine().requestsOf(0x06, step.command).size();
    }
  }

  // A failed call, and what its log says.
  void expectFailedAsSaid(const StepAnswer& a, const ExchangeStep& step, int64_t began,
                          size_t logged) {
    EXPECT_LE(platform::clock::monotonic_ms() - began, 15000);
    const std::string lines = logText().substr(logged);
    if (a.said != nullptr) {
      EXPECT_THAT(lines, ::testing::HasSubstr(std::string(a.said) + step.name + " at the last of"));
      EXPECT_THAT(lines, ::testing::Not(::testing::HasSubstr("refused")));
    } else {
      EXPECT_THAT(lines, ::testing::Not(::testing::HasSubstr("at the last of")));
    }
  }
};

TEST_F(StepAnswerTest, AStatisticsReadRidesOutOneAndFailsPromptlyOnEvery) {
  for (const ExchangeStep& step : kExchangeSteps) {
    for (const StepAnswer& a : kStepAnswers) {
      SCOPED_TRACE(std::string(a.kind) + " to " + step.name);
      initialize();
      meet(sim(), step, a, 1, false);
      int result = -1;
      EXPECT_EQ(engine_testing::statusReading(&result), engine_testing::kStatusFigures) << "once";
      EXPECT_EQ(result, 0) << "once";

      sim().clear_knobs();
      meet(sim(), step, a, 1, true);
      const int64_t began = platform::clock::monotonic_ms();
      const size_t logged = logText().size();
      engine_testing::statusReading(&result);
      EXPECT_EQ(result, -1) << "at every attempt";
      expectFailedAsSaid(a, step, began, logged);
      sim().clear_knobs();
      EXPECT_EQ(engine_testing::statusReading(&result), engine_testing::kStatusFigures);
    }
  }
}

TEST_F(StepAnswerTest, AWriteOfThePoliciesRidesOutOneAndLeavesTheBmcAsItWasOnEvery) {
  startAsShipped();
  const std::string before = policies();
  NodeManagerPowerRec rec;
  std::map<uint8_t, size_t> cleanCount;
  ASSERT_NO_FATAL_FAILURE(writeEveryKindOfStep(rec, cleanCount));
  const std::string written = policies();
  ASSERT_NE(written, before);

  for (const ExchangeStep& step : kExchangeSteps) {
    for (const StepAnswer& a : kStepAnswers) {
      SCOPED_TRACE(std::string(a.kind) + " to " + step.name);
      // Once: at the first request of the step and in the middle of the write; a busy Send
      // Message at each exchange of the write, one after the other.
      std::set<size_t> moments = {1, cleanCount[step.command] / 2};
      if (step.command == 0x34 && a.code == 0xC0) {
        for (size_t k = 1; k <= cleanCount[step.command]; ++k) moments.insert(k);
      }
      for (size_t k : moments) {
        SCOPED_TRACE("once, at request " + std::to_string(k));
        startAsShipped();
        meet(sim(), step, a, k, false);
        EXPECT_EQ(set_NodeManagerPowerInfo(&rec), 0);
        sim().clear_knobs();
        EXPECT_EQ(policies(), written);
      }

      SCOPED_TRACE("at every attempt");
      startAsShipped();
      meet(sim(), step, a, 1, true);
      const int64_t began = platform::clock::monotonic_ms();
      const size_t logged = logText().size();
      EXPECT_EQ(set_NodeManagerPowerInfo(&rec), -1);
      expectFailedAsSaid(a, step, began, logged);
      sim().clear_knobs();
      EXPECT_EQ(policies(), before);
    }
  }
}

// "Not now" to a step for longer than a request waits it out by itself, in askings or in time:
// the exchange's own next attempt rides it out, in a read and in a write of the policies, at the
// first request of the step and in the middle of the write.
struct Spell {
  const char* what;
  int answers;  // 0: for ms
  int64_t ms;
};
const Spell kSpells[] = {
    {"three askings", 3, 0},
    {"eight askings", 8, 0},  // longer than a request waits "not now" out
    {"2 s", 0, 2000},
    {"4 s", 0, 4000},
};
constexpr uint8_t kNotNowCodes[] = {0xC0, 0xD2, 0xCE};

// The k-th request of the step (from 1) and those after it meet the spell.
void meet(sim::Simulator& bmc, const ExchangeStep& step, uint8_t code, const Spell& spell,
          size_t k) {
  std::vector<sim::Answer> answers(k - 1, sim::Answer::normal());
  if (spell.answers > 0) {
    answers.resize(answers.size() + size_t(spell.answers), sim::Answer::completion(code));
  } else {
    answers.push_back(sim::Answer::completionFor(code, spell.ms));
  }
  bmc.script(sim::Target::Bmc, {0x06, step.command, {}}, answers);
}

std::string spellTrace(const Spell& spell, uint8_t code, const ExchangeStep& step) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %02X to %s", spell.what, code, step.name);
  return text;
}

TEST_F(StepAnswerTest, AReadRidesOutNotNowLongerThanARequestDoes) {
  for (const ExchangeStep& step : kExchangeSteps) {
    for (const uint8_t code : kNotNowCodes) {
      for (const Spell& spell : kSpells) {
        SCOPED_TRACE(spellTrace(spell, code, step));
        initialize();
        meet(sim(), step, code, spell, 1);
        int result = -1;
        EXPECT_EQ(engine_testing::statusReading(&result), engine_testing::kStatusFigures);
        EXPECT_EQ(result, 0);
      }
    }
  }
}

TEST_F(StepAnswerTest, AWriteOfThePoliciesRidesOutNotNowLongerThanARequestDoes) {
  startAsShipped();
  NodeManagerPowerRec rec;
  std::map<uint8_t, size_t> cleanCount;
  ASSERT_NO_FATAL_FAILURE(writeEveryKindOfStep(rec, cleanCount));
  const std::string written = policies();
  for (const ExchangeStep& step : kExchangeSteps) {
    for (const uint8_t code : kNotNowCodes) {
      for (const Spell& spell : kSpells) {
        for (const size_t k : {size_t{1}, cleanCount[step.command] / 2}) {
          SCOPED_TRACE(spellTrace(spell, code, step) + " from its request " + std::to_string(k));
          startAsShipped();
          meet(sim(), step, code, spell, k);
          EXPECT_EQ(set_NodeManagerPowerInfo(&rec), 0);
          sim().clear_knobs();
          EXPECT_EQ(policies(), written);
        }
      }
    }
  }
}

// An exchange counts the BMC's replies to its own requests, not the process's: a BMC that gave
// its step no reply has gone for this exchange, whatever another thread heard meanwhile.
TEST_F(BridgeFaultsTest, AnExchangeCountsOnlyTheRepliesToItsOwnRequests) {
  initialize();
  sim().set_silence_cost(300);
  sim().script(sim::Target::Bmc, {0x06, 0x31, {}},
               std::vector<sim::Answer>(10, sim::Answer::drop()));
  // Another thread hears a whole answer of the BMC while this one waits for its flags.
  clock.on_each_sleep([](uint32_t) {
    std::thread([] {
      const uint8_t request[] = {0x18, 0x01};
      const uint8_t whole[] = {0x1C, 0x01, 0x00, 0x20};
      engine::noteReply(request, sizeof request, 0, whole, sizeof whole, false);
    }).join();
  });
  int result = 0;
  engine_testing::statusReading(&result);
  clock.on_each_sleep({});
  EXPECT_EQ(result, -1);
  EXPECT_EQ(machine().requestsOf(0x06, 0x31).size(), 1u) << "one attempt";
  EXPECT_THAT(logText(), ::testing::HasSubstr("No answer from the BMC to the Get Message Flags at "
                                              "its only attempt"));
}

// A BMC that has gone, each request it leaves unanswered failing only after a driver's timeout
// (4 s), or answered "timeout" after it as the WMI transport and the kernel's driver answer:
// Get Device ID fails within 10 s, a read of the statistics within 15 s.
TEST_F(BridgeFaultsTest, ABmcGoneCostsARequestTwoTimeoutsNotTen) {
  for (const bool asTimeout : {false, true}) {
    SCOPED_TRACE(asTimeout ? "answered timeout" : "unanswered");
    initialize();
    sim().set_silence_cost(4000);
    if (asTimeout) machine().answerSilenceAsTimeout();
    sim().begin_reset(24LL * 3600 * 1000);

    int64_t began = platform::clock::monotonic_ms();
    EXPECT_EQ(getDeviceID(), -1);
    EXPECT_LE(platform::clock::monotonic_ms() - began, 10000);

    began = platform::clock::monotonic_ms();
    int result = 0;
    engine_testing::statusReading(&result);
    EXPECT_EQ(result, -1);
    EXPECT_LE(platform::clock::monotonic_ms() - began, 15000);
  }
}

// The request layer's transport with the BMC failing the first Get Message Flags after a Get
// Message that brought an answer, as when it falls silent for a moment.
engine::IpmiTransport g_bmc = nullptr;
bool g_answerTaken = false;
bool g_flagsFailed = false;
int failFlagsAfterAnAnswer(uint32_t code, const uint8_t* in, uint32_t inLen, uint8_t* out,
                           uint32_t outSize, uint32_t* outLen) {
  if (inLen >= 2 && in[0] == 0x18 && in[1] == 0x31 && g_answerTaken && !g_flagsFailed) {
    g_flagsFailed = true;
    return -1;
  }
  const int result = g_bmc(code, in, inLen, out, outSize, outLen);
  if (inLen >= 2 && in[0] == 0x18 && in[1] == 0x33 && result == 0 && *outLen > 10) {
    g_answerTaken = true;
  }
  return result;
}

// The engine's answer was taken, then the BMC fails to read its message flags: the answer stands,
// and decides as any answer does.
TEST_F(BridgeFaultsTest, AnAnswerTakenStandsWhenTheBmcFailsRightAfterIt) {
  ASSERT_NO_FATAL_FAILURE(startWhileTheEngineIsSilent());
  sim().set_me_latency(0);
  g_bmc = engine::setIpmiTransport(failFlagsAfterAnAnswer);
  int result = -1;
  EXPECT_EQ(engine_testing::statusReading(&result), engine_testing::kStatusFigures);
  engine::setIpmiTransport(g_bmc);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(g_flagsFailed);
  EXPECT_EQ(is_MemThr(), 1);
  EXPECT_THAT(logText(), ::testing::HasSubstr("Get Message Error"));
}

// A function that needs what the probe has not learnt yet, after a start while the engine was
// silent: with the engine still silent it fails at the cost of one exchange, the probe's, and
// says so; once the engine answers it reads, without anyone calling the probe first.
TEST_F(BridgeFaultsTest, WhatNeedsAStepNotYetPassedTakesTheProbeOnItself) {
  struct Case {
    const char* what;
    std::function<std::string(int*)> read;
    std::string figures;
    const char* undone = "not read";
  };
  const Case cases[] = {
      {"statistics", engine_testing::statusReading, engine_testing::kStatusFigures},
      {"policies", engine_testing::policyReading,
       "policy1 400/6 off 0111 missing 0110 range 110-450"},
      {"setting range",
       [](int* result) {
         NodeManagerPowerRec p{};
         *result = get_EcoSettingRange(&p);
         return std::string(p.powerMin) + "-" + p.powerMax + " s " + p.timeMin + "-" + p.timeMax;
       },
       "110-450 s 2-60"},
      {"policies written",
       [](int* result) {
         // Policies 1 and 4 held, 2 and 3 written disabled.
         NodeManagerPowerRec p{};
         std::strcpy(p.paPower, "300");
         std::strcpy(p.paTime, "6");
         std::strcpy(p.pnPower, "250");
         std::strcpy(p.pnTime, "10");
         std::strcpy(p.cores, "1");
         p.pnOff = p.coresOff = p.safeCapOff = 1;
         p.pnMissing = p.coresMissing = 1;
         *result = set_NodeManagerPowerInfo(&p);
         return std::string("written");
       },
       "written", "not written"},
  };
  // The exchanges sent meanwhile: each takes a sequence number of its own for all its attempts.
  const auto exchanges = [&] {
    std::set<uint8_t> numbers;
    for (const Bytes& r : machine().requestsOf(0x06, 0x34)) {
      if (r.size() > 7) numbers.insert(r[7]);
    }
    return numbers.size();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(startWhileTheEngineIsSilent());
    const std::string said = std::string("not known yet (probe at step 2): ") + c.undone;
    const int saidBefore = countOf(logText(), said);
    int result = 0;
    c.read(&result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(exchanges(), 1u);
    EXPECT_EQ(engine::machineInfo().ecoProbeState, 2u);
    EXPECT_EQ(countOf(logText(), said), saidBefore + 1);

    sim().set_me_latency(0);
    EXPECT_EQ(c.read(&result), c.figures);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(engine::machineInfo().ecoProbeState, 7u);
    EXPECT_EQ(is_MemThr(), 1);
  }
}

// A core count the BMC cuts the same way every time it is asked is its word once it has been
// asked five times, however many of them the start made: an engine slow enough that the start
// stops asking before the fifth leaves the step to the page, whose next read decides it (no cores
// offered) rather than fail for the life of the process. A count cut once decides nothing.
TEST_F(BridgeFaultsTest, ACoreCountCutAlikeIsDecidedAtItsFifthAskingHoweverSlowTheEngine) {
  const sim::Match selector1A = {0x3E, 0x0D, {0x00, 0x1A}};
  for (const int64_t latencyMs : {0, 1400, 2000}) {
    SCOPED_TRACE("the engine answering after " + std::to_string(latencyMs) + " ms");
    become("standard");
    sim().set_me_latency(latencyMs);
    sim().script(sim::Target::Bmc, selector1A, std::vector<sim::Answer>(200, sim::Answer::cut(3)));
    ASSERT_EQ(initializeBmcConfig(), 0);
    const size_t askedAtStart = machine().requestsOf(0x3E, 0x0D).size();
    int reads = 0;
    int result = -1;
    while (result != 0 && reads < engine::kStartupAsks) {
      ++reads;
      engine_testing::policyReading(&result);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(engine::machineInfo().ecoProbeState, 7u);
    EXPECT_EQ(engine::machineInfo().maxCores, 0u);
    EXPECT_THAT(logText(), ::testing::HasSubstr("never gave the core count of selector 1A whole"));
    size_t asked1A = 0;
    for (const Bytes& r : machine().requestsOf(0x3E, 0x0D)) asked1A += r[3] == 0x1A ? 1 : 0;
    EXPECT_EQ(asked1A, size_t(engine::kStartupAsks));
    if (latencyMs > 0) {
      EXPECT_LT(askedAtStart, size_t(4 * engine::kStartupAsks)) << "the start stopped early";
    }
  }

  // Cut once, then whole: the count the BMC gives.
  become("standard");
  sim().script(sim::Target::Bmc, selector1A, {sim::Answer::cut(3)});
  ASSERT_EQ(initializeBmcConfig(), 0);
  EXPECT_EQ(engine::machineInfo().maxCores, 5u);
}

// The ECO configuration page opened while the engine still says "not now" to the probe's step
// that the start left open: a moment of it is ridden out, within the exchange, and the page
// reads; one that lasts fails the read within a silent engine's bound, saying what the engine
// answered.
TEST_F(BridgeFaultsTest, APageReadRidesOutTheEnginesPassingNotNow) {
  struct Case {
    const char* what;
    uint8_t code;
    int64_t forMs;  // how long the engine answers so
  };
  constexpr int64_t kForGood = 3600 * 1000;
  const Case cases[] = {
      {"busy for a second", 0xC0, 1000},
      {"initialising for two seconds", 0xD2, 2000},
      {"busy for good", 0xC0, kForGood},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(startWhileTheEngineIsSilent());
    sim().clear_knobs();
    sim().script(sim::Target::Me, {0x06, 0x01, {}},
                 std::vector<sim::Answer>(400, sim::Answer::completion(c.code)));
    const int64_t began = platform::clock::monotonic_ms();
    clock.on_each_sleep([&](uint32_t) {
      if (platform::clock::monotonic_ms() - began >= c.forMs) sim().clear_knobs();
    });
    const size_t logged = logText().size();
    const int supported = get_EcoSupportInfo();
    int result = -1;
    const std::string policies = engine_testing::policyReading(&result);
    clock.on_each_sleep(nullptr);
    if (c.forMs != kForGood) {
      EXPECT_EQ(supported, 0);
      EXPECT_EQ(result, 0);
      EXPECT_EQ(policies, engine_testing::kPolicyFigures);
      continue;
    }
    EXPECT_EQ(supported, -1);
    EXPECT_EQ(result, -1);
    // Both calls asked, and each gave up within the bound.
    EXPECT_LE(platform::clock::monotonic_ms() - began, 2 * 15000);
    EXPECT_THAT(logText().substr(logged),
                ::testing::HasSubstr("Busy (C0) from the management engine to the request at the "
                                     "last of 10 attempts"));
  }
}

// Who the silent verdict stops: a caller that came before an exchange ended with no answer at
// all, unless an answer of the engine came since; never on a time stamp of another boot.
TEST_F(BridgeFaultsTest, TheSilentVerdictHoldsOnlyUntilAnAnswerAndOnlyOnThisBoot) {
  initialize();
  struct Case {
    const char* what;
    std::function<void(engine::BridgeRecord&)> after;  // after the silent exchange ended
    engine::Admission admission;
  };
  const Case cases[] = {
      {"nothing since", [](engine::BridgeRecord&) {}, engine::Admission::EngineSilent},
      {"an answer since",
       [&](engine::BridgeRecord& r) {
         r.ended(engine::ExchangeEnd::Answered, platform::clock::monotonic_ms());
       },
       engine::Admission::Send},
      {"the machine restarted since",
       [](engine::BridgeRecord&) { engine::setBootIdForTesting("another boot"); },
       engine::Admission::Send},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::setBootIdForTesting(nullptr);
    const int64_t arrived = platform::clock::monotonic_ms();
    clock.advance_ms(5000);  // an exchange that got no answer ends meanwhile
    {
      engine::BridgeRecord silent;
      const int64_t now = platform::clock::monotonic_ms();
      ASSERT_EQ(silent.admit(now, now, false), engine::Admission::Send);
      silent.ended(engine::ExchangeEnd::Unanswered, now);
      c.after(silent);
    }
    clock.advance_ms(10);
    engine::BridgeRecord waiter;
    EXPECT_EQ(waiter.admit(arrived, platform::clock::monotonic_ms(), false), c.admission);
    waiter.ended(engine::ExchangeEnd::Answered, platform::clock::monotonic_ms());
  }
}

}  // namespace
