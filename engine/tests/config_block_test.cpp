// Block transfers through the whole stack: engine, IPMI access library, platform device and
// the in-process simulator.
#include "engine/config_block.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_log.h"
#include "engine/tests/fake_transport.h"
#include "engine/tests/read_text.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/simulator.h"
#include "engine/tests/fresh_engine.h"

namespace {

using ::testing::HasSubstr;

// The text that getBmcBackupData hands back belongs to the caller and is released with free, so
// unique_ptr needs this deleter in place of delete.
struct FreeText {
  void operator()(char* p) const { std::free(p); }
};

// A document of n bytes in which a misplaced or lost chunk shows.
std::string document(size_t n) {
  // Each record carries its own number, so neighbouring 16-byte chunks differ. The final resize
  // usually cuts the last record in half: the result has exactly n bytes but need not be valid
  // JSON, and n = 0 gives an empty text.
  std::string text;
  for (size_t i = 0; text.size() < n; ++i) {
    text += "{\"K" + std::to_string(i) + "\":" + std::to_string(i * 7) + "}";
  }
  text.resize(n);
  return text;
}

// Reads the little-endian offset that follows the handle in byte 3: 10 00 00 00 is 16. The request
// must hold at least eight bytes.
uint32_t offsetOf(const std::vector<uint8_t>& request) {
  return request[4] | request[5] << 8 | request[6] << 16 | request[7] << 24;
}

// Members are built in declaration order, and log is made from root, so root must stay above it.
class ConfigBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_testing::freshEngine();
    setLogFilePath(log.c_str());
  }

  // Journal entries of one block command and phase, in the order sent.
  std::vector<sim::JournalEntry> sent(uint8_t cmd, uint8_t phase) const {
    // 0xF8 is the network function 0x3E shifted left by two, which is why scripts say 0x3E and raw
    // requests say 0xF8. The phases differ by command. A write (0x34) runs 0 start, 1 chunk, 2
    // end, 3 completion poll; a read (0x35) runs 0 start, 1 preparation poll, 2 chunk, 3 end.
    std::vector<sim::JournalEntry> found;
    for (auto& e : machine.journal()) {
      if (e.device == "IPMIDEV" && e.request.size() >= 3 && e.request[0] == 0xF8 &&
          e.request[1] == cmd && e.request[2] == phase) {
        found.push_back(e);
      }
    }
    return found;
  }

  // Copies the text out whenever a buffer came back, even when the result is a failure, so a test
  // can see what a failed read leaves. The buffer is freed on every path, also when out is null.
  int read(uint8_t kind, std::string* out) {
    char* raw = nullptr;
    int rc = getBmcBackupData(kind, &raw);
    std::unique_ptr<char, FreeText> owned(raw);
    if (raw && out) *out = raw;
    return rc;
  }

  // Pending or failed statuses for the next preparation (read) or completion (write) polls.
  void scriptStatus(uint8_t cmd, uint8_t phase, std::vector<uint8_t> statuses) {
    // One scripted answer per status: 1 is pending, 2 is failed. Once they are used up the
    // simulator answers for itself, so {1, 1, 1} means three pending polls and then the real
    // outcome.
    std::vector<sim::Answer> answers;
    for (uint8_t s : statuses) answers.push_back(sim::Answer::reply({s}));
    machine.script(sim::Target::Bmc, {0x3E, cmd, {phase}}, answers);
  }

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  sim::Simulator machine{"highend"};
  std::string log = root.file("BMC_Access.txt");
};

// 4096 bytes at 16 per chunk make 256 requests each way. No sleep is expected, because the first
// poll already finds the block ready or complete.
TEST_F(ConfigBlockTest, A4KiBDocumentIsWrittenAndReadBackIntact) {
  const std::string text = document(4096);
  EXPECT_EQ(setBmcBackupData(KindNetwork, text.c_str()), 0);
  EXPECT_EQ(sent(0x34, 1).size(), 256u);
  std::string back;
  EXPECT_EQ(read(KindNetwork, &back), 0);
  EXPECT_EQ(back, text);
  EXPECT_EQ(sent(0x35, 2).size(), 256u);
  EXPECT_EQ(clock.sleep_count(), 0u);
}

