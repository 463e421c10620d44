// The BIOS records and the BIOS change guard through the engine and the simulated BMC.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <type_traits>
#include <string>
#include <vector>

#include "engine/bios_parameters.h"
#include "platform/registry.h"
#include "settings/bios_exchange.h"
#include "settings/tests/exchange_machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Both commands address a byte by bank and offset, and these two bytes lead the request data. The
// failure scripts below rely on that: {1, 4} means offset 4 of bank 1.
constexpr uint8_t kBiosNetFn = 0x3E;
constexpr uint8_t kBiosRead = 0x22;
constexpr uint8_t kBiosWrite = 0x21;

// Runs the BIOS getters, setters and the change guard against three simulated banks. Getters fill
// one record per bank, while setters take a single record and write it to bank 1. The guard lives
// in the progress byte at offset 2 of bank 1 and is backed by a registry record naming the process
// that took it and when.
class BiosExchange : public settings_testing::ExchangeTest {
 public:
  // A bank of the profile: the simulator's default bank with the progress byte and the
  // POST-end and power control bytes given.
  static std::string bank(uint8_t progress, uint8_t postEnd = 0x05, uint8_t power = 0x09) {
    // The result includes the quotes, so it can be placed directly as a value in the profile's
    // JSON. Counting from 0, the progress byte is at offset 2, the POST-end byte at 9 and the
    // power control byte at 10.
    char text[64];
    std::snprintf(text, sizeof text, "\"5A 00 %02X 00 13 07 34 51 04 %02X %02X\"", progress,
                  postEnd, power);
    return text;
  }

  // The byte the BMC holds in bank 1 at offset.
  uint8_t bank1(uint8_t offset) {
    uint8_t value = 0;
    // The read goes through the engine, so a scripted read failure for the same offset would hit
    // this helper too.
    EXPECT_EQ(engine::readBiosByte(1, offset, &value), 0);
    return value;
  }

  void failReads(Bytes lead) {
    // Ten failures are queued so that retries do not get past them. They stay until used up or
    // until clear_knobs, which is why tests clear them between cases.
    sim().script_completion_codes(kBiosNetFn, kBiosRead, std::move(lead), Bytes(10, 0xCC));
  }
  void failWrites(Bytes lead) {
    sim().script_completion_codes(kBiosNetFn, kBiosWrite, std::move(lead), Bytes(10, 0xCC));
  }
  // In these requests the offset is at index 3, after the bank; the tests use it to see which byte
  // was written.
  std::vector<Bytes> writes() { return machine().requestsOf(kBiosNetFn, kBiosWrite); }

  // Leaves the same kind of registry record that a catch leaves, without touching the progress
  // byte. The time is cut to 32 bits to fit the registry value.
  static void recordGuard(uint32_t pid, int64_t takenAt) {
    platform::registry::Key key;
    ASSERT_EQ(platform::registry::Key::create(settings::kBiosGuardKey, key),
              platform::registry::Status::Ok);
    key.set_dword(settings::kBiosGuardProcess, pid);
    key.set_dword(settings::kBiosGuardTime, static_cast<uint32_t>(takenAt));
  }
};

