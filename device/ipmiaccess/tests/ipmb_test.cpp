/*
 * Checks how IPMB messages are wrapped, sent, read and cleared through a driver served inside the
 * test process. Each handler scripts the raw reply, and the fixture's received_ shows what reached
 * the driver. The third reply byte, the completion code, decides most results, so the tests vary
 * that byte and also leave it out.
 */
#include "device/ipmiaccess/brastow.h"
#include "device/ipmiaccess/brastow_internal.h"
#include "device/ipmiaccess/tests/brastow_fixture.h"

using platform::device::IoctlReply;

namespace brastow_test {
namespace {

const std::vector<uint8_t> kNodeManagerRequest = {0xB8, 0xC8, 0x57, 0x01, 0x00, 0x01, 0x00, 0x00};

// The 8 message bytes gain 8 more. The first checksum closes 2C B8 1C, since 2C + B8 + 1C = 0x100.
// The last one closes everything from 0x20 on: those bytes add up to 0xEB modulo 256, and 0x15
// brings the sum to zero.
TEST(SendMessageFrameTest, CarriesTheMessageBetweenBothChecksums) {
  EXPECT_EQ(brastow::send_message_frame(kNodeManagerRequest.data(), 8, 0x2C, 6),
            (std::vector<uint8_t>{0x18, 0x34, 0x06, 0x2C, 0xB8, 0x1C, 0x20, 0xAA, 0xC8, 0x57, 0x01,
                                  0x00, 0x01, 0x00, 0x00, 0x15}));
  // The shortest message, NetFn and command without data, still needs both checksums: 2 + 8 = 10
  // bytes.
  const uint8_t bare[] = {0x18, 0x01};
  const auto frame = brastow::send_message_frame(bare, 2, 0x2C, 0);
  ASSERT_EQ(frame.size(), 10u);
  uint8_t header = static_cast<uint8_t>(frame[3] + frame[4] + frame[5]);
  uint8_t body = 0;
  for (size_t i = 6; i < frame.size(); ++i) body = static_cast<uint8_t>(body + frame[i]);
  EXPECT_EQ(header, 0);
  EXPECT_EQ(body, 0);
}

using IpmbTest = MachineTest;

TEST_F(IpmbTest, SendMessageGoesToTheDriverWithTheDefaultCode) {
  serve_bytes("IPMIDEV", {0x1C, 0x34, 0x00});
  EXPECT_EQ(ipmbAccess_SendMsg(kNodeManagerRequest.data(), 8, 0x2C, 6), 0);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].code, 0x810C2004u);
  EXPECT_EQ(received_[0].input.size(), 16u);
  EXPECT_EQ(received_[0].output_size, 127u);
  EXPECT_EQ(brastow::Work_BMC_OutputDataCount, 3u);
}

// A refusal by completion code gives -2, and a missing device gives -1. The log prints the device
// status as 32-bit hexadecimal, so FFFFFFFE is a status of -2 and not the function's result.
TEST_F(IpmbTest, SendMessageFailuresAreLogged) {
  serve_bytes("IPMIDEV", {0x1C, 0x34, 0x83});
  EXPECT_EQ(ipmbAccess_SendMsg(kNodeManagerRequest.data(), 8, 0x2C, 6), -2);
  platform::device::stop_serving_in_process("IPMIDEV");
  EXPECT_EQ(ipmbAccess_SendMsg(kNodeManagerRequest.data(), 8, 0x2C, 6), -1);
  // The first line is the transport probe's: no WMI here.
  EXPECT_EQ(log_lines(),
            (std::vector<std::string>{"12/17/26 00:00:00 : [ERROR] CoCreateInstance() : 80040154",
                                      "12/17/26 00:00:00 : Work_BMC_OutputData[2] : 83",
                                      "12/17/26 00:00:01 : status : FFFFFFFE"}));
}

