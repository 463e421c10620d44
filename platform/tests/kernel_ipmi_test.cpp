// IPMIDEV on the kernel's IPMI driver, with a scripted driver in its place.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/clock.h"
#include "platform/device.h"
#include "platform/testing/scripted_ipmi.h"
#include "platform/testing/temp_sysroot.h"

namespace dev = platform::device;
using testing_support::ScriptedIpmi;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kDefault = 0x810C2004;
constexpr uint32_t kModule0 = 0x810C3C44;
constexpr uint32_t kModule1 = 0x810C3C48;

class KernelIpmiTest : public ::testing::Test {
 protected:
  KernelIpmiTest() {
    dev::forget_notes_on_stderr();
    dev::set_note_sink([this](const std::string& line) { notes_.push_back(line); });
  }
  ~KernelIpmiTest() override {
    dev::set_note_sink({});
    dev::forget_notes_on_stderr();
  }

  // One control request on a freshly opened IPMIDEV: the output, or nothing when it failed.
  std::optional<Bytes> request(const Bytes& in, uint32_t code = kDefault) {
    dev::Handle h = dev::open("IPMIDEV");
    if (!h.valid()) return std::nullopt;
    Bytes out(127, 0);
    uint32_t returned = 0;
    if (!h.ioctl(code, in.data(), static_cast<uint32_t>(in.size()), out.data(), 127, &returned)) {
      return std::nullopt;
    }
    out.resize(returned);
    return out;
  }

  std::string all_notes() const {
    std::string s;
    for (const auto& n : notes_) s += n + "\n";
    return s;
  }

  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_;
  ScriptedIpmi driver_;
  std::vector<std::string> notes_;
};

TEST_F(KernelIpmiTest, EachControlRequestIsOneSystemInterfaceRequest) {
  driver_.respond([](const ScriptedIpmi::Request& r) {
    return std::vector{ScriptedIpmi::answer(r, {0x00, 0x20, 0x01})};
  });
  EXPECT_EQ(request({0x18, 0x01}), (Bytes{0x1C, 0x01, 0x00, 0x20, 0x01}));
  // LUN 2, data, and BMC module 0 reach the same interface.
  EXPECT_EQ(request({0x2A, 0x43, 0x05, 0x06}, kModule0), (Bytes{0x2E, 0x43, 0x00, 0x20, 0x01}));

  const auto sent = driver_.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].addr_type, IPMI_SYSTEM_INTERFACE_ADDR_TYPE);
  EXPECT_EQ(sent[0].channel, IPMI_BMC_CHANNEL);
  EXPECT_EQ(sent[0].netfn, 0x06);
  EXPECT_EQ(sent[0].cmd, 0x01);
  EXPECT_TRUE(sent[0].data.empty());
  EXPECT_EQ(sent[1].lun, 2);
  EXPECT_EQ(sent[1].netfn, 0x0A);
  EXPECT_EQ(sent[1].data, (Bytes{0x05, 0x06}));
  EXPECT_NE(sent[0].msgid, sent[1].msgid);
  EXPECT_TRUE(notes_.empty()) << all_notes();
}

// What the driver delivers after the request, and what the caller then gets.
struct Delivery {
  const char* name;
  std::function<std::vector<ScriptedIpmi::Message>(const ScriptedIpmi::Request&)> script;
  std::optional<Bytes> expected;
  const char* note;  // a part of the line that says why it failed
  int64_t waited_ms = 0;
};

ScriptedIpmi::Message other(const ScriptedIpmi::Request& r, int recv_type, long msgid) {
  ScriptedIpmi::Message m = ScriptedIpmi::answer(r, {0x00, 0x99});
  m.recv_type = recv_type;
  m.msgid = msgid;
  return m;
}