// Each field over each of its values, written into block 1 and read back, with the other
// fields and the other blocks unchanged.
TEST_F(BiosExchange, EveryFieldOverItsValuesComesBackFromBlockOne) {
  become("standard");
  BiosBasicRec basic[3] = {};
  BiosSrlPortRec serial[3] = {};
  BiosConsRedirRec redirection[3] = {};
  ASSERT_EQ(get_biosBasic(basic), 0);
  ASSERT_EQ(get_biosSrlPort(serial), 0);
  ASSERT_EQ(get_biosConsRedir(redirection), 0);

  // Takes the record type from its first argument, so one loop serves all three records. The field
  // pointer must point into recs[1], because its distance from the start of that record is what
  // locates the field in the copy.
  auto check = [&](auto* recs, auto get, auto set, uint32_t* field, uint32_t count) {
    using Rec = std::remove_pointer_t<decltype(recs)>;
    for (uint32_t value = 0; value < count; ++value) {
      SCOPED_TRACE(::testing::Message()
                   << "field " << (field - reinterpret_cast<uint32_t*>(&recs[1])) << " = "
                   << value);
      // Starting from the record read at the beginning resets the other fields, so values left by
      // an earlier field or round do not carry over.
      Rec next = recs[1];
      // The records are treated as a run of 32-bit fields: a field 8 bytes into the record has
      // index 2.
      reinterpret_cast<uint32_t*>(&next)[field - reinterpret_cast<uint32_t*>(&recs[1])] = value;
      ASSERT_EQ(set(&next), 0);
      Rec back[3] = {};
      ASSERT_EQ(get(back), 0);
      EXPECT_EQ(std::memcmp(&back[1], &next, sizeof next), 0);
      // The setter writes bank 1 only, so the records of blocks 0 and 2 must still equal the ones
      // read at the start.
      EXPECT_EQ(std::memcmp(&back[0], &recs[0], sizeof next), 0);
      EXPECT_EQ(std::memcmp(&back[2], &recs[2], sizeof next), 0);
    }
  };
  check(basic, get_biosBasic, set_biosBasic, &basic[1].postErrorPause, 2);
  check(basic, get_biosBasic, set_biosBasic, &basic[1].cliSetup, 2);
  check(basic, get_biosBasic, set_biosBasic, &basic[1].memoryError, 2);
  check(basic, get_biosBasic, set_biosBasic,
        reinterpret_cast<uint32_t*>(&basic[1].standbyPowerSave), 2);
  check(basic, get_biosBasic, set_biosBasic, &basic[1].advancedFanControl, 2);
  const struct {
    uint32_t* field;
    uint32_t count;
  } serialFields[] = {{&serial[1].serialA, 2}, {&serial[1].baseA, 4}, {&serial[1].irqA, 2},
                      {&serial[1].serialB, 2}, {&serial[1].baseB, 4}, {&serial[1].irqB, 2}};
  for (const auto& f : serialFields)
    check(serial, get_biosSrlPort, set_biosSrlPort, f.field, f.count);
  const struct {
    uint32_t* field;
    uint32_t count;
  } redirectionFields[] = {
      {&redirection[1].redirectionPort, 3}, {&redirection[1].terminalType, 3},
      {&redirection[1].baudRate, 4},        {&redirection[1].dataBits, 2},
      {&redirection[1].stopBits, 2},        {&redirection[1].parity, 3},
      {&redirection[1].flowControl, 2},     {&redirection[1].continueAfterPost, 2}};
  for (const auto& f : redirectionFields) {
    check(redirection, get_biosConsRedir, set_biosConsRedir, f.field, f.count);
  }
}

// One mapping of the POST-end byte's bits to the fields, for reading and writing alike.
TEST_F(BiosExchange, PostEndBitsMapToOneFieldEach) {
  // Bit 0 is postErrorPause and bit 2 is cliSetup, both inverted; bit 1 is memoryError, not
  // inverted. So 0x04 reads as pause 1, memory error 0 and setup 0, while 0x00 gives 1, 0, 1.
  struct Row {
    uint8_t byte;
    uint32_t postErrorPause, memoryError, cliSetup;
  } rows[] = {{0x07, 0, 1, 0}, {0x00, 1, 0, 1}, {0x01, 0, 0, 1}, {0x02, 1, 1, 1}, {0x04, 1, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.byte);
    become("standard", R"("bios": {"bank0": )" + bank(0x01, row.byte) + "}");
    BiosBasicRec recs[3] = {};
    ASSERT_EQ(get_biosBasic(recs), 0);
    EXPECT_EQ(recs[0].postErrorPause, row.postErrorPause);
    EXPECT_EQ(recs[0].memoryError, row.memoryError);
    EXPECT_EQ(recs[0].cliSetup, row.cliSetup);
    // The record comes from block 0 but is written to bank 1, so the byte found there was built
    // from the fields and not simply left in place.
    ASSERT_EQ(set_biosBasic(&recs[0]), 0);
    EXPECT_EQ(bank1(9), row.byte);
  }
}