TEST_F(IpmbTest, SendMessageReplyWithoutACompletionCodeIsNoAcceptance) {
  std::vector<uint8_t> reply;
  // The handler holds reply by reference, so each assignment in the loop changes what the next
  // call receives.
  serve("IPMIDEV", [&reply](const Received&) { return IoctlReply{true, reply}; });
  for (const std::vector<uint8_t>& r : {std::vector<uint8_t>{}, {0x1C}, {0x1C, 0x34}}) {
    reply = r;
    EXPECT_EQ(ipmbAccess_SendMsg(kNodeManagerRequest.data(), 8, 0x2C, 6), -1)
        << r.size() << " bytes";
  }
  EXPECT_EQ(log_lines().back(), "12/17/26 00:00:00 : Work_BMC_OutputData size : 2");
}

TEST_F(IpmbTest, MessagesThatCannotFormAFrameAreNotSent) {
  serve_bytes("IPMIDEV", {0x1C, 0x34, 0x00});
  // 252 bytes is the longest message accepted: with the 8 added bytes it makes a 260-byte input.
  // One byte more is refused before anything is sent.
  const std::vector<uint8_t> big(253, 0);
  EXPECT_EQ(ipmbAccess_SendMsg(nullptr, 8, 0x2C, 6), -1);
  EXPECT_EQ(ipmbAccess_SendMsg(kNodeManagerRequest.data(), 1, 0x2C, 6), -1);
  EXPECT_EQ(ipmbAccess_SendMsg(big.data(), 253, 0x2C, 6), -1);
  EXPECT_TRUE(received_.empty());
  EXPECT_EQ(ipmbAccess_SendMsg(big.data(), 252, 0x2C, 6), 0);
  EXPECT_EQ(received_.back().input.size(), 260u);
}

// Reading gives 0 for a message, 1 for none and -1 for an error. With completion code 0, the byte
// at index 8 decides: 0xA8 is a message for the caller, 0xA9 is not. Code 0x80 also counts as
// none, while 0xC1 is an error even though the mark is there.
TEST_F(IpmbTest, ReadMessageResults) {
  struct Case {
    std::vector<uint8_t> reply;  // empty: the request fails
    int result;
  };
  const Case cases[] = {
      {{0xF4, 0x01, 0x00, 0, 0, 0, 0, 0, 0xA8}, 0},
      {{0xF4, 0x01, 0x00, 0, 0, 0, 0, 0, 0xA9}, 1},
      {{0xF4, 0x01, 0x00}, 1},  // too short to hold the message mark
      {{0xF4, 0x01}, -1},       // no completion code: no answer, not an empty queue
      {{0xF4, 0x01, 0x80}, 1},
      {{0xF4, 0x01, 0xC1, 0, 0, 0, 0, 0, 0xA8}, -1},
      {{}, -1},
  };
  const Case* current = nullptr;
  serve("IPMIDEV", [&current](const Received&) {
    return IoctlReply{!current->reply.empty(), current->reply};
  });
  for (const Case& c : cases) {
    current = &c;
    EXPECT_EQ(ipmbAccess_ReadMsg(0x07), c.result);
    EXPECT_EQ(received_.back().input, (std::vector<uint8_t>{0xF0, 0x01, 0x07}));
  }
}

// Clearing has no middle result: only a reply with completion code 0 gives 0, and a refusal, a
// short reply or a failed request gives -1.
TEST_F(IpmbTest, ClearMessageResults) {
  std::vector<uint8_t> reply = {0xF4, 0x02, 0x00};
  serve("IPMIDEV", [&reply](const Received&) { return IoctlReply{!reply.empty(), reply}; });
  EXPECT_EQ(ipmbAccess_ClearMsg(0x03), 0);
  EXPECT_EQ(received_.back().input, (std::vector<uint8_t>{0xF0, 0x02, 0x03}));
  reply = {0xF4, 0x02, 0xD5};
  EXPECT_EQ(ipmbAccess_ClearMsg(0x03), -1);
  reply = {0xF4, 0x02};  // no completion code says the BMC cleared anything
  EXPECT_EQ(ipmbAccess_ClearMsg(0x03), -1);
  reply.clear();
  EXPECT_EQ(ipmbAccess_ClearMsg(0x03), -1);
}

}  // namespace
}  // namespace brastow_test
