/*
 * Checks how request bytes are built and how replies are read when they are shorter than expected.
 * The request tests compare whole byte sequences, so a wrong shift, byte order or append order
 * shows. The reply tests use small fixed arrays and probe the offsets on both sides of their end,
 * then offsets and counts near the top of size_t. ReplyReader only points into those arrays, so
 * each must outlive its reader.
 */
#include "protocol/message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using protocol::AppCommand;
using protocol::Command;
using protocol::NetFn;
using protocol::ReplyReader;
using protocol::Request;
using ::testing::ElementsAre;

// Byte 0 as the engine has always sent it for each NetFn it uses.
TEST(RequestTest, ShiftsTheNetFnWithItsLun) {
  struct Case {
    Command command;
    uint8_t lun;
    std::vector<uint8_t> bytes;
  };
  // Byte 0 is NetFn * 4 + LUN: App (0x06) gives 0x18, and 0x1A with LUN 2. LUN 7 is masked to 3,
  // giving 0x1B.
  const Case cases[] = {
      {protocol::ChassisCommand::GetSystemBootOptions, 0, {0x00, 0x09}},
      {protocol::SensorEventCommand::GetPefConfigurationParameters, 0, {0x10, 0x13}},
      {AppCommand::GetDeviceId, 0, {0x18, 0x01}},
      {protocol::StorageCommand::ReserveSel, 0, {0x28, 0x42}},
      {protocol::TransportCommand::GetLanConfigurationParameters, 0, {0x30, 0x02}},
      {protocol::OemGroupCommand::GetCapabilities, 0, {0xB8, 0xC9}},
      {protocol::OemNvramCommand::WriteNvram, 0, {0xC0, 0xEB}},
      {protocol::OemLedCommand::GetLedStatus, 0, {0xC8, 0x40}},
      {protocol::OemNoPilot3Command::ClearConfiguration, 0, {0xD0, 0x66}},
      {protocol::OemHighendCommand::ResetBmc, 0, {0xD8, 0x37}},
      {protocol::OemControlCommand::GetCommonModule, 0, {0xF0, 0x17}},
      {protocol::OemCommand::ReadConfigBlock, 0, {0xF8, 0x35}},
      {AppCommand::GetDeviceId, 2, {0x1A, 0x01}},
      {AppCommand::GetDeviceId, 7, {0x1B, 0x01}},  // only two bits of LUN
  };
  for (const auto& c : cases) {
    // The casts to int print the codes as numbers; a uint8_t would be streamed as a character.
    EXPECT_EQ(Request(c.command, c.lun).bytes(), c.bytes)
        << "NetFn " << int(c.command.netFn) << " command " << int(c.command.code);
  }
}

TEST(RequestTest, AppendsDataInOrder) {
  Request request(protocol::StorageCommand::ClearSel);
  // addLe16 sends the low byte first, so 0xAA01 arrives as 01 AA.
  request.add(0x12).add({'C', 'L', 'R'}).addLe16(0xAA01);
  const uint8_t tail[] = {0x05, 0x06};
  request.add(tail);
  EXPECT_THAT(request.bytes(),
              ElementsAre(0x28, 0x47, 0x12, 'C', 'L', 'R', 0x01, 0xAA, 0x05, 0x06));
  // Two header bytes plus 1 + 3 + 2 + 2 of data.
  EXPECT_EQ(request.size(), 10u);
}

TEST(NetFnTest, SplitsByteZeroBackIntoNetFnAndLun) {
  EXPECT_EQ(protocol::netFnOf(0x1A), NetFn::App);
  EXPECT_EQ(protocol::lunOf(0x1A), 2);
  EXPECT_EQ(protocol::netFnOf(0xF8), NetFn::Oem);
  EXPECT_EQ(protocol::responseNetFn(NetFn::OemGroup), static_cast<NetFn>(0x2F));
  // App 0x06 becomes 0x07 in a response, and 0x07 << 2 is 0x1C.
  EXPECT_EQ(protocol::netFnLun(protocol::responseNetFn(NetFn::App)), 0x1C);
}

