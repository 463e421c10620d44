#include "engine/ipmi_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/ipmiaccess/brastow.h"
#include "engine/engine_log.h"
#include "engine/machine_info.h"
#include "engine/tests/fake_transport.h"
#include "engine/tests/read_text.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/instance_guard.h"
#include "engine/tests/fresh_engine.h"

namespace {

using engine_testing::answer;
using engine_testing::FakeTransport;
using engine_testing::readLines;
using engine_testing::Reply;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<std::string> linesWith(const std::string& path, const std::string& text) {
  std::vector<std::string> found;
  for (auto& line : readLines(path))
    if (line.find(text) != std::string::npos) found.push_back(line.substr(line.find(" : ") + 3));
  return found;
}

// What another thread finds the request lock to be: free (it takes it and lets it go) or held.
platform::NamedMutex::WaitResult anotherThreadTakesTheRequestLock() {
  using platform::NamedMutex;
  NamedMutex::WaitResult took = NamedMutex::WaitResult::Failed;
  std::thread([&took] {
    NamedMutex mutex;
    if (mutex.create(engine::kIpmiMutexName) != NamedMutex::Status::Ok) return;
    took = mutex.wait(0);
    if (took == NamedMutex::WaitResult::Acquired) mutex.release();
  }).join();
  return took;
}

std::array<uint8_t, 20> lastError() {
  std::array<uint8_t, 20> record{};
  getAgentLastError(record.data());
  return record;
}

class RequestLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_testing::freshEngine();
    setLogFilePath(log.c_str());
  }

  int send(std::vector<uint8_t> request) {
    BmcCommandDesc desc{request.data(), response.data(), static_cast<uint8_t>(request.size()), 0};
    int rc = bmcCommand(&desc);
    responseLength = desc.responseLength;
    return rc;
  }

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  FakeTransport bmc;
  std::string log = root.file("BMC_Access.txt");
  std::array<uint8_t, engine::kIpmiBufferSize> response{};
  uint8_t responseLength = 0;
};

TEST_F(RequestLayerTest, ReturnsTheReplyOfASuccessfulRequest) {
  bmc.script({answer(0x00, {0x20, 0x81})});
  EXPECT_EQ(send({0x18, 0x01}), 0);
  EXPECT_EQ(responseLength, 5);
  EXPECT_EQ(response[3], 0x20);
  ASSERT_EQ(bmc.sent().size(), 1u);
  EXPECT_EQ(bmc.sent()[0].code, kIpmiIoctlDefault);
  EXPECT_EQ(lastError()[0], 0);  // nothing failed yet
}

TEST_F(RequestLayerTest, BusyIsRetriedAfterOneSecondEach) {
  bmc.script({answer(0xC0), answer(0xC0), answer(0xC0), answer(0x00)});
  EXPECT_EQ(send({0x18, 0x01}), 0);
  EXPECT_EQ(bmc.sent().size(), 4u);
  EXPECT_EQ(clock.sleep_count(), 3u);
  EXPECT_EQ(clock.slept_ms_total(), 3000u);
  EXPECT_EQ(lastError()[0], 0);
  EXPECT_THAT(linesWith(log, "retry!!!"), ::testing::IsEmpty());
}

// While a request waits out a busy BMC the request lock is free, also where this thread held it
// over a sequence of requests: other threads and processes have their requests answered
// meanwhile. The thread holds it again, as before, once the wait is over.
TEST_F(RequestLayerTest, ABusyWaitHoldsNoOtherRequestBack) {
  using platform::NamedMutex;
  std::vector<NamedMutex::WaitResult> duringWaits;
  clock.on_each_sleep([&](uint32_t) { duringWaits.push_back(anotherThreadTakesTheRequestLock()); });
  for (const bool heldOverASequence : {false, true}) {
    SCOPED_TRACE(heldOverASequence ? "held over a sequence" : "one request");
    duringWaits.clear();
    bmc.script({answer(0xC0), answer(0xC0), answer(0x00)});
    std::optional<engine::LibraryLock> sequence;
    if (heldOverASequence) sequence.emplace(engine::kIpmiMutexName);
    EXPECT_EQ(send({0x18, 0x01}), 0);
    EXPECT_THAT(duringWaits,
                ElementsAre(NamedMutex::WaitResult::Acquired, NamedMutex::WaitResult::Acquired));
    EXPECT_EQ(anotherThreadTakesTheRequestLock(), heldOverASequence
                                                      ? NamedMutex::WaitResult::Timeout
                                                      : NamedMutex::WaitResult::Acquired);
  }
}

