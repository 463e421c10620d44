#include "engine/config_block.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_log.h"
#include "engine/tests/fake_transport.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/config_block_store.h"

namespace {

using engine_testing::FakeTransport;
using engine_testing::Reply;
using engine_testing::Sent;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct FreeText {
  void operator()(char* p) const { std::free(p); }
};

std::string logText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A document of n bytes that shows a misplaced chunk.
std::string document(size_t n) {
  std::string text;
  for (size_t i = 0; text.size() < n; ++i) text += "{\"K" + std::to_string(i) + "\":" + std::to_string(i * 7) + "}";
  text.resize(n);
  return text;
}

class ConfigBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogFilePath(log.c_str());
    bmc.serve([this](uint32_t, const std::vector<uint8_t>& request) {
      auto bytes = store.handle(request);
      return bytes ? Reply{0, *bytes} : Reply{-3, {}};
    });
  }

  // Requests of one command and phase, in the order sent.
  std::vector<Sent> sentOf(uint8_t command, uint8_t phase) const {
    std::vector<Sent> found;
    for (const Sent& s : bmc.sent())
      if (s.request[1] == command && s.request[2] == phase) found.push_back(s);
    return found;
  }

  int read(uint8_t kind, std::string* out) {
    char* raw = nullptr;
    int rc = getBmcBackupData(kind, &raw);
    std::unique_ptr<char, FreeText> owned(raw);
    if (raw && out) *out = raw;
    return rc;
  }

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  FakeTransport bmc;
  sim::ConfigBlockStore store;
  std::string log = root.file("BMC_Access.txt");
};

TEST_F(ConfigBlockTest, A4KiBDocumentIsWrittenAndReadBackIntact) {
  const std::string text = document(4096);
  EXPECT_EQ(setBmcBackupData(KindNetwork, text.c_str()), 0);
  EXPECT_EQ(store.text(KindNetwork), text);
  EXPECT_EQ(sentOf(0x34, 1).size(), 256u);

  std::string back;
  EXPECT_EQ(read(KindNetwork, &back), 0);
  EXPECT_EQ(back, text);
  EXPECT_EQ(sentOf(0x35, 2).size(), 256u);
  EXPECT_FALSE(store.transferOpen());
  EXPECT_EQ(clock.sleep_count(), 0u);
}

TEST_F(ConfigBlockTest, WriteChunksCarryOffsetAndOnlyTheTextBytes) {
  struct Case {
    size_t length;
    std::vector<size_t> request_lengths;
  };
  const Case cases[] = {{32, {24, 24}}, {33, {24, 24, 9}}, {0, {8}}, {5, {13}}};
  for (const Case& c : cases) {
    FakeTransport local;
    local.serve([this](uint32_t, const std::vector<uint8_t>& request) {
      return Reply{0, *store.handle(request)};
    });
    const std::string text = document(c.length);
    ASSERT_EQ(setBmcBackupData(KindBasic, text.c_str()), 0) << c.length;
    std::vector<size_t> lengths;
    uint32_t expected_offset = 0;
    for (const Sent& s : local.sent()) {
      if (s.request[1] != 0x34 || s.request[2] != 1) continue;
      lengths.push_back(s.request.size());
      uint32_t offset = s.request[4] | s.request[5] << 8 | s.request[6] << 16 | s.request[7] << 24;
      EXPECT_EQ(offset, expected_offset);
      expected_offset += 16;
    }
    EXPECT_EQ(lengths, c.request_lengths) << c.length;
    EXPECT_EQ(store.text(KindBasic), text);
  }
}

TEST_F(ConfigBlockTest, EveryKindHasItsOwnBlock) {
  const uint8_t kinds[] = {KindBasic,     KindUserAccount, KindNetwork,        KindAlert,
                           KindOperation, KindEco,         KindBattery,        KindExtension,
                           KindNetworkStandby, KindPowerCapping};
  for (uint8_t kind : kinds)
    ASSERT_EQ(setBmcBackupData(kind, ("{\"KIND\":" + std::to_string(kind) + "}").c_str()), 0);
  for (uint8_t kind : kinds) {
    std::string back;
    ASSERT_EQ(read(kind, &back), 0);
    EXPECT_EQ(back, "{\"KIND\":" + std::to_string(kind) + "}");
  }
  EXPECT_EQ(read(5, nullptr), -1);
  EXPECT_THAT(logText(log), HasSubstr("getBmcBackupData bmcCommand(start) error : -1"));
}

TEST_F(ConfigBlockTest, ReadBufferGrowsPast2048AndStaysTerminated) {
  for (size_t n : {2047u, 2048u, 3100u}) {
    store.setText(KindAlert, document(n));
    std::string back;
    ASSERT_EQ(read(KindAlert, &back), 0);
    EXPECT_EQ(back, document(n)) << n;
  }
}

TEST_F(ConfigBlockTest, BusyStartIsRetriedFiveTimesTwoSecondsApart) {
  // Each start is ten attempts of the request layer: two starts refused, the third accepted.
  store.knobs().busy_starts = 20;
  EXPECT_EQ(setBmcBackupData(KindBasic, "{}"), 0);
  EXPECT_EQ(sentOf(0x34, 0).size(), 21u);
  EXPECT_EQ(clock.slept_ms_total(), 4000u);

  store.knobs().busy_starts = 1000;
  std::string back = "unchanged";
  EXPECT_EQ(read(KindBasic, &back), 1);
  EXPECT_EQ(back, "");
  EXPECT_EQ(sentOf(0x35, 0).size(), 50u);
  EXPECT_EQ(sentOf(0x35, 3).size(), 0u);  // nothing started, nothing ended
  EXPECT_EQ(clock.slept_ms_total(), 4000u + 5 * 2000u);
  EXPECT_THAT(logText(log), HasSubstr("GetBmcBackupData bmcCommand(start) retry timeout : 5"));
}

