// The configuration parameters, users and BIOS area of the simulated BMC: what survives a
// restart, what the BMC refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/control.h"
#include "sim/parameter_group.h"
#include "sim/simulator.h"
#include "sim/tests/ipmi_client.h"

using simtest::answer;
using simtest::Bytes;
using simtest::ipmi;

namespace {

class ParametersTest : public testing::Test {
 protected:
  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_;
};

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST_F(ParametersTest, WrittenSettingsSurviveARestartButSetInProgressDoesNot) {
  {
    sim::Simulator machine("standard");
    EXPECT_EQ(answer({0x30, 0x01, 0x01, 0x03, 10, 0, 0, 5}), Bytes{0x00});
    EXPECT_EQ(answer({0x30, 0x01, 0x01, 0x00, 0x01}), Bytes{0x00});
    EXPECT_EQ(answer({0x10, 0x12, 0x01, 0x00}), Bytes{0x00});
    EXPECT_EQ(answer({0x00, 0x08, 0x05, 0x80, 0x08, 0, 0, 0}), Bytes{0x00});
    EXPECT_EQ(answer({0xF8, 0x21, 0x01, 0x09, 0x07}), Bytes{0x00});
    EXPECT_EQ(answer({0x30, 0x02, 0x01, 0x00, 0x00, 0x00}), (Bytes{0x00, 0x11, 0x01}));
  }
  sim::Simulator machine("standard");
  EXPECT_EQ(answer({0x30, 0x02, 0x01, 0x00, 0x00, 0x00}), (Bytes{0x00, 0x11, 0x00}));
  EXPECT_EQ(answer({0x30, 0x02, 0x01, 0x03, 0x00, 0x00}), (Bytes{0x00, 0x11, 10, 0, 0, 5}));
  EXPECT_EQ(answer({0x30, 0x02, 0x02, 0x03, 0x00, 0x00}), (Bytes{0x00, 0x11, 192, 168, 0, 102}));
  EXPECT_EQ(answer({0x10, 0x13, 0x01, 0x00, 0x00}), (Bytes{0x00, 0x11, 0x00}));
  EXPECT_EQ(answer({0x00, 0x09, 0x05, 0x00, 0x00}), (Bytes{0x00, 0x01, 0x05, 0x80, 0x08, 0, 0, 0}));
  EXPECT_EQ(answer({0xF8, 0x22, 0x01, 0x09, 0x01}), (Bytes{0x00, 0x01, 0x07}));
  EXPECT_EQ(answer({0xF8, 0x22, 0x00, 0x09, 0x01}), (Bytes{0x00, 0x01, 0x05}));  // bank 0 stays
}

TEST_F(ParametersTest, RequestsOutsideTheBmcsTablesAreRefused) {
  sim::Simulator machine("standard");
  struct Case {
    Bytes request;
    uint8_t code;
  } cases[] = {
      {{0x10, 0x13, 0x07, 0x00, 0x00}, 0x80},        // PEF parameter not kept
      {{0x10, 0x13, 0x06, 0x00, 0x00}, 0xC9},        // filter 0
      {{0x10, 0x12, 0x06, 0x01, 0x80}, 0xC7},        // short filter entry
      {{0x30, 0x02, 0x05, 0x03, 0x00, 0x00}, 0xCC},  // no such channel
      {{0x30, 0x02, 0x01, 0x13, 0x04, 0x00}, 0xC9},  // destination beyond the count
      {{0xF8, 0x21, 0x00, 0x04, 0x13}, 0xCC},        // only bank 1 takes writes
      {{0xF8, 0x22, 0x03, 0x00, 0x01}, 0xC9},        // no bank 3
      {{0xF8, 0x22, 0x00, 0x0F, 0x02}, 0xC9},        // past the bank
      {{0x18, 0x45, 0x10, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0xCC},  // user 16
      {{0xF8, 0x52, 0x40}, 0xCC},                                                    // no receiver
  };
  for (const Case& c : cases) {
    const Bytes reply = answer(c.request);
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply[0], c.code) << int(c.request[1]) << " " << int(c.request[2]);
  }
}

TEST_F(ParametersTest, AlertStatusFollowsTheSequenceOfTheLastStart) {
  sim::Simulator machine("standard");
  EXPECT_EQ(answer({0x10, 0x16, 0x02, 0x41, 0x82}), (Bytes{0x00, 0x00}));  // nothing started
  EXPECT_EQ(answer({0x10, 0x16, 0x02, 0x01, 0x82}), Bytes{0x00});
  for (uint8_t expected : {0xFF, 0xFF, 0x01, 0x01}) {
    EXPECT_EQ(answer({0x10, 0x16, 0x02, 0x41, 0x82}), (Bytes{0x00, expected}));
  }
  EXPECT_EQ(answer({0x10, 0x16, 0x02, 0x01, 0x82}), Bytes{0x00});  // a new start runs again
  EXPECT_EQ(answer({0x10, 0x16, 0x02, 0x41, 0x82}), (Bytes{0x00, 0xFF}));
  EXPECT_EQ(answer({0x10, 0x16, 0x02, 0x42, 0x82}), (Bytes{0x00, 0x00}));  // another destination
}

// Parameter rollback: what is written inside a set-in-progress bracket counts only after a
// commit write; set complete without one drops it. A BMC that refuses commit write cannot roll
// back. Alike for PEF, LAN and boot options.
TEST_F(ParametersTest, RollbackKeepsOnlyCommittedWritesOfABracket) {
  const std::string dir = root_.file("profiles");
  std::filesystem::create_directories(dir);
  const char* head = R"({"device_id": {"device_id": 136, "product_id": 1}, "set_in_progress": )";
  std::ofstream(dir + "/keeps.json") << head << R"({"rollback": false}})";
  std::ofstream(dir + "/rollback.json") << head << R"({"rollback": true}})";
  std::ofstream(dir + "/nocommit.json")
      << head << R"({"rollback": true, "commit_write": false, "commit_write_code": "0x82"}})";
  struct Group {
    Bytes set;  // Set ... Configuration Parameters up to the parameter number
    Bytes get;  // Get ... of the parameter, selectors included
    uint8_t parameter;
    Bytes before, after;  // the reply data of the Get before and after
  };
  const Group groups[] = {
      {{0x10, 0x12}, {0x10, 0x13, 0x01, 0x00, 0x00}, 0x01, {0x11, 0x01}, {0x11, 0x00}},
      {{0x30, 0x01, 0x01}, {0x30, 0x02, 0x01, 0x04, 0x00, 0x00}, 0x04, {0x11, 0x01}, {0x11, 0x02}},
      {{0x00, 0x08}, {0x00, 0x09, 0x03, 0x00, 0x00}, 0x03, {0x01, 0x03, 0x00}, {0x01, 0x03, 0x08}},
  };
  auto set = [](const Group& g, uint8_t parameter, uint8_t value) {
    Bytes r = g.set;
    r.push_back(parameter);
    r.push_back(value);
    return answer(r);
  };
  sim::Simulator::Options options;
  options.profiles_dir = dir;
  struct Case {
    const char* profile;
    bool commit;
    Bytes commit_answer;
    bool kept;
  } cases[] = {
      {"keeps", false, {}, true},
      {"rollback", false, {}, false},
      {"rollback", true, {0x00}, true},
      {"nocommit", true, {0x82}, true},
  };
  for (const Case& c : cases) {
    sim::Simulator machine(c.profile, options);
    for (const Group& g : groups) {
      SCOPED_TRACE(std::string(c.profile) + " " + testing::PrintToString(g.set));
      const uint8_t value = g.after.back();
      ASSERT_EQ(set(g, 0, 1), Bytes{0x00});
      ASSERT_EQ(set(g, g.parameter, value), Bytes{0x00});
      EXPECT_EQ(answer(g.get), cat(Bytes{0x00}, g.after)) << "the writer sees its value";
      if (c.commit) {
        EXPECT_EQ(set(g, 0, 2), c.commit_answer);
      }
      ASSERT_EQ(set(g, 0, 0), Bytes{0x00});
      EXPECT_EQ(answer(g.get), cat(Bytes{0x00}, c.kept ? g.after : g.before));
    }
  }
  // Outside a bracket a write counts at once.
  sim::Simulator machine("rollback", options);
  EXPECT_EQ(answer({0x10, 0x12, 0x01, 0x02}), Bytes{0x00});
  EXPECT_EQ(answer({0x10, 0x13, 0x01, 0x00, 0x00}), (Bytes{0x00, 0x11, 0x02}));
  EXPECT_EQ(answer({0x10, 0x12, 0x00, 0x03}), Bytes{0xCC}) << "reserved";
}

// Another session waiting for a group's set in progress takes it when the host's set is released
// (5 s without a write from the host, or set complete) and holds it until it is abandoned in
// turn. Meanwhile the host's set in progress and commit write answer 0x81 (set in progress held
// elsewhere) and its set complete leaves the other session's set alone.
TEST_F(ParametersTest, AnotherSessionTakesAReleasedSetAndRefusesTheHostsClaimsWith81) {
  sim::Simulator machine("standard");
  struct Group {
    const char* name;
    Bytes set;       // Set ... Configuration Parameters up to the parameter number
    Bytes progress;  // Get of parameter 0
    Bytes head;      // what its reply carries before the value
    bool byControlWord;
  } groups[] = {
      {"pef", {0x10, 0x12}, {0x10, 0x13, 0x00, 0x00, 0x00}, {0x00, 0x11}, false},
      {"lan.1", {0x30, 0x01, 0x01}, {0x30, 0x02, 0x01, 0x00, 0x00, 0x00}, {0x00, 0x11}, true},
      {"boot", {0x00, 0x08}, {0x00, 0x09, 0x00, 0x00, 0x00}, {0x00, 0x01, 0x00}, false},
  };
  for (const Group& g : groups) {
    SCOPED_TRACE(g.name);
    auto write = [&](uint8_t value) { return answer(cat(g.set, {0x00, value})); };
    const Bytes held = cat(g.head, {0x01});
    const Bytes free = cat(g.head, {0x00});
    if (g.byControlWord) {
      sim::run_control(machine, {"claim-set", g.name, "2"});
    } else {
      machine.claim_set_in_progress(g.name, 2);
    }
    ASSERT_EQ(write(0x01), Bytes{0x00});
    clock_.advance_ms(sim::kSetInProgressAbandonMs);
    EXPECT_EQ(answer(g.progress), held) << "taken over as the host's set was released";
    EXPECT_EQ(write(0x02), Bytes{0x81});
    EXPECT_EQ(write(0x01), Bytes{0x81});
    EXPECT_EQ(write(0x00), Bytes{0x00});
    EXPECT_EQ(answer(g.progress), held) << "the host's set complete leaves it alone";
    clock_.advance_ms(sim::kSetInProgressAbandonMs);
    EXPECT_EQ(answer(g.progress), free);

    ASSERT_EQ(write(0x01), Bytes{0x00});
    ASSERT_EQ(write(0x02), Bytes{0x00});
    ASSERT_EQ(write(0x00), Bytes{0x00});
    EXPECT_EQ(answer(g.progress), held) << "taken over at the host's set complete";
    clock_.advance_ms(sim::kSetInProgressAbandonMs);
    EXPECT_EQ(answer(g.progress), free);
    ASSERT_EQ(write(0x01), Bytes{0x00});
    ASSERT_EQ(write(0x00), Bytes{0x00});
    EXPECT_EQ(answer(g.progress), free) << "nobody waits any more";
  }
}