// A caller that took the request lock itself (bmc_LockMutex) to keep its requests together keeps
// it through their busy answers, with or without the library's own sequence inside or around its
// hold: the wait holds the lock for its second, and no other thread has it before
// bmc_UnlockMutex. Once the caller's hold is gone, the library's own levels are lent out again.
TEST_F(RequestLayerTest, ABusyWaitKeepsTheCallersOwnHold) {
  using platform::NamedMutex;
  using enum NamedMutex::WaitResult;
  enum class Sequence { None, InsideTheCallersHold, AroundTheCallersHold };
  std::vector<NamedMutex::WaitResult> duringWaits;
  clock.on_each_sleep([&](uint32_t ms) {
    EXPECT_EQ(ms, engine::kBusyWaitMs);
    duringWaits.push_back(anotherThreadTakesTheRequestLock());
  });
  const std::pair<const char*, Sequence> cases[] = {
      {"the caller's hold alone", Sequence::None},
      {"the library's sequence inside the caller's hold", Sequence::InsideTheCallersHold},
      {"the library's sequence around the caller's hold", Sequence::AroundTheCallersHold},
  };
  for (const auto& [name, sequence] : cases) {
    SCOPED_TRACE(name);
    MutexHandle caller = nullptr;
    ASSERT_EQ(bmc_CreateMutex(&caller, engine::kIpmiMutexName), 0);
    std::optional<engine::LibraryLock> library;
    if (sequence == Sequence::AroundTheCallersHold) library.emplace(engine::kIpmiMutexName);
    ASSERT_EQ(bmc_LockMutex(caller, 0), 0);
    if (sequence == Sequence::InsideTheCallersHold) library.emplace(engine::kIpmiMutexName);

    duringWaits.clear();
    bmc.script({answer(0xC0), answer(0xC0), answer(0x00)});
    EXPECT_EQ(send({0x18, 0x01}), 0);
    EXPECT_THAT(duringWaits, ElementsAre(Timeout, Timeout));
    EXPECT_EQ(anotherThreadTakesTheRequestLock(), Timeout);

    if (sequence == Sequence::InsideTheCallersHold) library.reset();
    bmc_UnlockMutex(caller);
    duringWaits.clear();
    bmc.script({answer(0xC0), answer(0x00)});
    EXPECT_EQ(send({0x18, 0x01}), 0);
    EXPECT_THAT(duringWaits, ElementsAre(Acquired));
    EXPECT_EQ(anotherThreadTakesTheRequestLock(), library ? Timeout : Acquired);
    library.reset();
    EXPECT_EQ(anotherThreadTakesTheRequestLock(), Acquired);
    bmc_FreeMutex(caller);
  }
}