TEST_F(KernelIpmiTest, OnlyTheAnswerWithTheRequestsIdIsTaken) {
  using R = const ScriptedIpmi::Request&;
  const std::vector<Delivery> cases = {
      {"another id first",
       [](R r) {
         return std::vector{other(r, IPMI_RESPONSE_RECV_TYPE, r.msgid + 7),
                            ScriptedIpmi::answer(r, {0x00, 0x51})};
       },
       Bytes{0x1C, 0x01, 0x00, 0x51}, nullptr},
      {"an event in between",
       [](R r) {
         return std::vector{other(r, IPMI_ASYNC_EVENT_RECV_TYPE, 0),
                            other(r, IPMI_CMD_RECV_TYPE, r.msgid),
                            ScriptedIpmi::answer(r, {0x00, 0x52})};
       },
       Bytes{0x1C, 0x01, 0x00, 0x52}, nullptr},
      {"a cut message of another id",
       [](R r) {
         ScriptedIpmi::Message cut = other(r, IPMI_RESPONSE_RECV_TYPE, r.msgid + 1);
         cut.truncated = true;
         return std::vector{cut, ScriptedIpmi::answer(r, {0x00, 0x53})};
       },
       Bytes{0x1C, 0x01, 0x00, 0x53}, nullptr},
      {"a completion code", [](R r) { return std::vector{ScriptedIpmi::answer(r, {0xC1})}; },
       Bytes{0x1C, 0x01, 0xC1}, nullptr},
      {"a truncated answer",
       [](R r) {
         ScriptedIpmi::Message m = ScriptedIpmi::answer(r, {0x00, 0x20});
         m.truncated = true;
         return std::vector{m};
       },
       std::nullopt, "truncated answer to NetFn 06 command 01"},
      {"an answer without completion code",
       [](R r) { return std::vector{ScriptedIpmi::answer(r, {})}; }, std::nullopt,
       "truncated answer"},
      {"no answer", [](R) { return std::vector<ScriptedIpmi::Message>{}; }, std::nullopt,
       "no answer to NetFn 06 command 01 within 10000 ms", 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    notes_.clear();
    driver_.respond(c.script);
    const int64_t before = clock_.elapsed_ms();
    EXPECT_EQ(request({0x18, 0x01}), c.expected);
    if (c.note != nullptr) {
      ASSERT_EQ(notes_.size(), 1u) << all_notes();
      EXPECT_NE(notes_[0].find(c.note), std::string::npos) << notes_[0];
    } else {
      EXPECT_TRUE(notes_.empty()) << all_notes();
    }
    // Only a missing answer is waited for, and then for a bounded time.
    EXPECT_EQ(clock_.elapsed_ms() - before, c.waited_ms);
  }
}

TEST_F(KernelIpmiTest, DriverFailuresFailTheOpenOrTheRequestWithAClearNote) {
  driver_.fail_open(ENOENT);
  EXPECT_FALSE(dev::open("IPMIDEV").valid());
  driver_.fail_open(EACCES);
  EXPECT_FALSE(dev::open("IPMIDEV").valid());
  ASSERT_EQ(notes_.size(), 2u);
  EXPECT_NE(notes_[0].find("load the modules ipmi_si and ipmi_devintf"), std::string::npos)
      << notes_[0];
  EXPECT_NE(notes_[1].find("no permission to open /dev/ipmi0: run Halwick as root"),
            std::string::npos)
      << notes_[1];

  driver_.fail_open(0);
  driver_.fail_send(EINVAL);
  EXPECT_EQ(request({0x18, 0x01}), std::nullopt);
  EXPECT_NE(notes_.back().find("request NetFn 06 command 01 refused"), std::string::npos)
      << notes_.back();

  // One BMC behind the driver: module 1's code and a request without a command are not sent.
  driver_.fail_send(0);
  EXPECT_EQ(request({0x18, 0x01}, kModule1), std::nullopt);
  EXPECT_EQ(request({0x18}), std::nullopt);
  EXPECT_TRUE(driver_.requests().empty());
}

TEST_F(KernelIpmiTest, StandardErrorSaysWhyTheDriverCannotBeOpenedOncePerProcess) {
  // A start asks many requests, each opening the driver anew while it cannot be opened: the sink
  // (the access log) hears every failure, standard error each reason once.
  const auto requests_fail_to_open = [this](int error, int times) {
    driver_.fail_open(error);
    for (int i = 0; i < times; ++i) EXPECT_EQ(request({0x18, 0x01}), std::nullopt);
  };
  ::testing::internal::CaptureStderr();
  requests_fail_to_open(ENOENT, 9);
  requests_fail_to_open(EACCES, 3);
  // The modules loaded meanwhile, then the device gone again: its request fails and says so,
  // and why it cannot be opened is not said again.
  driver_.fail_open(0);
  EXPECT_NE(request({0x18, 0x01}), std::nullopt);
  driver_.fail_send(ENODEV);
  EXPECT_EQ(request({0x18, 0x01}), std::nullopt);
  driver_.fail_send(0);
  requests_fail_to_open(ENOENT, 2);
  requests_fail_to_open(EACCES, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[ERROR] IPMI driver: no device node (/dev/ipmi0, /dev/ipmi/0, /dev/ipmidev/0): load "
            "the modules ipmi_si and ipmi_devintf\n"
            "[ERROR] IPMI driver: no permission to open /dev/ipmi0: run Halwick as root\n"
            "[ERROR] IPMI driver: request NetFn 06 command 01 refused: No such device\n");
  EXPECT_EQ(notes_.size(), 9u + 3u + 1u + 2u + 1u) << all_notes();
}

// 18 34 channel | rsSA NetFn/LUN cs1 rqSA rqSeq/LUN cmd data... cs2
Bytes send_message(uint8_t channel, uint8_t rs_sa, const Bytes& msg) {
  Bytes frame = {0x18, 0x34, channel, rs_sa, msg[0], 0, 0x20, 0xAA, msg[1]};
  frame[5] = static_cast<uint8_t>(-(rs_sa + msg[0]));
  frame.insert(frame.end(), msg.begin() + 2, msg.end());
  uint8_t sum = 0;
  for (size_t i = 6; i < frame.size(); ++i) sum = static_cast<uint8_t>(sum + frame[i]);
  frame.push_back(static_cast<uint8_t>(-sum));
  return frame;
}

TEST_F(KernelIpmiTest, SendMessageIsCarriedByTheDriverAndItsAnswerWaitsForGetMessage) {
  driver_.respond([](const ScriptedIpmi::Request& r) {
    return std::vector{ScriptedIpmi::answer(r, {0x00, 0x57, 0x01, 0x00, 0x42})};
  });
  EXPECT_EQ(request({0x18, 0x31}), (Bytes{0x1C, 0x31, 0x00, 0x00}));
  EXPECT_EQ(request({0x18, 0x33}), (Bytes{0x1C, 0x33, 0x80}));

  EXPECT_EQ(request(send_message(0x06, 0x2C, {0xB8, 0xC8, 0x57, 0x01, 0x00, 0x01})),
            (Bytes{0x1C, 0x34, 0x00}));
  const auto sent = driver_.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].addr_type, IPMI_IPMB_ADDR_TYPE);
  EXPECT_EQ(sent[0].channel, 6);
  EXPECT_EQ(sent[0].slave_addr, 0x2C);
  EXPECT_EQ(sent[0].lun, 0);
  EXPECT_EQ(sent[0].netfn, 0x2E);
  EXPECT_EQ(sent[0].cmd, 0xC8);
  EXPECT_EQ(sent[0].data, (Bytes{0x57, 0x01, 0x00, 0x01}));

  EXPECT_EQ(request({0x18, 0x31}), (Bytes{0x1C, 0x31, 0x00, 0x01}));
  // channel, NetFn/LUN, cs1, rsSA, rqSeq/LUN, cmd, completion code, data, cs2
  EXPECT_EQ(request({0x18, 0x33}), (Bytes{0x1C, 0x33, 0x00, 0x06, 0xBE, 0x22, 0x2C, 0xA8, 0xC8,
                                          0x00, 0x57, 0x01, 0x00, 0x42, 0xCA}));
  EXPECT_EQ(request({0x18, 0x31}), (Bytes{0x1C, 0x31, 0x00, 0x00}));
  EXPECT_EQ(request({0x18, 0x33}), (Bytes{0x1C, 0x33, 0x80}));
  // The message flags and Get Message never reach the driver: the kernel owns that queue.
  EXPECT_EQ(driver_.requests().size(), 1u);
}