// A success reply shorter than the command defines: every read past its end fails.
TEST(ReplyReaderTest, ReadsPastTheEndFailInsteadOfGivingZeros) {
  const uint8_t bytes[] = {0x1C, 0x01, 0x00, 0x20, 0x81};
  const ReplyReader reply(bytes, sizeof bytes);
  EXPECT_TRUE(reply.succeeded());
  EXPECT_TRUE(reply.holds(5));
  EXPECT_FALSE(reply.holds(6));
  EXPECT_EQ(reply.byte(4), 0x81);
  EXPECT_EQ(reply.byte(5), std::nullopt);
  // Bytes 3 and 4 are 0x20 and 0x81, low byte first. From offset 4 only one byte is left, so le16
  // gives no value rather than half of one.
  EXPECT_EQ(reply.le16(3), 0x8120);
  EXPECT_EQ(reply.le16(4), std::nullopt);

  // The 0xEE filler shows which bytes copy() left alone.
  uint8_t out[3] = {0xEE, 0xEE, 0xEE};
  EXPECT_FALSE(reply.copy(3, out, 3));
  EXPECT_THAT(out, ElementsAre(0xEE, 0xEE, 0xEE));  // nothing half copied
  EXPECT_TRUE(reply.copy(3, out, 2));
  EXPECT_THAT(out, ElementsAre(0x20, 0x81, 0xEE));
  EXPECT_THAT(reply.from(3), ElementsAre(0x20, 0x81));
  EXPECT_TRUE(reply.from(6).empty());
}

// An offset or a count near the top of size_t must not wrap around into the reply.
TEST(ReplyReaderTest, OffsetsAndCountsThatWouldWrapAroundReadNothing) {
  const uint8_t bytes[] = {0x1C, 0x01, 0x00, 0x20, 0x81};
  const ReplyReader reply(bytes, sizeof bytes);
  constexpr size_t kTop = std::numeric_limits<size_t>::max();
  EXPECT_EQ(reply.byte(kTop), std::nullopt);
  EXPECT_EQ(reply.le16(kTop), std::nullopt);
  // (kTop - 1) + 2 wraps to 0, so a check that added offset and count would let this through.
  EXPECT_EQ(reply.le16(kTop - 1), std::nullopt);
  uint8_t out[2] = {0xEE, 0xEE};
  // Here 3 + kTop would wrap to 2, which is inside the five bytes.
  EXPECT_FALSE(reply.copy(3, out, kTop));
  EXPECT_FALSE(reply.copy(kTop, out, 2));
  EXPECT_THAT(out, ElementsAre(0xEE, 0xEE));
  EXPECT_TRUE(reply.from(kTop).empty());
  // Offset 5 is the end itself, where zero bytes still fit; offset 6 is beyond it, even for none.
  EXPECT_TRUE(reply.holds(5, 0));
  EXPECT_FALSE(reply.holds(6, 0));
  EXPECT_FALSE(reply.holds(1, kTop));
}

TEST(ReplyReaderTest, AReplyWithoutACompletionCodeNeitherSucceedsNorFails) {
  const uint8_t bytes[] = {0x1C, 0x01};
  const ReplyReader reply(bytes, sizeof bytes);
  // The code sits at offset 2, just past this two-byte reply. An empty optional never equals kOk,
  // so succeeded() is false as well.
  EXPECT_EQ(reply.completionCode(), std::nullopt);
  EXPECT_FALSE(reply.succeeded());
  // The constructor takes the length as 0 for a null pointer, whatever size is claimed.
  EXPECT_FALSE(ReplyReader(nullptr, 20).holds(1));  // no buffer holds nothing

  const uint8_t refused[] = {0x1C, 0x01, protocol::cc::kNodeBusy};
  EXPECT_EQ(ReplyReader(refused, sizeof refused).completionCode(), 0xC0);
  EXPECT_FALSE(ReplyReader(refused, sizeof refused).succeeded());
}

}  // namespace