// "Not now" is waited out in time, not counted in askings: each kind is asked again a second
// after it was asked, a moment of it costs the request nothing, and the request gives up once the
// BMC has given it no word for five seconds, saying what the BMC answered. A silence that the
// driver reports only after its own timeout costs two askings, not ten.
TEST_F(RequestLayerTest, NotNowIsWaitedOutInTime) {
  struct Case {
    uint8_t code;
    int64_t costMs;  // how long each answer takes to come
    size_t notNow;   // answers of it before the BMC answers; SIZE_MAX: every answer
    size_t sent;
    int64_t tookMs;
    const char* said;  // the line that gives the request up; none when it ended well
  };
  constexpr size_t kEvery = SIZE_MAX;
  const Case cases[] = {
      {0xC0, 0, 3, 4, 3000, nullptr},
      {0xD2, 0, 2, 3, 2000, nullptr},
      {0xCE, 0, 4, 5, 4000, nullptr},
      {0xD0, 0, 1, 2, 1000, nullptr},
      {0xD1, 0, 1, 2, 1000, nullptr},
      {0xC3, 0, 1, 2, 1000, nullptr},
      {0xD2, 300, 3, 4, 3300, nullptr},  // asked a second after it was asked, not after it came
      {0xC0, 0, kEvery, 6, 5000, "Busy (C0) from the BMC (asked 6 times in 5000 ms): given up"},
      {0xD2, 0, kEvery, 6, 5000,
       "Initialising (D2) from the BMC (asked 6 times in 5000 ms): given up"},
      {0xC3, 4000, kEvery, 2, 8000,
       "No answer from the BMC (timeout C3) (asked 2 times in 8000 ms): given up"},
      {0xC3, 6000, kEvery, 1, 6000,
       "No answer from the BMC (timeout C3) (asked once in 6000 ms): given up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.code) << std::dec << " for "
                                    << (c.notNow == kEvery ? 0 : c.notNow) << " at " << c.costMs);
    FakeTransport local;
    size_t asked = 0;
    local.serve([&](uint32_t, const std::vector<uint8_t>&) {
      clock.advance_ms(c.costMs);
      return asked++ < c.notNow ? answer(c.code) : answer(0x00, {0x20});
    });
    const int64_t began = clock.elapsed_ms();
    const size_t lines = readLines(log).size();
    EXPECT_EQ(send({0x18, 0x01}), c.said ? -1 : 0);
    EXPECT_EQ(local.sent().size(), c.sent);
    EXPECT_EQ(clock.elapsed_ms() - began, c.tookMs);
    const std::vector<std::string> all = readLines(log);
    const std::string written = testing::PrintToString(
        std::vector<std::string>(all.begin() + static_cast<long>(lines), all.end()));
    if (c.said) {
      EXPECT_THAT(written, HasSubstr(c.said));
      auto record = lastError();
      EXPECT_THAT(std::vector<uint8_t>(record.begin(), record.begin() + 4),
                  ElementsAre(7, 0x18, 0x01, c.code));
    } else {
      EXPECT_THAT(written, Not(HasSubstr("given up")));
    }
  }
}

// A word of the BMC (a refusal, asked again at once) in the middle of "not now" starts its five
// seconds again.
TEST_F(RequestLayerTest, AWordOfTheBmcStartsItsPatienceAgain) {
  bmc.script({answer(0xD2), answer(0xD2), answer(0xD2), answer(0xD2), answer(0xC1), answer(0xD2),
              answer(0xD2), answer(0xD2), answer(0xD2), answer(0x00)});
  EXPECT_EQ(send({0x18, 0x01}), 0);
  EXPECT_EQ(bmc.sent().size(), 10u);
  EXPECT_EQ(clock.slept_ms_total(), 8000u);
}

TEST_F(RequestLayerTest, AFailingCompletionCodeIsTriedTenTimes) {
  bmc.script({answer(0xC1)});
  EXPECT_EQ(send({0x2C, 0x02, 0x11}), -1);
  EXPECT_EQ(bmc.sent().size(), 10u);
  EXPECT_EQ(clock.sleep_count(), 0u);
  auto retries = linesWith(log, "retry!!!");
  ASSERT_EQ(retries.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_THAT(retries[i], ::testing::StartsWith("_ipmiAccess("));
    EXPECT_THAT(retries[i], HasSubstr(") : retry!!! CC:[C1] count:[" + std::to_string(i) + "]"));
  }
  auto record = lastError();
  EXPECT_THAT(std::vector<uint8_t>(record.begin(), record.begin() + 5),
              ElementsAre(7, 0x2C, 0x02, 0xC1, 0x11));
}