TEST_F(KernelIpmiTest, BridgedRequestsThatGoWrong) {
  const Bytes msg = {0xB8, 0xC8, 0x57, 0x01, 0x00, 0x01};
  // Clear Message Flags with the receive bit drops kept answers.
  ASSERT_EQ(request(send_message(6, 0x2C, msg)), (Bytes{0x1C, 0x34, 0x00}));
  EXPECT_EQ(request({0x18, 0x30, 0x01}), (Bytes{0x1C, 0x30, 0x00}));
  EXPECT_EQ(request({0x18, 0x33}), (Bytes{0x1C, 0x33, 0x80}));

  // A frame the BMC would refuse is refused the same way, without reaching the driver.
  Bytes bad = send_message(6, 0x2C, msg);
  bad.back() ^= 1;
  EXPECT_EQ(request(bad), (Bytes{0x1C, 0x34, 0xCC}));
  EXPECT_EQ(request({0x18, 0x34, 0x06, 0x2C}), (Bytes{0x1C, 0x34, 0xC7}));
  EXPECT_EQ(driver_.requests().size(), 1u);

  // The BMC says "not now" to the kernel's own Send Message, which the kernel passes on at once
  // as the request's answer: the Send Message is answered so, and nothing is kept as the
  // engine's answer.
  for (const uint8_t code : {0xCE, 0xD2}) {
    driver_.respond([code](const ScriptedIpmi::Request& r) {
      return std::vector{ScriptedIpmi::answer(r, {code})};
    });
    EXPECT_EQ(request(send_message(6, 0x2C, msg)), (Bytes{0x1C, 0x34, code}));
    EXPECT_EQ(request({0x18, 0x33}), (Bytes{0x1C, 0x33, 0x80}));
  }

  // The engine never answers: the Send Message is accepted once the kernel has had the moment
  // it takes to pass on a "not now" of the BMC, and Get Message finds nothing, also once the
  // kernel has given the request up (sent once, within the bounded retry time) and answered C3
  // itself.
  driver_.respond(
      [](const ScriptedIpmi::Request&) { return std::vector<ScriptedIpmi::Message>{}; });
  const int64_t start = clock_.elapsed_ms();
  EXPECT_EQ(request(send_message(6, 0x2C, msg)), (Bytes{0x1C, 0x34, 0x00}));
  EXPECT_LE(clock_.elapsed_ms() - start, 50);
  EXPECT_EQ(request({0x18, 0x33}), (Bytes{0x1C, 0x33, 0x80}));
  const ScriptedIpmi::Request silent = driver_.requests().back();
  EXPECT_EQ(silent.retries, 0);
  ASSERT_GT(silent.retry_time_ms, 0u);
  EXPECT_LE(silent.retry_time_ms, 5500u);
  clock_.advance_ms(silent.retry_time_ms);
  EXPECT_EQ(request({0x18, 0x31}), (Bytes{0x1C, 0x31, 0x00, 0x00}));
  EXPECT_EQ(request({0x18, 0x33}), (Bytes{0x1C, 0x33, 0x80}));
  // An answer that comes late, but before the kernel gives up, is kept.
  driver_.respond([](const ScriptedIpmi::Request& r) {
    ScriptedIpmi::Message m = ScriptedIpmi::answer(r, {0x00, 0x57, 0x01, 0x00});
    m.delay_ms = 700;
    return std::vector{m};
  });
  EXPECT_EQ(request(send_message(6, 0x2C, msg)), (Bytes{0x1C, 0x34, 0x00}));
  EXPECT_EQ(request({0x18, 0x31}), (Bytes{0x1C, 0x31, 0x00, 0x00}));
  clock_.advance_ms(700);
  EXPECT_EQ(request({0x18, 0x31}), (Bytes{0x1C, 0x31, 0x00, 0x01}));
  EXPECT_EQ(request({0x18, 0x33})->at(9), 0x00);
  EXPECT_TRUE(notes_.empty()) << all_notes();

  // The driver refuses the IPMB request: the Send Message fails like a failed driver request.
  driver_.fail_send(EINVAL);
  EXPECT_EQ(request(send_message(6, 0x2C, msg)), std::nullopt);
}

// A thread keeps its file of the driver between its requests, as it keeps a device socket;
// a file whose driver failed is dropped, and a child process opens its own.
TEST_F(KernelIpmiTest, EachThreadKeepsItsFileOpen) {
  const int before = driver_.opens();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(request({0x18, 0x01}).has_value());
  EXPECT_EQ(driver_.opens() - before, 1);
  std::thread([this] {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(request({0x18, 0x01}).has_value());
  }).join();
  EXPECT_EQ(driver_.opens() - before, 2);

  driver_.fail_send(ENODEV);
  EXPECT_EQ(request({0x18, 0x01}), std::nullopt);
  driver_.fail_send(0);
  ASSERT_TRUE(request({0x18, 0x01}).has_value());
  EXPECT_EQ(driver_.opens() - before, 3);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int opened = driver_.opens();
    const bool answered = request({0x18, 0x01}).has_value();
    _exit(answered && driver_.opens() == opened + 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
