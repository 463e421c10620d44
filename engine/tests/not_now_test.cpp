// "Not now" to a step of a bridged exchange, for some askings or for some time, and a BMC that has
// gone at a driver's cost. The spells are longer than the request layer rides out by itself, so
// each row reaches the exchange's own retry: a read or a write of the policies that meets one
// comes out as a clean one does, and one that meets it to the end fails within its bound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/initialize.h"
#include "engine/ipmi_request.h"
#include "engine/me_bridge.h"
#include "engine/node_manager.h"
#include "engine/tests/eco_readings.h"
#include "engine/tests/power_fixture.h"
#include "platform/device.h"

namespace {

using engine_testing::Bytes;

// The steps of an exchange: requests of NetFn App to the BMC.
struct Step {
  const char* name;
  uint8_t command;
};
const Step kSteps[] = {
    {"Get Message Flags", 0x31},
    {"Clear Message Flags", 0x30},
    {"Send Message", 0x34},
    {"Get Message", 0x33},
};

// The BMC answers one step with a completion code from its k-th request on, for as long as a
// spell lasts: through the request layer's transport, and on the device the simulator serves in
// process for the Send Message, which goes around it. Lives as long as the machine it wraps.
class TimedSpell {
 public:
  TimedSpell(sim::Simulator& bmc, uint8_t command, uint8_t code, int64_t ms, size_t k = 1)
      : previous_(engine::setIpmiTransport(&TimedSpell::transport)) {
    g_spell = this;
    bmc_ = &bmc;
    command_ = command;
    code_ = code;
    ms_ = ms;
    before_ = k - 1;
    platform::device::serve_in_process(
        "IPMIDEV", [this](uint32_t code, const std::vector<uint8_t>& in, uint32_t outSize) {
          if (const auto answer = spellAnswer(in.data(), static_cast<uint32_t>(in.size()))) {
            return platform::device::IoctlReply{true, *answer};
          }
          return bmc_->control("IPMIDEV", code, in, outSize);
        });
  }
  ~TimedSpell() {
    engine::setIpmiTransport(previous_);
    g_spell = nullptr;
  }
  TimedSpell(const TimedSpell&) = delete;
  TimedSpell& operator=(const TimedSpell&) = delete;

 private:
  std::optional<std::vector<uint8_t>> spellAnswer(const uint8_t* in, uint32_t inLen) {
    if (inLen < 2 || in[0] != 0x18 || in[1] != command_) return std::nullopt;
    if (before_ > 0) {
      --before_;
      return std::nullopt;
    }
    const int64_t now = platform::clock::monotonic_ms();
    if (!until_) until_ = now + ms_;
    if (now >= *until_) return std::nullopt;
    return std::vector<uint8_t>{0x1C, command_, code_};
  }
  static int transport(uint32_t code, const uint8_t* in, uint32_t inLen, uint8_t* out,
                       uint32_t outSize, uint32_t* outLen) {
    if (const auto answer = g_spell->spellAnswer(in, inLen)) {
      std::copy(answer->begin(), answer->end(), out);
      *outLen = static_cast<uint32_t>(answer->size());
      return 0;
    }
    return g_spell->previous_(code, in, inLen, out, outSize, outLen);
  }

  static inline TimedSpell* g_spell = nullptr;
  engine::IpmiTransport previous_;
  sim::Simulator* bmc_ = nullptr;
  uint8_t command_ = 0;
  uint8_t code_ = 0;
  int64_t ms_ = 0;
  size_t before_ = 0;
  std::optional<int64_t> until_;
};

// How long a spell lasts: so many answers of it, or so long; or every answer.
struct Spell {
  const char* what;
  int answers;  // 0: for ms
  int64_t ms;
};
const Spell kSpells[] = {
    {"once", 1, 0},          {"three askings", 3, 0},
    {"eight askings", 8, 0},  // longer than a request waits "not now" out
    {"2 s", 0, 2000},        {"4 s", 0, 4000},
};
constexpr uint8_t kNotNowCodes[] = {0xC0, 0xD2, 0xCE};

std::string hex(uint8_t code) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", code);
  return text;
}

class NotNowTest : public engine_testing::PowerTest {
 protected:
  // The standard machine started with its engine's policies as shipped.
  void startAsShipped() {
    std::remove(root.file("bmcsim/standard.state.json").c_str());
    become("standard");
    ASSERT_EQ(initializeBmcConfig(), 0);
    sim().clear_journal();
  }