TEST_F(ConfigBlockTest, WriteChunksCarryTheirOffsetAndOnlyTheTextBytes) {
  struct Case {
    size_t length;
    std::vector<size_t> request_lengths;
  };
  // A request is 8 header bytes plus up to 16 bytes of text: 33 bytes go as 16 + 16 + 1, giving
  // 24, 24 and 9. An empty text still sends one chunk, the bare header, so that the block is
  // emptied.
  const Case cases[] = {{32, {24, 24}}, {33, {24, 24, 9}}, {0, {8}}, {5, {13}}};
  for (const Case& c : cases) {
    machine.clear_journal();
    const std::string text = document(c.length);
    ASSERT_EQ(setBmcBackupData(KindBasic, text.c_str()), 0) << c.length;
    std::vector<size_t> lengths;
    uint32_t expected_offset = 0;
    for (auto& e : sent(0x34, 1)) {
      lengths.push_back(e.request.size());
      EXPECT_EQ(offsetOf(e.request), expected_offset);
      expected_offset += 16;
    }
    EXPECT_EQ(lengths, c.request_lengths) << c.length;
    // Starts non-empty so that the zero-length case proves the read really returned an empty text.
    std::string back = "x";
    ASSERT_EQ(read(KindBasic, &back), 0);
    EXPECT_EQ(back, text);
  }
}

TEST_F(ConfigBlockTest, EveryKindHasItsOwnBlock) {
  std::string back;
  ASSERT_EQ(read(KindEco, &back), 0);
  EXPECT_EQ(back, "{\"ECOCONFIG\":{}}");  // as the machine came

  const uint8_t kinds[] = {KindBasic,          KindUserAccount, KindNetwork, KindAlert,
                           KindOperation,      KindEco,         KindBattery, KindExtension,
                           KindNetworkStandby, KindPowerCapping};
  // All blocks are written before any is read back; if two kinds shared a block, the earlier one
  // would show the later one's text.
  for (uint8_t kind : kinds) {
    ASSERT_EQ(setBmcBackupData(kind, ("{\"KIND\":" + std::to_string(kind) + "}").c_str()), 0);
  }
  for (uint8_t kind : kinds) {
    ASSERT_EQ(read(kind, &back), 0);
    EXPECT_EQ(back, "{\"KIND\":" + std::to_string(kind) + "}");
  }
  // A start refused outright gives -1, unlike a busy one, which is retried and ends in 1.
  EXPECT_EQ(read(5, nullptr), -1);
  EXPECT_THAT(engine_testing::readText(log),
              HasSubstr("getBmcBackupData bmcCommand(start) error : -1"));
}

TEST_F(ConfigBlockTest, ReadBufferGrowsPast2048AndStaysTerminated) {
  // 2047 bytes and the terminator fill 2048 exactly, 2048 bytes need one more, and 3100 lies well
  // past the boundary.
  for (size_t n : {2047u, 2048u, 3100u}) {
    ASSERT_EQ(setBmcBackupData(KindAlert, document(n).c_str()), 0);
    std::string back;
    ASSERT_EQ(read(KindAlert, &back), 0);
    EXPECT_EQ(back, document(n)) << n;
  }
}

TEST_F(ConfigBlockTest, BusyStartIsRetriedFiveTimesTwoSecondsApart) {
  // Each start runs the request layer's ten attempts: two starts refused, the third accepted.
  machine.script_completion_codes(0x3E, 0x34, {0}, std::vector<uint8_t>(20, 0x80));
  // Two refused starts of ten attempts and one accepted attempt make the 21 requests; the two
  // waits of 2000 ms between starts make 4000.
  EXPECT_EQ(setBmcBackupData(KindBasic, "{}"), 0);
  EXPECT_EQ(sent(0x34, 0).size(), 21u);
  EXPECT_EQ(clock.slept_ms_total(), 4000u);

  // Fifty busy answers use up all five starts of ten attempts. A wait follows each of the five,
  // the last included, hence 5 * 2000 on top of the 4000 already slept. The result is 1, and the
  // caller still gets a terminated, empty text.
  machine.script_completion_codes(0x3E, 0x35, {0}, std::vector<uint8_t>(50, 0x80));
  std::string back = "unchanged";
  EXPECT_EQ(read(KindBasic, &back), 1);
  EXPECT_EQ(back, "");
  EXPECT_EQ(sent(0x35, 0).size(), 50u);
  EXPECT_EQ(sent(0x35, 3).size(), 0u);  // nothing started, nothing ended
  EXPECT_EQ(clock.slept_ms_total(), 4000u + 5 * 2000u);
  EXPECT_THAT(engine_testing::readText(log),
              HasSubstr("GetBmcBackupData bmcCommand(start) retry timeout : 5"));
}

