/*
 * Drives the engine's PEF configuration and alert-test calls against a simulated standard BMC and
 * compares the exact request bytes left in its journal. Each scenario builds a machine from a
 * profile patch, optionally scripts failures, makes the calls, then checks results, journal, log
 * text and elapsed test-clock time. A failure has to be scripted after the machine is built,
 * because building one replaces the simulator that holds the script. The clock and the log belong
 * to the fixture and carry on across machines, so looped scenarios measure from a starting point
 * taken after the build.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/alert_test.h"
#include "engine/pef_commands.h"
#include "engine/tests/parameter_fixture.h"

namespace {

using engine_testing::Bytes;
using engine_testing::countOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class PefTest : public engine_testing::ParameterTest {};

// The first byte is the NetFn shifted left by two, so 0x04 becomes 0x10; the journal queries take
// the unshifted 0x04. Command 0x13 reads a parameter and 0x12 writes one, and the third byte picks
// it, here 0, the progress state.
const Bytes kReadProgress = {0x10, 0x13, 0x00, 0x00, 0x00};
// The last byte is the progress value written: 1 opens the bracket, 2 commits, 0 closes it.
const Bytes kOpen = {0x10, 0x12, 0x00, 0x01};
const Bytes kCommit = {0x10, 0x12, 0x00, 0x02};
const Bytes kClose = {0x10, 0x12, 0x00, 0x00};

// --- the set-in-progress bracket -------------------------------------------------------------

struct BracketRow {
  const char* name;
  const char* patch;                     // profile members
  std::function<void(PefTest&)> script;  // failures
  int result;
  // Counts every attempt of a progress read, so one read that fails throughout counts as 10.
  int progressReads;  // attempts that reached the BMC
  int64_t waitedMs;
  std::vector<Bytes> writes;  // every Set PEF Configuration Parameters, in order
  // nullptr leaves the log unchecked; it doesn't claim that nothing was logged.
  const char* logLine;
};

TEST_F(PefTest, TheBracketWaitsOpensAndAlwaysClosesWhatItOpened) {
  const Bytes enable = {0x10, 0x12, 0x01, 0x0F};
  // Busy reads are a second apart with no wait after the last one: two busy answers cost 3 reads
  // and 2000 ms, five cost 5 reads and 4000 ms. A bracket that never opened must send neither
  // commit nor close, since another party may hold it.
  const BracketRow rows[] = {
      {"free", "", {}, 0, 1, 0, {kOpen, enable, kCommit, kClose}, nullptr},
      {"busy twice",
       R"("pef": {"busy_reads": 2, "control": 14})",
       {},
       0,
       3,
       2000,
       {kOpen, enable, kCommit, kClose},
       nullptr},
      {"busy throughout", R"("pef": {"busy_reads": 5})", {}, -1, 5, 4000, {}, "Retry failed"},
      // One read: the request layer's ten attempts.
      {"progress unreadable",
       "",
       [](PefTest& t) { t.failNext(0x04, 0x13, {0x00}); },
       -1,
       10,
       0,
       {},
       "bmcCommand error"},
      {"opening refused",
       "",
       [](PefTest& t) {
         // The second lead byte matters: {0x00} alone would also match the commit and the close,
         // which write the same parameter.
         t.failNext(0x04, 0x12, {0x00, 0x01});
       },
       -1,
       1,
       0,
       {kOpen},
       "Failed to Set In Progress"},
      {"change fails",
       "",
       [](PefTest& t) { t.failNext(0x04, 0x13, {0x01}); },
       -1,
       1,
       0,
       {kOpen, kCommit, kClose},
       nullptr},
      {"change write fails",
       "",
       [](PefTest& t) { t.failNext(0x04, 0x12, {0x01}); },
       -1,
       1,
       0,
       {kOpen, enable, kCommit, kClose},
       nullptr},
      // The BMC would stay locked: the caller must not hear of success.
      {"closing refused",
       "",
       [](PefTest& t) {
         // Matches only the close, so the open, the change and the commit before it still succeed.
         t.failNext(0x04, 0x12, {0x00, 0x00});
       },
       -1,
       1,
       0,
       {kOpen, enable, kCommit, kClose},
       "Failed to Set Complete"},
  };
  for (const BracketRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Control 14 (0x0E) has bit 0 clear, which makes the enabling write 0x0F. A row's own patch
    // replaces this default entirely, so a row that reaches the write has to repeat the control
    // value.
    become(*row.patch ? row.patch : R"("pef": {"control": 14})");
    if (row.script) row.script(*this);
    const int64_t start = clock.elapsed_ms();
    const std::string logBefore = logText();

    EXPECT_EQ(setPEF_Enable(1), row.result);

    int reads = 0;
    // Compares the whole request, because the read of PEF control uses the same command and must
    // not count as a progress read.
    for (const Bytes& r : sent(0x04, 0x13)) reads += r == kReadProgress;
    EXPECT_EQ(reads, row.progressReads);
    EXPECT_EQ(clock.elapsed_ms() - start, row.waitedMs);
    std::vector<Bytes> writes;
    for (const Bytes& r : sent(0x04, 0x12)) {
      // A refused write appears in the journal once per attempt, so equal neighbours are folded
      // into one. Two deliberate identical writes in a row would be folded as well.
      if (writes.empty() || writes.back() != r) writes.push_back(r);  // attempts of one write
    }
    EXPECT_EQ(writes, row.writes);
    if (row.logLine) {
      EXPECT_THAT(logText().substr(logBefore.size()), HasSubstr(row.logLine));
    }
  }
}

TEST_F(PefTest, EnableSetsOrClearsOnlyBitZeroOfPefControl) {
  become(R"("pef": {"control": 14})");
  // The result is inverted from the bit: 1 means filtering is off, 0 means it is on.
  EXPECT_EQ(getPEF_Enable(), 1);  // 0x0E: filtering off
  EXPECT_EQ(sent(0x04, 0x13).back(), (Bytes{0x10, 0x13, 0x01, 0x00, 0x00}));
  ASSERT_EQ(setPEF_Enable(1), 0);
  EXPECT_EQ(getPEF_Enable(), 0);
  ASSERT_EQ(setPEF_Enable(7), 0);  // anything but 1 disables
  // Each setPEF_Enable sends four writes: open, value, commit, close. Indexes 0 to 3 belong to the
  // first call, so 5 is the second call's value, 0x0F with bit 0 cleared.
  EXPECT_EQ(sent(0x04, 0x12)[5], (Bytes{0x10, 0x12, 0x01, 0x0E}));
  EXPECT_EQ(getPEF_Enable(), 1);

  failNext(0x04, 0x13, {0x01});
  EXPECT_EQ(getPEF_Enable(), -1);
  EXPECT_THAT(logText(), HasSubstr("***** getPEF_Enable() *****"));
}

TEST_F(PefTest, ProgressWaitReportsFreeBusyAndUnreadable) {
  // Starts at a value the BMC doesn't give here, so the 0 below proves that the call stored its
  // reading.
  uint8_t progress = 0xAA;
  EXPECT_EQ(get_PefConfigProgress(&progress), 0);
  EXPECT_EQ(progress, 0);
  EXPECT_THAT(logText(), HasSubstr("Success of Set In Progress(PEF)."));

  become(R"("pef": {"busy_reads": 5})");
  EXPECT_EQ(get_PefConfigProgress(&progress), -1);
  EXPECT_EQ(progress, 1);
  EXPECT_EQ(sent(0x04, 0x13).size(), 5u);
  // This is the total since the test began, so it also shows that the free read above waited for
  // nothing.
  EXPECT_EQ(clock.elapsed_ms(), 4000);

  failNext(0x04, 0x13, {0x00});
  EXPECT_EQ(get_PefConfigProgress(&progress), -1);
  EXPECT_THAT(logText(), HasSubstr("Failed to get Set In Progress(PEF)."));

  // The alert pages' own bracket: the value as given.
  EXPECT_EQ(set_PefConfigProgress(1), 0);
  EXPECT_EQ(sent(0x04, 0x12).back(), kOpen);
}

// --- table writes ----------------------------------------------------------------------------

TEST_F(PefTest, TableWritesSendTheirEntries) {
  Bytes filterOn = {0x10, 0x12, 0x06, 0x03, 0x80, 0x01, 0x04, 0x02};
  // After the entry number come 20 bytes in both forms: 4 + 7 + 9 when switched on, 20 zeros when
  // switched off.
  filterOn.insert(filterOn.end(), 7, 0xFF);
  filterOn.insert(filterOn.end(), 9, 0x00);
  Bytes filterOff = {0x10, 0x12, 0x06, 0x04};
  filterOff.insert(filterOff.end(), 20, 0x00);

  // The last argument of these table writes is a disable flag: 0 writes a live entry, 1 writes a
  // blank one, which for a policy drops the 0x13 as well.
  ASSERT_EQ(set_PefConfigEventFilterTableMc(3, 0), 0);
  ASSERT_EQ(set_PefConfigEventFilterTableMc(4, 1), 0);
  ASSERT_EQ(set_PefConfigAlertPolicyTableMc(2, 0x13, 0), 0);
  ASSERT_EQ(set_PefConfigAlertPolicyTableMc(5, 0x13, 1), 0);
  EXPECT_THAT(sent(0x04, 0x12),
              ElementsAre(filterOn, filterOff, Bytes{0x10, 0x12, 0x09, 0x02, 0x48, 0x13, 0x00},
                          Bytes{0x10, 0x12, 0x09, 0x05, 0x00, 0x00, 0x00}));

  // Seeded with neither 0 nor 1 so that a call that leaves it alone is noticed. The reads below
  // rely on the writes above: policy 2 was enabled and policy 5 disabled.
  uint32_t disabled = 7;
  ASSERT_EQ(get_PefConfigAlert(2, &disabled), 0);
  EXPECT_EQ(disabled, 0u);
  EXPECT_EQ(sent(0x04, 0x13).back(), (Bytes{0x10, 0x13, 0x09, 0x02, 0x00}));
  ASSERT_EQ(get_PefConfigAlert(5, &disabled), 0);
  EXPECT_EQ(disabled, 1u);
  EXPECT_EQ(get_PefConfigAlert(200, &disabled), -1);  // beyond the BMC's table
}

TEST_F(PefTest, ReadModifyWritesKeepTheOtherBits) {
  // The starting values have higher bits set and bit 0 clear, so a lost bit would show: 6 must
  // become 7, the GUID flag 2 must become 3, and the GUID bytes must go back unchanged.
  become(R"("pef": {"control": 14, "action_control": 6, "guid_flag": 2,
             "guid": "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"})");
  ASSERT_EQ(set_PefConfigControl(1), 0);
  ASSERT_EQ(set_PefConfigControl(0), 0);
  ASSERT_EQ(set_PefConfigActionGlobalControl(), 0);
  ASSERT_EQ(set_PefConfigSystemGUID(), 0);
  EXPECT_THAT(sent(0x04, 0x12),
              ElementsAre(Bytes{0x10, 0x12, 0x01, 0x0F}, Bytes{0x10, 0x12, 0x01, 0x0E},
                          Bytes{0x10, 0x12, 0x02, 0x07},
                          Bytes{0x10, 0x12, 0x0A, 0x03, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55,
                                0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
  // A read that fails writes nothing.
  failNext(0x04, 0x13, {0x0A});
  EXPECT_EQ(set_PefConfigSystemGUID(), -1);
  // Still the four writes from above; sending the GUID without a good read would overwrite what
  // the BMC holds.
  EXPECT_EQ(sent(0x04, 0x12).size(), 4u);
}

TEST_F(PefTest, AlertStringsCarryTheNameInBlockOneAndTestAlertInBlockTwo) {
  struct Row {
    const char* name;
    Bytes block1;
  } rows[] = {
      {"ABCDEFGHIJKLMNOPQRST",
       Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'}},
      {"SRV",
       Bytes{'S', 'R', 'V', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}},
      // 15 bytes and a two-byte character: the character is not split.
      {"ABCDEFGHIJKLMNO\xC3\xA9",
       Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', ' '}},
  };
  // The bytes after the command are the parameter, the string number and the block number. "Test
  // Alert" is 10 bytes and is filled to 16 with zeros, whereas the name in block one is padded
  // with spaces.
  Bytes block2 = {0x10, 0x12, 0x0D, 0x02, 0x02, 'T', 'e', 's', 't', ' ', 'A', 'l', 'e', 'r', 't'};
  block2.insert(block2.end(), 6, 0x00);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    become();
    ASSERT_EQ(setPEF_AlertStrings(row.name), 0);
    Bytes block1 = {0x10, 0x12, 0x0D, 0x02, 0x01};
    block1.insert(block1.end(), row.block1.begin(), row.block1.end());
    EXPECT_THAT(sent(0x04, 0x12), ElementsAre(kOpen, block1, block2, kCommit, kClose));
  }

  become();
  failNext(0x04, 0x12, {0x0D, 0x02, 0x01});
  EXPECT_EQ(setPEF_AlertStrings("SRV"), -1);
  // The bracket must be closed even when a block fails, and the failure is logged once, not once
  // per attempt.
  EXPECT_EQ(sent(0x04, 0x12).back(), kClose);
  EXPECT_EQ(countOf(logText(), "Failed to set Computer name"), 1);
  EXPECT_EQ(countOf(logText(), "Failed to set Test Alert"), 0);
}

// --- alert tests ------------------------------------------------------------------------------

// The alert-test dialog's watch: start, then a status every 500 ms while the BMC answers 0xFF.
struct Watch {
  int started;
  int status;
  int polls;
};

Watch watch(const std::function<int()>& start, const std::function<int()>& status) {
  // A failed start returns with status -1 and no polls. Otherwise at least one poll is made, and
  // any status but 0xFF ends the loop, -1 included; the cap of 100 stops a BMC that reports
  // running forever from hanging the test.
  Watch w{start(), -1, 0};
  if (w.started != 0) return w;
  do {
    platform::clock::sleep_ms(500);
    w.status = status();
    ++w.polls;
  } while (w.status == 0xFF && w.polls < 100);
  return w;
}

TEST_F(PefTest, AlertTestPollsEndOnSuccessFailureAndNoResponse) {
  struct Row {
    const char* statuses;
    int status;
    int polls;
  } rows[] = {
      {"FF FF 01", 1, 3},     // sent
      {"FF 03", 3, 2},        // the receiver did not answer in time
      {"FF FF FF 02", 2, 4},  // failed
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.statuses);
    // Each poll uses up one listed status, so "FF FF 01" ends on the third poll after 1500 ms.
    // Mail gets its own copy of the list because both watches run on this one machine.
    become(std::string(R"("alerts": {"snmp_status": ")") + row.statuses + R"(", "mail_status": ")" +
           row.statuses + R"("})");
    int64_t start = clock.elapsed_ms();
    Watch snmp = watch([] { return alertTest(2); }, [] { return getAlertTestStatus(2); });
    EXPECT_EQ(snmp.started, 0);
    EXPECT_EQ(snmp.status, row.status);
    EXPECT_EQ(snmp.polls, row.polls);
    EXPECT_EQ(clock.elapsed_ms() - start, row.polls * 500);
    auto requests = sent(0x04, 0x16);
    // One start plus one request per poll, so 4 for "FF FF 01".
    ASSERT_EQ(requests.size(), static_cast<size_t>(row.polls + 1));
    EXPECT_EQ(requests.front(), (Bytes{0x10, 0x16, 0x02, 0x02, 0x82}));
    // A status request is the start request with 0x40 added to the number: destination 2 gives
    // 0x42, and mail receivers 4 give 0x44 below.
    EXPECT_EQ(requests.back(), (Bytes{0x10, 0x16, 0x02, 0x42, 0x82}));

    start = clock.elapsed_ms();
    Watch mail = watch([] { return test_alertMail(4); }, [] { return get_testAlertMailStatus(4); });
    EXPECT_EQ(mail.status, row.status);
    EXPECT_EQ(clock.elapsed_ms() - start, row.polls * 500);
    EXPECT_EQ(sent(0x3E, 0x52).front(), (Bytes{0xF8, 0x52, 0x04}));
    EXPECT_EQ(sent(0x3E, 0x52).back(), (Bytes{0xF8, 0x52, 0x44}));
  }
}

TEST_F(PefTest, AlertTestFailuresEndTheWatch) {
  failNext(0x04, 0x16, {0x02, 0x01});
  EXPECT_EQ(watch([] { return alertTest(1); }, [] { return getAlertTestStatus(1); }).started, -1);

  // A status request that fails gives -1, which is not "running".
  ASSERT_EQ(alertTest(1), 0);
  // 0x41 is the status form of destination 1; the start form 0x01 would not match this lead.
  failNext(0x04, 0x16, {0x02, 0x41});
  EXPECT_EQ(getAlertTestStatus(1), -1);

  // A reply without the status byte is no status.
  ASSERT_EQ(test_alertMail(1), 0);
  // Three bytes end the reply at its completion code, so the request itself succeeds and only the
  // length shows that the status is absent.
  sim().script(sim::Target::Bmc, {0x3E, 0x52, {0x41}}, {sim::Answer::cut(3)});
  EXPECT_EQ(get_testAlertMailStatus(1), -1);
}

// The destination takes 4 bits and the mail receivers 3: a figure beyond would ask another
// destination, or for a status instead of a test. Refused before anything is sent.
TEST_F(PefTest, AnAlertTestBeyondItsFieldIsRefused) {
  // The range check has to see the full int: 258 is 0x102, whose low byte is a valid 2, and 0x101
  // would likewise pass as 1. 0x41 fits in a byte but equals the status request for destination 1.
  expectRefusedUnsent({
      {"a test to destination 16", [] { return alertTest(16); },
       "Alert destination out of range : 16 (0-15)"},
      {"a test to destination 0x41", [] { return alertTest(0x41); },
       "Alert destination out of range : 65"},
      {"the status of destination 258", [] { return getAlertTestStatus(258); },
       "Alert destination out of range : 258"},
      {"the status of destination -1", [] { return getAlertTestStatus(-1); },
       "Alert destination out of range : -1"},
      {"a mail to receivers 8", [] { return test_alertMail(8); },
       "Mail receivers out of range : 8 (0-7)"},
      {"the status of receivers 0x101", [] { return get_testAlertMailStatus(0x101); },
       "Mail receivers out of range : 257"},
  });
}

}  // namespace