  // The step meets the spell from its k-th request (from 1) on.
  std::optional<TimedSpell> meet(const Step& step, uint8_t code, const Spell& spell, size_t k) {
    if (spell.answers == 0) {
      return std::optional<TimedSpell>(std::in_place, sim(), step.command, code, spell.ms, k);
    }
    std::vector<sim::Answer> answers(k - 1, sim::Answer::normal());
    answers.resize(answers.size() + size_t(spell.answers), sim::Answer::completion(code));
    sim().script(sim::Target::Bmc, {0x06, step.command, {}}, answers);
    return std::nullopt;
  }

  std::string policies() {
    int result = -1;
    const std::string read = engine_testing::policyReading(&result);
    EXPECT_EQ(result, 0);
    return read;
  }
};

TEST_F(NotNowTest, AReadRidesOutNotNowAtEveryStep) {
  for (const Step& step : kSteps) {
    for (const uint8_t code : kNotNowCodes) {
      for (const Spell& spell : kSpells) {
        SCOPED_TRACE(std::string(spell.what) + " " + hex(code) + " to " + step.name);
        startAsShipped();
        const auto timed = meet(step, code, spell, 1);
        int result = -1;
        EXPECT_EQ(engine_testing::statusReading(&result), engine_testing::kStatusFigures);
        EXPECT_EQ(result, 0);
      }
    }
  }
}

TEST_F(NotNowTest, AWriteOfThePoliciesRidesOutNotNowAtEveryStep) {
  // Policy 1 changed (held, on), 2 and 3 made (missing), 4 switched on (held, off).
  startAsShipped();
  NodeManagerPowerRec rec;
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
  const std::string written = policies();
  std::vector<size_t> clean;
  for (const Step& step : kSteps) clean.push_back(machine().requestsOf(0x06, step.command).size());

  for (size_t s = 0; s < std::size(kSteps); ++s) {
    const Step& step = kSteps[s];
    for (const uint8_t code : kNotNowCodes) {
      for (const Spell& spell : kSpells) {
        // At the first request of the step, and in the middle of the write.
        for (const size_t k : {size_t{1}, clean[s] / 2}) {
          SCOPED_TRACE(std::string(spell.what) + " " + hex(code) + " to " + step.name +
                       " from its request " + std::to_string(k));
          startAsShipped();
          std::optional<TimedSpell> timed = meet(step, code, spell, k);
          EXPECT_EQ(set_NodeManagerPowerInfo(&rec), 0);
          timed.reset();
          sim().clear_knobs();
          EXPECT_EQ(policies(), written);
        }
      }
    }
  }
}

// "Not now" to the end: the read fails within a silent engine's bound and says what the BMC
// answered to which step; the BMC holds what it held.
TEST_F(NotNowTest, NotNowToTheEndFailsPromptlyAndSaysSo) {
  for (const Step& step : kSteps) {
    for (const uint8_t code : kNotNowCodes) {
      SCOPED_TRACE(hex(code) + " to " + step.name);
      startAsShipped();
      const TimedSpell spell(sim(), step.command, code, 24LL * 3600 * 1000);
      const size_t logged = logText().size();
      const int64_t began = platform::clock::monotonic_ms();
      int result = 0;
      engine_testing::statusReading(&result);
      EXPECT_EQ(result, -1);
      EXPECT_LE(platform::clock::monotonic_ms() - began, 15000);
      const std::string lines = logText().substr(logged);
      EXPECT_THAT(lines, ::testing::HasSubstr("(" + hex(code) + ") from the BMC to the " +
                                              step.name + " at the last of"));
      EXPECT_THAT(lines, ::testing::Not(::testing::HasSubstr("refused")));
    }
  }
}

// An exchange counts the BMC's replies to its own requests, not the process's: a BMC that gave
// its step no reply has gone for this exchange, whatever another thread heard meanwhile.
TEST_F(NotNowTest, AnExchangeCountsOnlyTheRepliesToItsOwnRequests) {
  startAsShipped();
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
TEST_F(NotNowTest, ABmcGoneCostsARequestTwoTimeoutsNotTen) {
  for (const bool asTimeout : {false, true}) {
    SCOPED_TRACE(asTimeout ? "answered timeout" : "unanswered");
    startAsShipped();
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

}  // namespace