TEST_F(ConfigBlockTest, AnotherProgramsTransferMakesTheStartBusy) {
  // A second handle starts a read and leaves it open. The write below is then held off as busy,
  // though it is a different command, until that read is ended with the handle the start returned
  // in reply[3].
  platform::device::Handle other = platform::device::open("IPMIDEV");
  ASSERT_TRUE(other.valid());
  const uint8_t start[] = {0xF8, 0x35, 0, KindNetwork};
  uint8_t reply[127];
  uint32_t returned = 0;
  ASSERT_TRUE(other.ioctl(0x810C2004, start, sizeof start, reply, sizeof reply, &returned));
  ASSERT_EQ(reply[2], 0x00);

  EXPECT_EQ(setBmcBackupData(KindNetwork, "{}"), 1);
  EXPECT_THAT(engine_testing::readText(log),
              HasSubstr("SetBmcBackupData bmcCommand(start) retry timeout : 5"));
  EXPECT_THAT(engine_testing::readText(log), HasSubstr("retry!!! CC:[80] count:[9]"));

  const uint8_t end[] = {0xF8, 0x35, 3, reply[3]};
  ASSERT_TRUE(other.ioctl(0x810C2004, end, sizeof end, reply, sizeof reply, &returned));
  EXPECT_EQ(setBmcBackupData(KindNetwork, "{}"), 0);
}

TEST_F(ConfigBlockTest, PreparationIsPolledOnceASecond) {
  struct Case {
    int pending;
    bool fails;
    int result;
    const char* message;
  };
  // The limit is 20 polls: 19 pending answers still leave one for the ready status, while 20 use
  // them all up. A failed status stops the polling at once, so the last case sleeps only for its
  // two pending answers.
  const Case cases[] = {
      {3, false, 0, nullptr},
      {19, false, 0, nullptr},
      {20, false, -1, "GetBmcBackupData retry count over : 20"},
      {2, true, -1, "GetBmcBackupData Prep error"},
  };
  ASSERT_EQ(setBmcBackupData(KindEco, "{\"ECOCONFIG\":{}}"), 0);
  for (const Case& c : cases) {
    // A clock for this case alone, so the slept time counts from zero.
    platform::clock::TestClock local;
    machine.clear_journal();
    std::vector<uint8_t> statuses(c.pending, 1);
    if (c.fails) statuses.push_back(2);
    scriptStatus(0x35, 1, statuses);
    std::string back;
    EXPECT_EQ(read(KindEco, &back), c.result) << c.pending;
    EXPECT_EQ(local.slept_ms_total(), 1000u * std::min(c.pending, 20)) << c.pending;
    EXPECT_EQ(sent(0x35, 3).size(), 1u) << c.pending;  // ended in every case
    if (c.message) {
      EXPECT_THAT(engine_testing::readText(log), HasSubstr(c.message));
    } else {
      EXPECT_EQ(back, "{\"ECOCONFIG\":{}}");
    }
    machine.clear_knobs();
  }
}

TEST_F(ConfigBlockTest, CompletionIsPolledOnceASecond) {
  struct Case {
    int pending;
    bool fails;
    int result;
    const char* message;
  };
  // Completion allows 70 polls a second apart, so the second case waits the full 70000 ms before
  // giving up. The third waits once and stops at the failed status.
  const Case cases[] = {
      {5, false, 0, nullptr},
      {70, false, -1, "setBmcBackup comp retry count over : 70"},
      {1, true, -1, "Comp error is_comp : 2"},
  };
  for (const Case& c : cases) {
    platform::clock::TestClock local;
    ASSERT_EQ(setBmcBackupData(KindOperation, "old"), 0);
    std::vector<uint8_t> statuses(c.pending, 1);
    if (c.fails) statuses.push_back(2);
    scriptStatus(0x34, 3, statuses);
    EXPECT_EQ(setBmcBackupData(KindOperation, "new"), c.result) << c.pending;
    EXPECT_EQ(local.slept_ms_total(), 1000u * c.pending) << c.pending;
    if (c.message) {
      EXPECT_THAT(engine_testing::readText(log), HasSubstr(c.message));
    }
    machine.clear_knobs();
    std::string back;
    ASSERT_EQ(read(KindOperation, &back), 0);
    // The new text takes effect only when the completion succeeds; after a timeout or a failed
    // status the block still holds the old one.
    EXPECT_EQ(back, c.result == 0 ? "new" : "old");
  }
}

