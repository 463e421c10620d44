/*
 * Drives a simulated machine through the same device interface its clients use and checks the
 * answers, the journal and the state file. Each simulator test builds a sim::Simulator from a
 * profile, turns knobs on it (scripts, failures, reset windows, costs), then sends requests
 * through the simtest helpers or platform::device. Scripts are used up as requests match them, so
 * the order of the calls in a test is part of what it checks. Time comes from the fixture's test
 * clock, which moves when a test advances it or when a silent BMC charges its cost. The journal's
 * numbering is tested on a bare sim::Journal.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/control.h"
#include "sim/simulator.h"
#include "sim/tests/ipmi_client.h"

using simtest::Bytes;
using simtest::ipmi;

namespace {

// GoogleTest builds a new fixture for each test, so state files and clock time do not carry over
// from one test to the next.
class SimulatorTest : public testing::Test {
 protected:
  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_;
};

// The completion code is the third byte, after NetFn and command. A missing or shorter reply gives
// 0xFF, a value no test here expects, so it fails the comparison instead of reading past the end.
uint8_t code_of(const std::optional<Bytes>& r) { return r && r->size() >= 3 ? (*r)[2] : 0xFF; }

}  // namespace

TEST_F(SimulatorTest, ResponsesCarryTheResponseNetFnAndUnknownCommandsAnswerC1) {
  sim::Simulator machine("standard");
  struct Case {
    Bytes request;
    Bytes head;
  };
  // The first byte is NetFn shifted left by two, plus the LUN. A response sets the lowest NetFn
  // bit: 0x18 (NetFn 0x06) becomes 0x1C, and 0x1B becomes 0x1F with LUN 3 kept. 0xFC already has
  // that bit set and comes back the same.
  for (const Case& c : {Case{{0x18, 0x99}, {0x1C, 0x99, 0xC1}},     // App, unknown
                        Case{{0x1B, 0x99}, {0x1F, 0x99, 0xC1}},     // LUN 3 kept
                        Case{{0xFC, 0x01}, {0xFC, 0x01, 0xC1}},     // NetFn 0x3F
                        Case{{0x28, 0x20}, {0x2C, 0x20, 0x00}},     // Storage
                        Case{{0xF8, 0x02}, {0xFC, 0x02, 0x00}}}) {  // OEM 0x3E
    auto r = ipmi(c.request);
    ASSERT_TRUE(r);
    EXPECT_EQ(Bytes(r->begin(), r->begin() + 3), c.head);
  }
  EXPECT_EQ(ipmi({0x18}), std::nullopt) << "a request without a command byte gets no answer";
  EXPECT_EQ(ipmi({0x18, 0x01}, 0x12345678), std::nullopt) << "unknown control code";
}

TEST_F(SimulatorTest, ModulesAnswerAsTheProfileSaysUnlessAKnobOverrides) {
  sim::Simulator standard("standard");
  EXPECT_TRUE(ipmi({0x18, 0x01}, 0x810C2004));
  EXPECT_TRUE(ipmi({0x18, 0x01}, 0x810C3C44));
  EXPECT_FALSE(ipmi({0x18, 0x01}, 0x810C3C48));

  // The knob works both ways: it silences a path the profile lets answer and opens one the profile
  // keeps silent. clear_knobs then brings the profile's own setting back.
  standard.set_path_answers(0x810C2004, false);
  standard.set_path_answers(0x810C3C48, true);
  EXPECT_FALSE(ipmi({0x18, 0x01}, 0x810C2004));
  EXPECT_TRUE(ipmi({0x18, 0x01}, 0x810C3C48));
  standard.clear_knobs();
  EXPECT_TRUE(ipmi({0x18, 0x01}, 0x810C2004));
}

TEST_F(SimulatorTest, ScriptedAnswersAreUsedOneByOneInOrderForMatchingRequestsOnly) {
  sim::Simulator machine("standard");
  // NetFn 0x3E appears on the wire as 0xF8. The {0x04} is a prefix of the request data, so only
  // requests whose third byte is 0x04 take answers from this script.
  machine.script_completion_codes(0x3E, 0x2E, {0x04}, {0xC0, 0xC0, 0x00, 0xD5});
  // An empty prefix matches the command whatever its data. The two scripts wait side by side, each
  // used up by its own requests.
  machine.script(sim::Target::Bmc, {0x06, 0x01, {}},
                 {sim::Answer::cut(2), sim::Answer::drop(), sim::Answer::normal()});
  const Bytes bios = {0xF8, 0x2E, 0x04, 0x00, 0x00, 0x06};
  const Bytes other_block = {0xF8, 0x2E, 0x05, 0x00, 0x00, 0x06};

  // The CC is the simulator's ordinary answer for this block. The next request still gets the
  // first C0, so a request that does not match uses up nothing.
  EXPECT_EQ(code_of(ipmi(other_block)), 0xCC) << "another block is not matched by the script";
  EXPECT_EQ(*ipmi(bios), (Bytes{0xFC, 0x2E, 0xC0}));
  EXPECT_EQ(code_of(ipmi(bios)), 0xC0);
  EXPECT_EQ(code_of(ipmi(bios)), 0x00);
  EXPECT_EQ(code_of(ipmi(bios)), 0xD5);
  EXPECT_EQ(code_of(ipmi(bios)), 0x00) << "the script is used up";

  EXPECT_EQ(*ipmi({0x18, 0x01}), (Bytes{0x1C, 0x01})) << "short reply";
  EXPECT_EQ(ipmi({0x18, 0x01}), std::nullopt) << "dropped reply";
  // The full reply is NetFn, command, completion code and 15 data bytes, 18 in all.
  EXPECT_EQ(ipmi({0x18, 0x01})->size(), 18u);

  // The journal holds exactly what was exchanged, failures included.
  const auto j = machine.journal();
  // One request for the other block, five for block 0x04 and three Get Device ID make nine. Index
  // 7 is therefore the dropped reply, recorded as not ok and with an empty response.
  ASSERT_EQ(j.size(), 9u);
  EXPECT_EQ(j[1].request, bios);
  EXPECT_EQ(j[1].response, (Bytes{0xFC, 0x2E, 0xC0}));
  EXPECT_EQ(j[1].code, 0x810C2004u);
  EXPECT_EQ(j[1].device, "IPMIDEV");
  EXPECT_FALSE(j[7].ok);
  EXPECT_TRUE(j[7].response.empty());
  machine.clear_journal();
  EXPECT_TRUE(machine.journal().empty());
}

TEST_F(SimulatorTest, FailingDevicesFailExactlyAsOftenAsScripted) {
  sim::Simulator machine("standard");
  machine.fail_open("IPMIDEV", 2);
  // This failure counts control requests, not opens, so the SMBIOS handle below still opens and
  // its first three ioctl calls fail.
  machine.fail_ioctl("SMBIOS", 3);
  EXPECT_FALSE(platform::device::open("IPMIDEV").valid());
  EXPECT_FALSE(platform::device::open("IPMIDEV").valid());
  EXPECT_TRUE(platform::device::open("IPMIDEV").valid());

  platform::device::Handle smbios = platform::device::open("SMBIOS");
  ASSERT_TRUE(smbios.valid());
  Bytes in(343, 0), out(343);
  uint32_t got = 0;
  std::vector<bool> results;
  for (int i = 0; i < 4; ++i) {
    results.push_back(smbios.ioctl(0x810B3D40, in.data(), 343, out.data(), 343, &got));
  }
  EXPECT_EQ(results, (std::vector<bool>{false, false, false, true}));

  // Without a count the failure never wears off by use, so only clear_knobs ends it.
  machine.fail_open("WDTDEV");  // until cleared
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(platform::device::open("WDTDEV").valid());
  machine.clear_knobs();
  EXPECT_TRUE(platform::device::open("WDTDEV").valid());
}

TEST_F(SimulatorTest, DriversMissingFromTheProfileCannotBeOpened) {
  sim::Simulator zvx("zvx");  // no watchdog driver, no LED-status driver
  EXPECT_FALSE(platform::device::open("WDTDEV").valid());
  EXPECT_FALSE(platform::device::open("KORCTRL").valid());
  // Opening is refused per driver: the ones this profile does have still open.
  EXPECT_TRUE(platform::device::open("SMBIOS").valid());
  EXPECT_TRUE(platform::device::open("IPMIDEV").valid());
}

TEST_F(SimulatorTest, BmcIsSilentDuringAResetWindowOnTheTestClock) {
  sim::Simulator machine("standard");
  // The window's end is exclusive: at 29999 ms the BMC is still silent, at 30000 ms it answers.
  // The silence cost is zero by default, so the unanswered requests do not move the clock and
  // upset this count.
  machine.begin_reset(30000);
  EXPECT_FALSE(ipmi({0x18, 0x01}));
  clock_.advance_ms(29999);
  EXPECT_FALSE(ipmi({0x18, 0x01}));
  clock_.advance_ms(1);
  EXPECT_TRUE(ipmi({0x18, 0x01}));
}

// A request that the BMC took and left unanswered fails only after the silence cost, as a
// driver gives it up after its timeout; one that no BMC took, any answer, and an engine that
// drops its bridged answer (Get Message finds nothing) cost nothing.
TEST_F(SimulatorTest, OnlyTheBmcsSilenceCostsItsTimeout) {
  sim::Simulator machine("standard");
  struct Case {
    const char* what;
    std::function<void()> arrange;
    Bytes request;
    uint32_t code;
    bool answered;
    bool costs;
  };
  const Bytes get_id = {0x18, 0x01};
  // The returned function runs later, inside the loop, so it holds its own copy of the answer. The
  // machine is held by reference and outlives the cases.
  const auto get_id_gets = [&](sim::Answer a) {
    return [&machine, a] { machine.script(sim::Target::Bmc, {0x06, 0x01, {}}, {a}); };
  };
  const auto reset = [&] { machine.begin_reset(60000); };
  // The answered column says whether a reply came back, the costs column whether the clock must
  // move. Several rows combine a reset with a request that no BMC takes, to show that the reset
  // alone does not charge.
  const std::vector<Case> cases = {
      {"dropped", get_id_gets(sim::Answer::drop()), get_id, simtest::kDefault, false, true},
      {"in a reset", reset, get_id, simtest::kDefault, false, true},
      {"after a Cold Reset",
       [] {
         ipmi({0x18, 0x02});
       },
       get_id, simtest::kDefault, false, true},
      {"answered", [] {}, get_id, simtest::kDefault, true, false},
      {"completion code", get_id_gets(sim::Answer::completion(0xC0)), get_id, simtest::kDefault,
       true, false},
      {"cut", get_id_gets(sim::Answer::cut(2)), get_id, simtest::kDefault, true, false},
      {"path off", [&] { machine.set_path_answers(simtest::kDefault, false); }, get_id,
       simtest::kDefault, false, false},
      {"a module that does not answer, in a reset", reset, get_id, 0x810C3C48, false, false},
      {"no command byte, in a reset", reset, {0x18}, simtest::kDefault, false, false},
      {"unknown control code", reset, get_id, 0x12345678, false, false},
      {"failed control request", [&] { machine.fail_ioctl("IPMIDEV", 1); }, get_id,
       simtest::kDefault, false, false},
  };
  // The zero round shows that the outcomes do not depend on the cost; the second round shows which
  // of them charge it.
  for (const int64_t cost : {int64_t{0}, int64_t{4000}}) {
    for (const Case& c : cases) {
      // Clearing comes first because it also puts the silence cost back to zero. It ends the
      // previous row's reset, script, path or failure too, so the rows do not affect each other.
      machine.clear_knobs();
      machine.set_silence_cost(cost);
      c.arrange();
      // Read after arrange, because the Cold Reset row sends a request of its own there and its
      // time must not count.
      const int64_t before = clock_.elapsed_ms();
      EXPECT_EQ(ipmi(c.request, c.code).has_value(), c.answered) << c.what;
      EXPECT_EQ(clock_.elapsed_ms() - before, c.costs ? cost : 0) << c.what << ", cost " << cost;
    }
  }

  // The engine's dropped answer: the Send Message is answered, Get Message finds nothing.
  machine.script(sim::Target::Me, {0x06, 0x01, {}}, {sim::Answer::drop()});
  // The 4000 ms cost of the last round is still set, so an unmoved clock shows that the engine's
  // silence is not charged as the BMC's.
  const int64_t before = clock_.elapsed_ms();
  EXPECT_EQ(simtest::bridge(get_id, 0x2C, 6), std::nullopt);
  EXPECT_EQ(clock_.elapsed_ms(), before);

  // Back to no cost with the other knobs.
  machine.clear_knobs();
  machine.script(sim::Target::Bmc, {0x06, 0x01, {}}, {sim::Answer::drop()});
  EXPECT_FALSE(ipmi(get_id));
  // The earlier reading can be reused, since nothing has moved the clock since. The dropped answer
  // would have added 4000 ms had clear_knobs kept the cost.
  EXPECT_EQ(clock_.elapsed_ms(), before);
}

TEST_F(SimulatorTest, BridgedGetDeviceIdReachesTheManagementEngine) {
  sim::Simulator machine("standard");
  // Both checksums bring their part to zero modulo 256. For the first, 0x2C + 0xB8 + 0x1C = 0x100.
  // The second covers 0x20 up to the last byte, 0xEB before the checksum 0x15. 0xAA is sequence
  // 0x2A shifted left by two, plus LUN 2.
  EXPECT_EQ(simtest::send_message_frame({0xB8, 0xC8, 0x57, 0x01, 0x00, 0x01, 0x00, 0x00}, 0x2C, 6),
            (Bytes{0x18, 0x34, 0x06, 0x2C, 0xB8, 0x1C, 0x20, 0xAA, 0xC8, 0x57, 0x01, 0x00, 0x01,
                   0x00, 0x00, 0x15}))
      << "the test's frame builder";

  auto reply = simtest::bridge({0x18, 0x01}, 0x2C, 6);
  ASSERT_TRUE(reply);
  const Bytes& r = *reply;
  // Stops the test before the fixed indexes below could run past a short reply.
  ASSERT_GE(r.size(), 20u);
  EXPECT_EQ(r[3], 6) << "channel";
  EXPECT_EQ(r[4], 0x1E) << "App response NetFn with the requester's LUN 2";
  // The requester's address 0x20 belongs to this checksum but is not in the Get Message reply, so
  // it is added by hand.
  EXPECT_EQ(static_cast<uint8_t>(0x20 + r[4] + r[5]), 0) << "first checksum";
  EXPECT_EQ(r[6], 0x2C);
  EXPECT_EQ(r[7], 0xA8) << "sequence 0x2A, LUN 0";
  EXPECT_EQ(r[8], 0x01);
  EXPECT_EQ(r[9], 0x00) << "bridged completion code";
  // The engine's data lies between the bridged completion code at index 9 and the checksum in the
  // last byte.
  EXPECT_EQ(Bytes(r.begin() + 10, r.end() - 1), machine.profile().me().device_id);
  uint8_t sum = 0;
  // The sum starts at the responder's address and includes the checksum byte itself, so a correct
  // frame adds up to zero.
  for (size_t i = 6; i < r.size(); ++i) sum = static_cast<uint8_t>(sum + r[i]);
  EXPECT_EQ(sum, 0) << "second checksum";

  // Nothing is left behind; an unknown engine command answers C1 inside the bridge.
  EXPECT_EQ(ipmi({0x18, 0x31})->at(3) & 1, 0);
  // 0x80 from Get Message means the queue is empty: the bridge call above has already taken its
  // answer.
  EXPECT_EQ(code_of(ipmi({0x18, 0x33})), 0x80);
  EXPECT_EQ(simtest::bridge({0xB8, 0xF0, 0x57, 0x01, 0x00}, 0x2C, 6)->at(9), 0xC1);
}

TEST_F(SimulatorTest, BridgeFailuresAreVisibleWhereTheEngineLooksForThem) {
  sim::Simulator machine("standard");
  // Nobody at another address or on another channel: the BMC refuses the Send Message.
  EXPECT_EQ(code_of(ipmi(simtest::send_message_frame({0x18, 0x01}, 0x2A, 6))), 0x83);
  EXPECT_EQ(code_of(ipmi(simtest::send_message_frame({0x18, 0x01}, 0x2C, 7))), 0x83);
  // Flipping the lowest bit of the last byte spoils the second checksum and leaves the rest of the
  // frame valid.
  Bytes bad = simtest::send_message_frame({0x18, 0x01}, 0x2C, 6);
  bad.back() ^= 1;
  EXPECT_EQ(code_of(ipmi(bad)), 0xCC) << "bad checksum";

  // Scripted engine answers: a bridged completion code, and an engine that stays silent.
  machine.script_completion_codes(0x06, 0x01, {}, {0x80}, sim::Target::Me);
  // This joins the queue behind the 0x80 for the same command. The three bridge calls below
  // therefore see 0x80, then silence, then the normal answer.
  machine.script(sim::Target::Me, {0x06, 0x01, {}}, {sim::Answer::drop()});
  EXPECT_EQ(simtest::bridge({0x18, 0x01}, 0x2C, 6)->at(9), 0x80);
  EXPECT_EQ(simtest::bridge({0x18, 0x01}, 0x2C, 6), std::nullopt);
  EXPECT_EQ(simtest::bridge({0x18, 0x01}, 0x2C, 6)->at(9), 0x00);

  // An answer waits in the queue until the flags are cleared.
  ASSERT_EQ(code_of(ipmi(simtest::send_message_frame({0x18, 0x01}, 0x2C, 6))), 0x00);
  // Bit 0 of the flags says that a message is waiting. Clear Message Flags with 0x01 discards it
  // unread, so the Get Message after it finds the queue empty.
  EXPECT_EQ(ipmi({0x18, 0x31})->at(3) & 1, 1);
  EXPECT_EQ(code_of(ipmi({0x18, 0x30, 0x01})), 0x00);
  EXPECT_EQ(code_of(ipmi({0x18, 0x33})), 0x80);
}

TEST_F(SimulatorTest, SdrReadsNeedTheCurrentReservationExceptAWholeReadFromTheStart) {
  sim::Simulator machine("standard");
  auto first = ipmi({0x28, 0x22});
  auto second = ipmi({0x28, 0x22});
  // The two reservation IDs must differ, or the stale one could not be told from the current one
  // below.
  ASSERT_NE(Bytes(first->begin() + 3, first->end()), Bytes(second->begin() + 3, second->end()));
  // A partial read, four bytes from offset 5, under the first ID. The second reserve has replaced
  // that ID, so the answer is C5.
  EXPECT_EQ(code_of(ipmi({0x28, 0x23, (*first)[3], (*first)[4], 0x01, 0x00, 0x05, 0x04})), 0xC5);
  EXPECT_EQ(code_of(ipmi({0x28, 0x23, (*second)[3], (*second)[4], 0x01, 0x00, 0x05, 0x04})), 0x00);
  // Offset 0 with count 0xFF asks for the whole record, and reservation 0 is accepted for that.
  // The next line does the same for record 0x0040, which does not exist, and gets CB.
  EXPECT_EQ(code_of(ipmi({0x28, 0x23, 0x00, 0x00, 0x01, 0x00, 0x00, 0xFF})), 0x00);
  EXPECT_EQ(code_of(ipmi({0x28, 0x23, 0x00, 0x00, 0x40, 0x00, 0x00, 0xFF})), 0xCB);
  // The reservation-cancelled path of the engine's search is reachable by a script.
  machine.script_completion_codes(0x0A, 0x23, {}, {0xC5});
  // A single scripted C5 makes the search give up. It is then used up, so the next search
  // succeeds.
  EXPECT_EQ(simtest::find_me(), std::nullopt);
  EXPECT_TRUE(simtest::find_me());
}

// The journal numbers its entries through capacity drops and clears, so a reader that goes on
// from a number never takes an entry twice.
TEST(JournalTest, EntriesKeepTheirNumbersThroughDropsAndClears) {
  sim::Journal journal;
  // Two entries more than fit, so numbers 0 and 1 are dropped and the oldest one left is number 2.
  // Each code equals its entry's number, which lets the checks below tell entries apart.
  for (size_t i = 0; i < sim::Journal::kCapacity + 2; ++i) {
    journal.add({"SMBIOS", static_cast<uint32_t>(i), {}, true, {}});
  }
  uint64_t first = 0;
  auto entries = journal.entries_from(0, first);
  EXPECT_EQ(first, 2u);
  ASSERT_EQ(entries.size(), sim::Journal::kCapacity);
  EXPECT_EQ(entries.front().code, 2u);
  // Starting at the newest number returns that entry alone; starting beyond it returns nothing.
  entries = journal.entries_from(sim::Journal::kCapacity + 1, first);
  EXPECT_EQ(first, sim::Journal::kCapacity + 1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front().code, sim::Journal::kCapacity + 1);
  EXPECT_TRUE(journal.entries_from(sim::Journal::kCapacity + 5, first).empty());

  // Clearing empties the journal but does not restart the numbers: the next entry gets kCapacity +
  // 2, the number after the last one given.
  journal.clear();
  journal.add({"SMBIOS", 7, {}, true, {}});
  entries = journal.entries_from(0, first);
  EXPECT_EQ(first, sim::Journal::kCapacity + 2);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front().code, 7u);
}

TEST_F(SimulatorTest, AnotherHostsReservationCancelsOursAsOftenAsAsked) {
  sim::Simulator machine("standard");
  // Reads the whole of record 0xFFFF under the given reservation. A cancelled nonzero ID gets C5
  // even for a whole read from the start, unlike reservation 0.
  auto readWith = [](const std::optional<Bytes>& reserve) {
    return code_of(ipmi({0x28, 0x23, (*reserve)[3], (*reserve)[4], 0xFF, 0xFF, 0x00, 0xFF}));
  };
  // The first number is how many reservations to cancel, the second how many to let pass before
  // that. Hence one good read, two C5 and a good one again.
  EXPECT_EQ(sim::run_control(machine, {"sdr-cancel", "2", "1"}), "");
  EXPECT_EQ(readWith(ipmi({0x28, 0x22})), 0x00);
  EXPECT_EQ(readWith(ipmi({0x28, 0x22})), 0xC5);
  EXPECT_EQ(readWith(ipmi({0x28, 0x22})), 0xC5);
  EXPECT_EQ(readWith(ipmi({0x28, 0x22})), 0x00);
  // A cancellation still pending is dropped by clear_knobs, so the read below succeeds.
  machine.cancel_sdr_reservations(1);
  machine.clear_knobs();
  EXPECT_EQ(readWith(ipmi({0x28, 0x22})), 0x00);
}

TEST_F(SimulatorTest, SecretsAreMaskedInTheJournal) {
  sim::Simulator machine("standard");
  // Four bytes of header, then a 16-byte password field: seven characters and nine zeros. The
  // zeros are masked as well, so the journal does not show the password's length.
  const Bytes password = {0x18, 0x47, 0x02, 0x02, 'h', 'u', 'n', 't', 'e', 'r',
                          '2',  0,    0,    0,    0,   0,   0,   0,   0,   0};
  // Eight header bytes come before the text and stay readable; the 16 characters appended below
  // are all masked.
  Bytes block_write = {0xF8, 0x34, 0x01, 0x07, 0x00, 0x00, 0x00, 0x00};
  for (char c : std::string("{\"PASSWORD\":\"x\"}")) block_write.push_back(static_cast<uint8_t>(c));
  const Bytes block_start = {0xF8, 0x34, 0x00, 0x01};
  ipmi(password);
  ipmi(block_write);
  ipmi(block_start);
  const auto j = machine.journal();
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(Bytes(j[0].request.begin(), j[0].request.begin() + 4),
            Bytes(password.begin(), password.begin() + 4));
  EXPECT_EQ(Bytes(j[0].request.begin() + 4, j[0].request.end()), Bytes(16, '*'));
  EXPECT_EQ(Bytes(j[1].request.begin(), j[1].request.begin() + 8),
            Bytes(block_write.begin(), block_write.begin() + 8));
  EXPECT_EQ(Bytes(j[1].request.begin() + 8, j[1].request.end()), Bytes(16, '*'));
  EXPECT_EQ(j[2].request, block_start) << "phases without text stay readable";

  // Here the secret is in the reply. The first four bytes stay and the other 16 are masked, in
  // place in the entry.
  sim::JournalEntry read{
      "IPMIDEV", 0x810C2004, {0xF8, 0x35, 0x02, 0x05, 0, 0, 0, 0, 16}, true, Bytes(20, 'p')};
  sim::mask_secrets(read);
  EXPECT_EQ(read.response, (Bytes{'p', 'p', 'p', 'p', '*', '*', '*', '*', '*', '*',
                                  '*', '*', '*', '*', '*', '*', '*', '*', '*', '*'}));
}

TEST_F(SimulatorTest, DriverStandInsAnswerTheirControlCodes) {
  sim::Simulator machine("standard");
  auto led = simtest::ioctl("KORCTRL", 0x801060D8, Bytes(8, 0), 8);
  ASSERT_TRUE(led);
  EXPECT_EQ(led->size(), 8u);
  EXPECT_FALSE(simtest::ioctl("KORCTRL", 0x801060DC, Bytes(8, 0), 8));
  EXPECT_FALSE(simtest::ioctl("SMBIOS", 0x810B3D44, Bytes(343, 0), 343));

  // A BIOS version that does not fit the caller's buffer is cut, never written past it.
  auto small = simtest::ioctl("SMBIOS", 0x810B3D40, Bytes(343, 0), 86);
  ASSERT_TRUE(small);
  // The version text starts at offset 84, so a buffer of 86 bytes has room for its first two
  // characters.
  EXPECT_EQ(Bytes(small->begin() + 84, small->end()), (Bytes{'4', '.'}));

  // The last two bytes are the countdown, low byte first, in steps of 100 ms: 0x0BB8 is 3000, or
  // 300 seconds. Programming alone does not start the timer; the 0x810C2420 request below does.
  EXPECT_EQ(simtest::ioctl("WDTDEV", 0x810C2424, {0x04, 0x21, 0x0A, 0x3E, 0xB8, 0x0B}, 1),
            Bytes{0x00});
  EXPECT_FALSE(simtest::ioctl("WDTDEV", 0x810C2424, {0x04, 0x21, 0x0A}, 1)) << "not 6 bytes";
  EXPECT_FALSE(machine.watchdog().running);
  EXPECT_EQ(simtest::ioctl("WDTDEV", 0x810C2420, {}, 1), Bytes{0x00});
  auto w = machine.watchdog();
  EXPECT_EQ(w.programmed, (Bytes{0x04, 0x21, 0x0A, 0x3E, 0xB8, 0x0B}));
  EXPECT_TRUE(w.running);
  EXPECT_EQ(w.starts, 1);

  // Disabling: countdown 0, and the engine sends no reset.
  simtest::ioctl("WDTDEV", 0x810C2424, {0x04, 0x00, 0x00, 0x3E, 0x00, 0x00}, 1);
  EXPECT_FALSE(machine.watchdog().running);
}

TEST_F(SimulatorTest, ChangedStateSurvivesARestartInAPrivateFile) {
  {
    // The inner scope destroys this simulator before the file is checked and the next one starts,
    // so the second can know the state only from the file.
    sim::Simulator machine("standard");
    simtest::ioctl("WDTDEV", 0x810C2424, {0x04, 0x01, 0x00, 0x3E, 0x58, 0x02}, 1);
    EXPECT_EQ(ipmi({0x18, 0x32, 0x06, 0x01})->at(4), 1);
  }
  struct stat st {};
  ASSERT_EQ(::stat(root_.file("bmcsim/standard.state.json").c_str(), &st), 0);
  // The mask strips the file type from st_mode and leaves the permissions: read and write for the
  // owner, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    sim::Simulator machine("standard");
    EXPECT_EQ(machine.watchdog().programmed, (Bytes{0x04, 0x01, 0x00, 0x3E, 0x58, 0x02}));
    // Sub-command 0x02 reads a channel's state without changing it. Channel 6 is still enabled
    // from before the restart, while channel 7, never enabled, reads 0.
    EXPECT_EQ(*ipmi({0x18, 0x32, 0x06, 0x02}), (Bytes{0x1C, 0x32, 0x00, 0x06, 0x01}));
    EXPECT_EQ(*ipmi({0x18, 0x32, 0x07, 0x02}), (Bytes{0x1C, 0x32, 0x00, 0x07, 0x00}));
  }
  {
    sim::Simulator other("blade");
    EXPECT_TRUE(other.watchdog().programmed.empty()) << "each profile keeps its own state";
  }
}

TEST_F(SimulatorTest, ControlWordsSetTheSameKnobs) {
  sim::Simulator machine("standard");
  auto run = [&](std::vector<std::string> w) { return sim::run_control(machine, w); };
  // Without a target word the script is for the BMC. Answers are hexadecimal with or without 0x,
  // "ok" is the normal answer and "short:2" cuts the reply to two bytes.
  run({"script", "0x06", "0x01", "--", "c0", "ok", "short:2", "drop"});
  run({"script", "me", "0x06", "0x01", "--", "0x80"});
  run({"script", "bmc", "3e", "29", "--", "d2"});  // hexadecimal, as the answers
  run({"fail-open", "SMBIOS", "1"});
  run({"path", "0x810C3C44", "off"});
  EXPECT_EQ(code_of(ipmi({0x18, 0x01})), 0xC0);
  EXPECT_EQ(code_of(ipmi({0x18, 0x01})), 0x00);
  EXPECT_EQ(ipmi({0x18, 0x01})->size(), 2u);
  EXPECT_FALSE(ipmi({0x18, 0x01}));
  EXPECT_EQ(simtest::bridge({0x18, 0x01}, 0x2C, 6)->at(9), 0x80);
  EXPECT_FALSE(platform::device::open("SMBIOS").valid());
  EXPECT_TRUE(platform::device::open("SMBIOS").valid());
  EXPECT_FALSE(ipmi({0x18, 0x01}, 0x810C3C44));
  EXPECT_EQ(code_of(ipmi({0xF8, 0x29})), 0xD2);

  run({"reset", "1000"});
  EXPECT_FALSE(ipmi({0x18, 0x01}));
  clock_.advance_ms(1000);
  run({"silence-cost", "2500"});
  // The silent request below moves the clock by 2500 ms, past the end of this 1000 ms window. The
  // script after it therefore meets a BMC that answers again.
  run({"reset", "1000"});
  const int64_t silent_from = clock_.elapsed_ms();
  EXPECT_FALSE(ipmi({0x18, 0x01}));
  EXPECT_EQ(clock_.elapsed_ms() - silent_from, 2500);
  // A timed answer serves any number of matching requests until its time is over: CE at 0 and 999
  // ms, then C1 at 1000 ms.
  run({"script", "06", "01", "--", "for:1000:ce", "c1"});
  EXPECT_EQ(code_of(ipmi({0x18, 0x01})), 0xCE);
  clock_.advance_ms(999);
  EXPECT_EQ(code_of(ipmi({0x18, 0x01})), 0xCE);
  clock_.advance_ms(1);
  EXPECT_EQ(code_of(ipmi({0x18, 0x01})), 0xC1);  // the script goes on
  EXPECT_EQ(code_of(ipmi({0x18, 0x01})), 0x00);
  run({"not-now", "1500", "d2"});
  EXPECT_EQ(ipmi({0x18, 0x01})->size(), 3u);
  // The frame stops after the channel byte, yet the answer is D2: the not-now code is given before
  // the message is looked at.
  EXPECT_EQ(code_of(ipmi({0x18, 0x34, 0x06})), 0xD2);  // a Send Message too
  clock_.advance_ms(1500);
  EXPECT_EQ(code_of(ipmi({0x18, 0x01})), 0x00);
  run({"not-now", "1500", "0xce"});
  EXPECT_EQ(code_of(ipmi({0x18, 0x01})), 0xCE);
  // The clock has not moved since the last not-now, so it is the zero duration that ends it early.
  run({"not-now", "0", "ce"});
  EXPECT_EQ(code_of(ipmi({0x18, 0x01})), 0x00);
  run({"journal-clear"});
  ipmi({0x18, 0x01});
  // The 44 characters reach up to the second data byte. The journal was cleared just before, so
  // this request is its first entry.
  EXPECT_EQ(run({"journal"}).substr(0, 44), "IPMIDEV 810C2004 ok > 18 01 < 1C 01 00 88 01");
  EXPECT_EQ(run({"watchdog"}), "programmed never\nrunning no\nstarts 0\n");

  // Each row breaks one rule: NetFn 0x40 does not fit in six bits, 3600001 is one millisecond over
  // an hour, and not-now does not take the success code 00. An empty command is refused too.
  for (std::vector<std::string> bad : {std::vector<std::string>{"bogus"},
                                       {"script", "0x06"},
                                       {"script", "0x06", "0x01", "c0"},
                                       {"script", "0x06", "0x01", "--"},
                                       {"script", "0x06", "0x01", "--", "zz"},
                                       {"script", "0x40", "0x01", "--", "c0"},
                                       {"fail-open"},
                                       {"path", "0x810C2004", "maybe"},
                                       {"reset", "-5"},
                                       {"silence-cost"},
                                       {"silence-cost", "-1"},
                                       {"silence-cost", "3600001"},
                                       {"silence-cost", "4s"},
                                       {"silence-cost", "1", "2"},
                                       {"script", "06", "01", "--", "for:1000"},
                                       {"script", "06", "01", "--", "for:x:d2"},
                                       {"not-now", "1000"},
                                       {"not-now", "-1", "d2"},
                                       {"not-now", "1000", "00"},
                                       {"not-now", "1000", "d2x"},
                                       {}}) {
    EXPECT_THROW(run(bad), std::invalid_argument) << sim::join_words(bad);
  }
  // Splitting must undo joining even for an empty word and for one with a space in it.
  EXPECT_EQ(sim::split_words(sim::join_words({"a", "", "b c"})),
            (std::vector<std::string>{"a", "", "b c"}));
}