// Block 0 has both power items off, the others both on; an item the machine lacks reads 0, and
// without either item the standby field is -2 and the power byte is never written.
TEST_F(BiosExchange, PowerControlsFollowTheMachine) {
  // The power fields are inverted as well: the byte 0x00 of block 0 reads as 1 in both, and the
  // default 0x09 of the other blocks reads as 0. An unsupported standby item reads 0 as long as
  // the fan item exists, and -2 when neither does.
  struct Case {
    const char* support;
    int32_t standby, standbyOn;
    uint32_t fan;
    bool written;
  } cases[] = {
      {R"({"standby_power_saving": true, "advanced_fan_control": true})", 1, 0, 1, true},
      {R"({"standby_power_saving": false, "advanced_fan_control": true})", 0, 0, 1, true},
      {R"({"standby_power_saving": true, "advanced_fan_control": false})", 1, 0, 0, true},
      {R"({"standby_power_saving": false, "advanced_fan_control": false})", -2, -2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.support);
    become("standard", std::string(R"("bios_support": )") + c.support + R"(, "bios": {"bank0": )" +
                           bank(0x01, 0x05, 0x00) + "}");
    BiosBasicRec recs[3] = {};
    ASSERT_EQ(get_biosBasic(recs), 0);
    EXPECT_EQ(recs[0].standbyPowerSave, c.standby);
    EXPECT_EQ(recs[0].advancedFanControl, c.fan);
    for (int block : {1, 2}) {
      EXPECT_EQ(recs[block].standbyPowerSave, c.standbyOn);
      EXPECT_EQ(recs[block].advancedFanControl, 0u);
    }
    ASSERT_EQ(set_biosBasic(&recs[0]), 0);
    bool powerWritten = false;
    // Offset 10 is the power control byte. The size is tested first so that a shorter request is
    // not indexed past its end.
    for (const Bytes& w : writes()) powerWritten |= w.size() >= 4 && w[3] == 10;
    EXPECT_EQ(powerWritten, c.written);
  }
}

// With the 0x7F fill the three records show three outcomes: block 0 was read, block 1 failed and
// was zeroed, and block 2 was never reached and keeps the fill.
TEST_F(BiosExchange, AFailingBlockIsClearedAndEndsTheRead) {
  become("standard");
  BiosSrlPortRec serial[3];
  std::memset(serial, 0x7F, sizeof serial);
  failReads({1, 4});  // serial port A of block 1
  EXPECT_EQ(get_biosSrlPort(serial), -1);
  EXPECT_EQ(serial[0].serialA, 0u);
  EXPECT_EQ(serial[0].baseA, 0u);
  EXPECT_EQ(serial[0].irqA, 1u);
  EXPECT_EQ(serial[0].baseB, 1u);
  const BiosSrlPortRec cleared{};
  EXPECT_EQ(std::memcmp(&serial[1], &cleared, sizeof cleared), 0);
  EXPECT_EQ(serial[2].serialA, 0x7F7F7F7Fu);
  EXPECT_NE(logText().find("getBios_SerialConf A(1) Error"), std::string::npos);

  sim().clear_knobs();
  failReads({2, 5});
  EXPECT_EQ(get_biosSrlPort(serial), -1);
  EXPECT_NE(logText().find("getBios_SerialConf B(2) Error"), std::string::npos);

  // The remaining reads fail at a different block each time, because the log message has to name
  // both the group of bytes and the block number.
  sim().clear_knobs();
  failReads({0, 9});
  BiosBasicRec basic[3] = {};
  EXPECT_EQ(get_biosBasic(basic), -1);
  EXPECT_NE(logText().find("getBios_PostEndCtrl(0) Error"), std::string::npos);
  sim().clear_knobs();
  failReads({2, 10});
  EXPECT_EQ(get_biosBasic(basic), -1);
  EXPECT_NE(logText().find("getBios_PowerCtrl(2) Error"), std::string::npos);
  sim().clear_knobs();
  failReads({1, 7});
  BiosConsRedirRec redirection[3] = {};
  EXPECT_EQ(get_biosConsRedir(redirection), -1);
  EXPECT_NE(logText().find("getBios_RedrctConf(1) Error"), std::string::npos);
}