// The same bytes with a cancelled reservation can never succeed: one attempt, recorded, and the
// caller reserves again.
TEST_F(RequestLayerTest, ACancelledReservationIsNotSentAgain) {
  bmc.script({answer(0xC5), answer(0x00)});
  EXPECT_EQ(send({0x28, 0x23, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0xFF}), -1);
  EXPECT_EQ(bmc.sent().size(), 1u);
  EXPECT_THAT(linesWith(log, "retry!!!"), ::testing::IsEmpty());
  auto record = lastError();
  EXPECT_THAT(std::vector<uint8_t>(record.begin(), record.begin() + 5),
              ElementsAre(7, 0x28, 0x23, 0xC5, 0x01));
}

TEST_F(RequestLayerTest, AFailureFollowedBySuccessSucceeds) {
  bmc.script({answer(0xFF), answer(0x00)});
  EXPECT_EQ(send({0x18, 0x01}), 0);
  EXPECT_EQ(bmc.sent().size(), 2u);
  EXPECT_EQ(linesWith(log, "retry!!!").size(), 1u);
}

// 0xD5 to a 5-byte parameter read is an answer, not a fault: no retry, no record, no line.
TEST_F(RequestLayerTest, UnsupportedParameterStopsAtOnceOnlyForItsRequests) {
  struct Case {
    std::vector<uint8_t> request;
    size_t attempts;
  };
  const Case cases[] = {
      {{0x10, 0x13, 0x01, 0x00, 0x00}, 1},   // Get PEF Configuration Parameters, parameter 1
      {{0x18, 0x99, 0x05, 0x00, 0x00}, 1},   // NetFn 0x06
      {{0x30, 0x40, 0x05, 0x00, 0x00}, 1},   // command 0x40
      {{0x10, 0x13, 0x02, 0x00, 0x00}, 10},  // another parameter
      {{0x10, 0x13, 0x01, 0x00}, 10},        // not 5 bytes
  };
  for (const Case& c : cases) {
    FakeTransport local;
    local.script({answer(0xD5)});
    setAgentLastError(0, 0, 0, 0);
    EXPECT_EQ(send(c.request), -1);
    EXPECT_EQ(local.sent().size(), c.attempts) << int(c.request[1]);
    EXPECT_EQ(lastError()[0], c.attempts == 1 ? 0 : 7) << int(c.request[1]);
  }
  EXPECT_EQ(linesWith(log, "retry!!!").size(), 20u);
}

// A commit write that a BMC without rollback refuses, a FRU count a BMC does not take and a FRU
// read past the device's end are answers their callers go on from: no retry, no record, no line.
// Anything else is retried.
TEST_F(RequestLayerTest, RefusalsTheCallerHandlesStopAtOnce) {
  struct Case {
    std::vector<uint8_t> request;
    uint8_t code;
    size_t attempts;
  };
  const Case cases[] = {
      {{0x10, 0x12, 0x00, 0x02}, 0x80, 1},        // PEF commit write
      {{0x30, 0x01, 0x02, 0x00, 0x02}, 0x82, 1},  // LAN commit write, channel 2
      {{0x00, 0x08, 0x00, 0x02}, 0xCC, 1},        // boot options commit write
      {{0x10, 0x12, 0x00, 0x02}, 0xD5, 1},
      {{0x10, 0x12, 0x00, 0x02}, 0xC9, 1},
      {{0x28, 0x11, 0x02, 0x00, 0x00, 0x20}, 0xCA, 1},  // Read FRU Data
      {{0x28, 0x11, 0x02, 0x00, 0x00, 0x20}, 0xC8, 1},
      {{0x28, 0x12, 0x02, 0x00, 0x00, 0x01, 0x02}, 0xC7, 1},  // Write FRU Data
      {{0x10, 0x12, 0x00, 0x02}, 0xC3, 6},                    // a timeout is waited out
      {{0x30, 0x01, 0x02, 0x00, 0x02}, 0x81, 10},             // the set is held elsewhere
      {{0x10, 0x12, 0x00, 0x00}, 0x80, 10},                   // set complete is no commit write
      {{0x10, 0x12, 0x01, 0x02}, 0x80, 10},                   // another parameter
      {{0x28, 0x11, 0x02, 0x00, 0x04, 0x20}, 0xC9, 1},        // a read past the end
      {{0x28, 0x12, 0x02, 0x00, 0x04, 0x01}, 0xC9, 10},       // a write is no read
      {{0x28, 0x40}, 0xCA, 10},                               // not a FRU command
  };
  size_t retried = 0;
  for (const Case& c : cases) {
    FakeTransport local;
    local.script({answer(c.code)});
    setAgentLastError(0, 0, 0, 0);
    EXPECT_EQ(send(c.request), -1);
    EXPECT_EQ(local.sent().size(), c.attempts) << testing::PrintToString(c.request) << int(c.code);
    EXPECT_EQ(lastError()[0], c.attempts == 1 ? 0 : 7) << testing::PrintToString(c.request);
    // The last asking of a "not now" gives the request up instead.
    if (c.attempts > 1) retried += c.code == 0xC3 ? c.attempts - 1 : c.attempts;
  }
  EXPECT_EQ(linesWith(log, "retry!!!").size(), retried);
}