TEST_F(ConfigBlockTest, AnotherTransferInProgressMakesTheStartBusy) {
  store.handle({0xF8, 0x35, 0, KindNetwork});  // someone else's read, never ended
  EXPECT_EQ(setBmcBackupData(KindNetwork, "{}"), 1);
  EXPECT_THAT(logText(log), HasSubstr("SetBmcBackupData bmcCommand(start) retry timeout : 5"));
  EXPECT_THAT(logText(log), HasSubstr("retry!!! CC:[80] count:[9]"));
}

TEST_F(ConfigBlockTest, PreparationIsPolledOnceASecond) {
  struct Case {
    int pending;
    bool fails;
    int result;
    const char* message;
  };
  const Case cases[] = {
      {3, false, 0, nullptr},
      {19, false, 0, nullptr},
      {20, false, -1, "GetBmcBackupData retry count over : 20"},
      {2, true, -1, "GetBmcBackupData Prep error"},
  };
  store.setText(KindUserAccount, "{\"USERACCOUNTCONFIG\":{}}");
  for (const Case& c : cases) {
    platform::clock::TestClock local;
    store.knobs().prep_pending = c.pending;
    store.knobs().prep_fails = c.fails;
    std::string back;
    EXPECT_EQ(read(KindUserAccount, &back), c.result) << c.pending;
    EXPECT_EQ(local.slept_ms_total(), 1000u * std::min(c.pending, 20)) << c.pending;
    EXPECT_FALSE(store.transferOpen()) << c.pending;  // ended in every case
    if (c.message) {
      EXPECT_THAT(logText(log), HasSubstr(c.message));
    } else {
      EXPECT_EQ(back, "{\"USERACCOUNTCONFIG\":{}}");
    }
    store.knobs() = {};
  }
}

TEST_F(ConfigBlockTest, CompletionIsPolledOnceASecond) {
  struct Case {
    int pending;
    bool fails;
    int result;
    const char* message;
  };
  const Case cases[] = {
      {5, false, 0, nullptr},
      {70, false, -1, "setBmcBackup comp retry count over : 70"},
      {1, true, -1, "Comp error is_comp : 2"},
  };
  for (const Case& c : cases) {
    platform::clock::TestClock local;
    store.setText(KindOperation, "old");
    store.knobs().comp_pending = c.pending;
    store.knobs().comp_fails = c.fails;
    EXPECT_EQ(setBmcBackupData(KindOperation, "new"), c.result) << c.pending;
    EXPECT_EQ(local.slept_ms_total(), 1000u * c.pending) << c.pending;
    EXPECT_EQ(store.text(KindOperation), c.result == 0 ? "new" : "old");
    if (c.message) {
      EXPECT_THAT(logText(log), HasSubstr(c.message));
    }
    store.knobs() = {};
  }
}

TEST_F(ConfigBlockTest, ACompletionReplyLongerThanFourBytesDoesNotEndTheWait) {
  int padded = 2;
  bmc.serve([&](uint32_t, const std::vector<uint8_t>& request) {
    if (request[1] == 0x34 && request[2] == 3 && padded > 0) {
      --padded;
      return Reply{0, {0xFC, 0x34, 0x00, 0x00, 0xEE}};
    }
    return Reply{0, *store.handle(request)};
  });
  EXPECT_EQ(setBmcBackupData(KindEco, "{\"ECOCONFIG\":{}}"), 0);
  EXPECT_EQ(sentOf(0x34, 3).size(), 3u);
  EXPECT_EQ(clock.slept_ms_total(), 2000u);
}

TEST_F(ConfigBlockTest, AFailedChunkFailsTheTransferButEndsIt) {
  store.setText(KindBattery, document(100));
  store.knobs().short_chunks = 1;
  EXPECT_EQ(read(KindBattery, nullptr), -1);
  EXPECT_THAT(logText(log), HasSubstr("bmcCommand(read) short response : 12"));
  EXPECT_FALSE(store.transferOpen());

  // A dropped reply to the second chunk: the start, preparation and first chunk went through.
  int requests = 0;
  bmc.serve([&](uint32_t, const std::vector<uint8_t>& request) {
    if (++requests == 4) return Reply{-3, {}};
    return Reply{0, *store.handle(request)};
  });
  EXPECT_EQ(setBmcBackupData(KindBattery, document(100).c_str()), -1);
  EXPECT_THAT(logText(log), HasSubstr("bmcCommand(write) error : -1"));
  EXPECT_FALSE(store.transferOpen());
  EXPECT_EQ(sentOf(0x34, 3).size(), 0u);  // no completion wait after a failure
}

TEST_F(ConfigBlockTest, AReadThatNeverEndsIsBoundedAndTerminated) {
  bmc.serve([](uint32_t, const std::vector<uint8_t>& request) {
    Reply reply{0, {0xFC, request[1], 0x00, 0x00}};
    if (request[2] == 0) reply.bytes[3] = 9;  // the handle
    if (request[2] == 2) reply.bytes.resize(20, 'A');
    return reply;
  });
  char* raw = nullptr;
  EXPECT_EQ(getBmcBackupData(KindBasic, &raw), -1);
  std::unique_ptr<char, FreeText> owned(raw);
  ASSERT_NE(raw, nullptr);
  size_t length = std::strlen(raw);
  EXPECT_GT(length, 4096u);
  EXPECT_LT(length, engine::kBlockReadLimit);
  EXPECT_EQ(sentOf(0x35, 3).size(), 1u);
}

}  // namespace