// Bytes are written in a fixed order, port A before port B and POST-end before power control. A
// failure must leave the later byte unwritten.
TEST_F(BiosExchange, SettersStopAtTheFirstFailedWrite) {
  become("standard");
  BiosSrlPortRec serial{};
  failWrites({1, 4});
  EXPECT_EQ(set_biosSrlPort(&serial), -1);
  for (const Bytes& w : writes()) EXPECT_NE(w[3], 5) << "port B written";
  EXPECT_NE(logText().find("setBios_SerialConf A Error : "), std::string::npos);
  sim().clear_knobs();
  failWrites({1, 5});
  EXPECT_EQ(set_biosSrlPort(&serial), -1);
  EXPECT_NE(logText().find("setBios_SerialConf B Error : "), std::string::npos);

  sim().clear_knobs();
  failWrites({1, 9});
  BiosBasicRec basic{};
  EXPECT_EQ(set_biosBasic(&basic), -1);
  EXPECT_NE(logText().find("setBios_PostEndCtrl Error : "), std::string::npos);
  sim().clear_knobs();
  failWrites({1, 10});
  EXPECT_EQ(set_biosBasic(&basic), -1);
  EXPECT_NE(logText().find("setBios_PowerCtrl Error : "), std::string::npos);
  sim().clear_knobs();
  // Offset 8 belongs to the redirection settings, whose write failures share one message.
  failWrites({1, 8});
  BiosConsRedirRec redirection{};
  EXPECT_EQ(set_biosConsRedir(&redirection), -1);
  EXPECT_NE(logText().find("setBios_RedrctConf Error : "), std::string::npos);
}

// Two conditions are checked per bank: the signature 5A at offset 0 and bit 0 of the progress
// byte. The second profile clears that bit in bank 2 alone, the third breaks the signature in bank
// 1 alone, and either is enough to make the area unusable.
TEST_F(BiosExchange, TheAreaIsUsableOnlyWithSignatureAndValidBitInEveryBlock) {
  become("standard");
  EXPECT_EQ(get_biosStatus(), 0);
  become("standard", R"("bios": {"bank2": "5A 00 00"})");
  EXPECT_EQ(get_biosStatus(), -1);
  become("standard", R"("bios": {"bank1": "A5 00 01"})");
  EXPECT_EQ(get_biosStatus(), -1);
  EXPECT_NE(logText().find("BIOS(OOB) is Disable"), std::string::npos);
}

// ---- the change guard ----

TEST_F(BiosExchange, TheGuardIsTakenAndReleasedKeepingTheOtherBits) {
  // In the progress byte 0x04 is the guard and 0x02 the change mark. Catching adds 0x04; releasing
  // removes it and adds 0x02 if something changed. So 0x81 becomes 0x85, then 0x83. A change mark
  // that was already there survives a release without changes, as with 0x03.
  struct Case {
    uint8_t before;
    int changed;
    uint8_t after;
  } cases[] = {{0x01, 0, 0x01}, {0x01, 1, 0x03}, {0x03, 0, 0x03}, {0x81, 1, 0x83}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before * 10 + c.changed);
    become("standard", R"("bios": {"bank1": )" + bank(c.before) + "}");
    uint8_t status = 0;
    ASSERT_EQ(catch_biosInProg(&status), 0);
    EXPECT_EQ(status, c.before | 0x04);
    EXPECT_EQ(bank1(2), c.before | 0x04);
    ASSERT_EQ(release_biosInProg(status, c.changed), 0);
    EXPECT_EQ(bank1(2), c.after);
  }
}

// The release reads the byte again instead of writing back the status from the catch: 0x45 without
// 0x04 is 0x41, whereas the saved 0x05 would have given 0x01 and lost the new bit.
TEST_F(BiosExchange, ReleaseKeepsWhatTheBiosChangedMeanwhile) {
  become("standard");
  uint8_t status = 0;
  ASSERT_EQ(catch_biosInProg(&status), 0);
  ASSERT_EQ(engine::writeBiosByte(2, 0x45), 0);  // another bit set since the catch
  ASSERT_EQ(release_biosInProg(status, 0), 0);
  EXPECT_EQ(bank1(2), 0x41);
}