TEST_F(RequestLayerTest, ShortResponsesAndTransportFailuresEndAtOnce) {
  bmc.script({Reply{0, {0x1C, 0x01}}});
  EXPECT_EQ(send({0x18, 0x01}), -1);
  EXPECT_EQ(bmc.sent().size(), 1u);
  auto record = lastError();
  EXPECT_THAT(std::vector<uint8_t>(record.begin(), record.begin() + 4),
              ElementsAre(6, 0x18, 0x01, 0x0F));

  bmc.script({Reply{-3, {}}});
  EXPECT_EQ(send({0x28, 0x40}), -1);
  EXPECT_EQ(bmc.sent().size(), 2u);
  EXPECT_EQ(lastError()[2], 0x01);  // a transport failure is not recorded
}

TEST_F(RequestLayerTest, RecordKeepsAtMost16RequestDataBytesOfTheLatestRequest) {
  bmc.script({answer(0x00)});
  std::vector<uint8_t> long_request{0x30, 0x01};
  for (uint8_t i = 0; i < 30; ++i) long_request.push_back(0xA0 + i);
  send(long_request);
  auto record = lastError();
  EXPECT_THAT(std::vector<uint8_t>(record.begin() + 4, record.end()),
              ElementsAreArray(long_request.begin() + 2, long_request.begin() + 18));

  send({0x30, 0x02, 0x55});  // a shorter request overwrites only its own bytes
  send({0x30, 0x03});        // a request without data copies nothing
  record = lastError();
  EXPECT_EQ(record[4], 0x55);
  EXPECT_EQ(record[5], 0xA1);
  EXPECT_EQ(record[19], 0xAF);
}

TEST_F(RequestLayerTest, DataLogDumpsEveryAttemptOnceEnabled) {
  bmc.script({answer(0xC0), answer(0x00, {0x42})});
  send({0x18, 0x01});
  EXPECT_THAT(linesWith(log, "putDataLog"), ::testing::IsEmpty());

  engine::enableDataLog();
  bmc.script({answer(0xC0), answer(0x00, {0x42})});
  send({0x18, 0x01});
  auto dumps = linesWith(log, "putDataLog");
  ASSERT_EQ(dumps.size(), 4u);
  EXPECT_THAT(dumps[0], HasSubstr("Input size  = 02 : 18 01 "));
  EXPECT_THAT(dumps[1], HasSubstr("Output size = 03 : 18 01 C0 "));
  EXPECT_THAT(dumps[3], HasSubstr("Output size = 04 : 18 01 00 42 "));
}