TEST_F(ConfigBlockTest, ACompletionReplyLongerThanFourBytesDoesNotEndTheWait) {
  // A status of 0 would normally mean complete, but the extra byte makes each reply five bytes
  // long and it is not accepted. Two such replies cost two waits, and the simulator's own
  // four-byte reply to the third poll ends the write.
  machine.script(sim::Target::Bmc, {0x3E, 0x34, {3}},
                 {sim::Answer::reply({0, 0xEE}), sim::Answer::reply({0, 0xEE})});
  EXPECT_EQ(setBmcBackupData(KindEco, "{\"ECOCONFIG\":{}}"), 0);
  EXPECT_EQ(sent(0x34, 3).size(), 3u);
  EXPECT_EQ(clock.slept_ms_total(), 2000u);
}

TEST_F(ConfigBlockTest, AFailedChunkFailsTheTransferButEndsIt) {
  ASSERT_EQ(setBmcBackupData(KindBattery, document(100).c_str()), 0);
  // The first chunk arrives whole and the second is cut to 12 bytes. The read must fail yet still
  // send its end request, or the transfer would stay open and keep later starts busy.
  machine.script(sim::Target::Bmc, {0x3E, 0x35, {2}},
                 {sim::Answer::normal(), sim::Answer::cut(12)});
  EXPECT_EQ(read(KindBattery, nullptr), -1);
  EXPECT_THAT(engine_testing::readText(log), HasSubstr("bmcCommand(read) short response : 12"));
  EXPECT_EQ(sent(0x35, 3).size(), 1u);

  // The driver gets no answer to the second chunk, whatever its own retries.
  machine.clear_journal();
  machine.script(
      sim::Target::Bmc, {0x3E, 0x34, {1}},
      {sim::Answer::normal(), sim::Answer::drop(), sim::Answer::drop(), sim::Answer::drop()});
  // This text is 34 bytes and would need three chunks, so the failure falls in the middle of the
  // transfer.
  EXPECT_EQ(setBmcBackupData(KindBattery, "{\"BATTERYCONFIG\":{\"CHANGED\":true}}"), -1);
  EXPECT_THAT(engine_testing::readText(log), HasSubstr("bmcCommand(write) error : -1"));
  EXPECT_EQ(sent(0x34, 2).size(), 1u);  // ended
  EXPECT_EQ(sent(0x34, 3).size(), 0u);  // no completion wait after a failure
  machine.clear_knobs();
  std::string back;
  ASSERT_EQ(read(KindBattery, &back), 0);
  // An aborted write leaves the earlier document whole, with no mixture of old and new chunks.
  EXPECT_EQ(back, document(100));
}

// A BMC that never marks a last chunk: the read stops at its bound with a terminated text.
TEST(ConfigBlockBoundTest, AReadThatNeverEndsIsBoundedAndTerminated) {
  testing_support::TempSysroot root;
  engine_testing::FakeTransport bmc;
  // Byte 3 depends on the phase: the handle for the start, and 0 otherwise, which reads as ready
  // for the preparation and as not the last for a chunk. Each chunk is 4 header bytes and 16
  // letters. Nothing is ever busy or pending, so this test needs no test clock.
  bmc.serve([](uint32_t, const std::vector<uint8_t>& request) {
    engine_testing::Reply reply{0, {0xFC, request[1], 0x00, 0x00}};
    if (request[2] == 0) reply.bytes[3] = 9;  // the handle
    if (request[2] == 2) reply.bytes.resize(20, 'A');
    return reply;
  });
  char* raw = nullptr;
  EXPECT_EQ(getBmcBackupData(KindBasic, &raw), -1);
  std::unique_ptr<char, FreeText> owned(raw);
  ASSERT_NE(raw, nullptr);
  const size_t length = std::strlen(raw);
  // The text gathered so far is handed back although the result is -1. strlen is only valid here
  // because the buffer is terminated at the bound too.
  EXPECT_GT(length, 4096u);
  EXPECT_LT(length, engine::kBlockReadLimit);
  size_t ends = std::count_if(bmc.sent().begin(), bmc.sent().end(),
                              [](auto& s) { return s.request[2] == 3; });
  EXPECT_EQ(ends, 1u);
}

}  // namespace