// The caller passes 0 for changed, but port A was already written, so the release must still set
// the change mark: 0x03 and not 0x01. The setters and the guard therefore share a note of writes
// made since the catch.
TEST_F(BiosExchange, APartialWriteIsReleasedAsChanged) {
  become("standard");
  uint8_t status = 0;
  ASSERT_EQ(catch_biosInProg(&status), 0);
  failWrites({1, 5});
  BiosSrlPortRec serial{};
  EXPECT_EQ(set_biosSrlPort(&serial), -1);  // port A written, port B not
  sim().clear_knobs();
  ASSERT_EQ(release_biosInProg(status, 0), 0);
  EXPECT_EQ(bank1(2), 0x03);

  // The next catch starts afresh: nothing written, nothing marked.
  ASSERT_EQ(engine::writeBiosByte(2, 0x01), 0);
  // The catch has to reset that note, or the earlier port A write would mark this release as
  // changed too.
  ASSERT_EQ(catch_biosInProg(&status), 0);
  ASSERT_EQ(release_biosInProg(status, 0), 0);
  EXPECT_EQ(bank1(2), 0x01);
}

// A busy guard is reported as 1, not -1, after a single wait of 5000 ms. The caller's status and
// the progress byte stay as they were, and nothing is written.
TEST_F(BiosExchange, AGuardHeldElsewhereIsBusyAfterOneWait) {
  become("standard", R"("bios": {"bank1": )" + bank(0x05) + "}");
  const int64_t start = platform::clock::monotonic_ms();
  uint8_t status = 0x33;
  EXPECT_EQ(catch_biosInProg(&status), 1);
  EXPECT_EQ(platform::clock::monotonic_ms() - start, 5000);
  EXPECT_EQ(status, 0x33);
  EXPECT_EQ(bank1(2), 0x05);
  EXPECT_TRUE(writes().empty());

  // Within this process too, while its own catch holds the guard.
  become("standard");
  // The first catch stays open here, so the process's own record must not count as stale while its
  // guard is in use.
  ASSERT_EQ(catch_biosInProg(&status), 0);
  uint8_t second = 0;
  EXPECT_EQ(catch_biosInProg(&second), 1);
}

TEST_F(BiosExchange, AGuardClearedDuringTheWaitIsTaken) {
  become("standard");
  // The first read still sees the owner's bit; the owner clears it before the second.
  sim().script(sim::Target::Bmc, sim::Match{kBiosNetFn, kBiosRead, {1, 2}},
               {sim::Answer::reply({1, 0x05})});
  uint8_t status = 0;
  EXPECT_EQ(catch_biosInProg(&status), 0);
  EXPECT_EQ(status, 0x05);
}