// Passwords and block texts stay out of the log and out of the error record, whichever way
// the request ends.
TEST_F(RequestLayerTest, SecretsNeverReachTheLogOrTheRecord) {
  engine::enableDataLog();
  // Set User Password: user 2, set password, "Secret#Pw".
  std::vector<uint8_t> set_password{0x18, 0x47, 0x02, 0x02};
  for (char ch : std::string("Secret#Pw")) set_password.push_back(static_cast<uint8_t>(ch));
  set_password.resize(20, 0);
  bmc.script({answer(0xCC)});
  EXPECT_EQ(send(set_password), -1);
  auto record = lastError();
  EXPECT_THAT(std::vector<uint8_t>(record.begin() + 4, record.end()), ::testing::Each(0));

  // A block write chunk and a block read reply (by the request, whatever byte 0 of the reply).
  std::vector<uint8_t> write{0xF8, 0x34, 0x01, 0x07, 0, 0, 0, 0};
  for (char ch : std::string("\"PASSWORD\":\"x\"}")) write.push_back(static_cast<uint8_t>(ch));
  bmc.script({answer(0x00)});
  EXPECT_EQ(send(write), 0);
  Reply chunk = answer(0x00, {0x00});
  for (char ch : std::string("Secret#Pw-------")) chunk.bytes.push_back(static_cast<uint8_t>(ch));
  chunk.bytes[0] = 0xFC;
  chunk.bytes[1] = 0x35;
  bmc.script({chunk});
  EXPECT_EQ(send({0xF8, 0x35, 0x02, 0x07, 0, 0, 0, 0, 16}), 0);

  const std::string all = engine_testing::readText(log);
  EXPECT_THAT(all, Not(HasSubstr("53 65 63")));  // "Sec"
  EXPECT_THAT(all, Not(HasSubstr("50 41 53")));  // "PAS"
  auto dumps = linesWith(log, "putDataLog");
  ASSERT_EQ(dumps.size(), 24u);
  EXPECT_THAT(dumps[0], HasSubstr("Input size  = 14 : 18 47 "));
  EXPECT_THAT(dumps[20], HasSubstr("Input size  = 17 : F8 34 "));
  EXPECT_THAT(dumps[22], HasSubstr("Input size  = 09 : F8 35 02 07 00 00 00 00 10 "));
  EXPECT_EQ(dumps[23].substr(dumps[23].find("Output")), "Output size = 14 : FC 35 ");
}

// A Get Device ID answer of 18 bytes with this firmware revision.
Reply deviceIdAnswer(uint8_t firmwareMinor) {
  return answer(0x00, {0x88, 0x01, 0x01, firmwareMinor, 0x02, 0xBF, 0xA5, 0x1C, 0x00, 0x01, 0x07,
                       0x00, 0x05, 0x00, 0x00});
}

TEST_F(RequestLayerTest, ControlCodeFollowsTheModuleSelection) {
  // Module 0 answers Get Device ID, module 1 does not: module 0 becomes the common module.
  bmc.serve([](uint32_t code, const std::vector<uint8_t>&) {
    return code == kIpmiIoctlModule1 ? Reply{-3, {}} : deviceIdAnswer(0x45);
  });
  int active0 = 5, active1 = 5;
  checkBmcModules(&active0, &active1);
  EXPECT_EQ(active0, 0);
  EXPECT_EQ(active1, -1);
  // The probe is getDeviceID's: the identification comes from the module that answered.
  EXPECT_EQ(linesWith(log, "***** getDeviceID() *****").size(), 2u);
  char firmware[6] = {}, auxiliary[6] = {};
  str_FwVersion(firmware, auxiliary);
  EXPECT_STREQ(firmware, "01.45");
  EXPECT_EQ(isBmcActive(0), 0);
  EXPECT_EQ(isBmcActive(1), -1);
  EXPECT_EQ(engine::ipmiControlCode(), kIpmiIoctlModule0);
  setBmcModule(1);
  EXPECT_EQ(engine::ipmiControlCode(), kIpmiIoctlModule1);
  setBmcModule(2);  // refused
  EXPECT_EQ(engine::ipmiControlCode(), kIpmiIoctlModule1);
  EXPECT_EQ(linesWith(log, "setBmcModule invalid argument : 2").size(), 1u);
  clearBmcModule();
  EXPECT_EQ(engine::ipmiControlCode(), kIpmiIoctlModule0);
}

TEST_F(RequestLayerTest, BothModulesActiveAskTheBmcWhichIsCommon) {
  for (uint8_t answer_byte : {uint8_t{1}, uint8_t{0}}) {
    bmc.serve([&](uint32_t code, const std::vector<uint8_t>& request) {
      if (request[1] == 0x17) {
        EXPECT_EQ(code, kIpmiIoctlModule0);
        return answer(0x00, {answer_byte});
      }
      return deviceIdAnswer(0x23);
    });
    int active0 = 5, active1 = 5;
    checkBmcModules(&active0, &active1);
    EXPECT_EQ(active0, 0);
    EXPECT_EQ(active1, 0);
    EXPECT_EQ(engine::ipmiControlCode(), answer_byte == 1 ? kIpmiIoctlModule0 : kIpmiIoctlModule1);
  }
}

TEST_F(RequestLayerTest, NoActiveModuleLeavesTheDefaultCode) {
  bmc.script({Reply{-2, {}}});
  int active0 = 5, active1 = 5;
  checkBmcModules(&active0, &active1);
  EXPECT_EQ(active0, -1);
  EXPECT_EQ(active1, -1);
  EXPECT_EQ(engine::ipmiControlCode(), kIpmiIoctlDefault);
  EXPECT_EQ(linesWith(log, "g_common_bmc_mod is -1").size(), 1u);

  // An answer of a length Get Device ID never has is no answer of a module.
  bmc.serve([](uint32_t, const std::vector<uint8_t>&) { return answer(0x00, {0x20}); });
  checkBmcModules(&active0, &active1);
  EXPECT_EQ(active0, -1);
  EXPECT_EQ(active1, -1);
  EXPECT_EQ(linesWith(log, "Response Data size is invalid.").size(), 2u);
}

TEST_F(RequestLayerTest, FailedModuleMask) {
  EXPECT_EQ(getErrorBmcMod(), -2);  // all bits until the first reset
  EXPECT_EQ(getErrorBmcMod(), -1);  // reading clears it
  setErrorBmcMod(1);
  EXPECT_EQ(getErrorBmcMod(), 1);
  setErrorBmcMod(0);
  setErrorBmcMod(1);
  EXPECT_EQ(getErrorBmcMod(), 2);
  setErrorBmcMod(0);
  setErrorBmcMod(-1);
  EXPECT_EQ(getErrorBmcMod(), -1);
}

TEST_F(RequestLayerTest, MessageFlags) {
  bmc.script({answer(0x00, {0x03}), answer(0x00)});
  uint8_t flags = 0;
  EXPECT_EQ(get_GetMessageFlag(&flags), 0);
  EXPECT_EQ(flags, 0x03);
  EXPECT_EQ(clear_MessageFlag(&flags), 0);
  ASSERT_EQ(bmc.sent().size(), 2u);
  EXPECT_THAT(bmc.sent()[0].request, ElementsAre(0x18, 0x31));
  EXPECT_THAT(bmc.sent()[1].request, ElementsAre(0x18, 0x30, 0x03));

  bmc.script({answer(0xC1)});
  EXPECT_EQ(get_GetMessageFlag(&flags), -1);
}

TEST_F(RequestLayerTest, AMutexThatCannotBeOpenedFailsTheRequest) {
  std::ofstream(root.file("locks")) << "not a folder";
  bmc.script({answer(0x00)});
  EXPECT_EQ(send({0x18, 0x01}), -1);
  EXPECT_TRUE(bmc.sent().empty());
  EXPECT_EQ(linesWith(log, "ASyncMutexForIpmiCommand").size(), 1u);
}

}  // namespace