TEST_F(BiosExchange, AStaleGuardOfThisProgramIsTakenOver) {
  // A child that has exited and been waited for supplies a process number that no longer belongs
  // to a running process. The parent serves as the live owner in the other cases.
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const int64_t now = platform::clock::wall_time();
  struct Case {
    const char* what;
    uint32_t pid;
    int64_t takenAt;
    // A recorded guard is stale if its process is gone, if it is older than the limit, or if its
    // time lies in the future, which a changed clock can cause. A live owner from 60 seconds ago
    // is respected. A record of this process without an open catch is taken over.
    int result;
  } cases[] = {
      {"process gone", static_cast<uint32_t>(child), now, 0},
      {"too old", static_cast<uint32_t>(getppid()), now - settings::kBiosGuardStaleSeconds - 1, 0},
      {"in the future", static_cast<uint32_t>(getppid()), now + 3600, 0},
      {"live and recent", static_cast<uint32_t>(getppid()), now - 60, 1},
      {"left by this process", static_cast<uint32_t>(getpid()), now, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    become("standard", R"("bios": {"bank1": )" + bank(0x07) + "}");
    recordGuard(c.pid, c.takenAt);
    uint8_t status = 0;
    EXPECT_EQ(catch_biosInProg(&status), c.result);
    if (c.result == 0) {
      EXPECT_EQ(status, 0x07);
      ASSERT_EQ(release_biosInProg(status, 0), 0);
      // Taking over keeps the change mark the bank already had: 0x07 without the guard is 0x03,
      // even though this release reports no change.
      EXPECT_EQ(bank1(2), 0x03);
    }
    // The busy case leaves its record in place, so the key is removed before the next case.
    platform::registry::delete_key(settings::kBiosGuardKey);
  }
  EXPECT_NE(logText().find("stale"), std::string::npos);
}

// Our record speaks only for a guard that stayed set since our catch: once this program has seen
// the bit clear, a guard that someone else sets afterwards is busy, never taken over.
TEST_F(BiosExchange, AGuardSetByOthersAfterOursWasSeenClearIsBusy) {
  const int64_t now = platform::clock::wall_time();
  struct Case {
    const char* what;
    std::function<void(BiosExchange&)> before;  // ends with our record left behind
  } cases[] = {
      {"a catch saw the bit clear but could not set it",
       [now](BiosExchange& t) {
         // The bank starts with the guard clear, so this catch learns that the recorded guard is
         // gone even though its own write then fails.
         recordGuard(static_cast<uint32_t>(getpid()), now);  // left by an earlier failed release
         t.failWrites({1, 2});
         uint8_t status = 0;
         EXPECT_EQ(catch_biosInProg(&status), -1);
       }},
      {"the release saw the bit cleared by someone else and failed",
       [](BiosExchange& t) {
         uint8_t status = 0;
         ASSERT_EQ(catch_biosInProg(&status), 0);
         ASSERT_EQ(engine::writeBiosByte(2, 0x01), 0);
         t.failWrites({1, 2});
         EXPECT_NE(release_biosInProg(status, 0), 0);
       }},
      {"the release's write went through but its reply was lost",
       [](BiosExchange& t) {
         uint8_t status = 0;
         ASSERT_EQ(catch_biosInProg(&status), 0);
         // The write is reported as failed, and the second scripted read shows 0x03 with the guard
         // bit gone. The release still returns an error, but it has seen that its guard no longer
         // stands.
         t.failWrites({1, 2});
         // The read before the write sees the guard; the one after it sees the write done.
         t.sim().script(sim::Target::Bmc, sim::Match{kBiosNetFn, kBiosRead, {1, 2}},
                        {sim::Answer::normal(), sim::Answer::reply({1, 0x03})});
         EXPECT_NE(release_biosInProg(status, 1), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    become("standard");
    c.before(*this);
    // The queued failures for offset 2 would otherwise also hit the write on the next line, which
    // plays the other program.
    sim().clear_knobs();
    ASSERT_EQ(engine::writeBiosByte(2, 0x05), 0);  // another program takes the guard
    uint8_t status = 0x33;
    // If the old record still counted, it would name this process and the catch would return 0,
    // taking over a guard that belongs to someone else.
    EXPECT_EQ(catch_biosInProg(&status), 1);
    EXPECT_EQ(bank1(2), 0x05);
    platform::registry::delete_key(settings::kBiosGuardKey);
  }
}

// A failed read or write during a catch gives -1, distinct from the 1 of a busy guard, and leaves
// the progress byte at 0x01.
TEST_F(BiosExchange, GuardFailures) {
  become("standard");
  uint8_t status = 0;
  failReads({1, 2});
  EXPECT_EQ(catch_biosInProg(&status), -1);
  sim().clear_knobs();
  failWrites({1, 2});
  EXPECT_EQ(catch_biosInProg(&status), -1);
  EXPECT_EQ(bank1(2), 0x01);

  // A failed release is reported; the guard stays set, and this process takes it over at its
  // next catch.
  sim().clear_knobs();
  ASSERT_EQ(catch_biosInProg(&status), 0);
  failWrites({1, 2});
  EXPECT_NE(release_biosInProg(status, 1), 0);
  EXPECT_EQ(bank1(2), 0x05);
  EXPECT_NE(logText().find("setBios_inProgress Error"), std::string::npos);
  sim().clear_knobs();
  // Here the guard bit was never seen clear, so the record still stands for it and the catch
  // succeeds at 0x05. This is the counterpart of the cases above, where seeing the bit clear ends
  // the claim.
  ASSERT_EQ(catch_biosInProg(&status), 0);
  ASSERT_EQ(release_biosInProg(status, 1), 0);
  EXPECT_EQ(bank1(2), 0x03);
}

}  // namespace
