// The simulated BMC's durability and limits: a change the state file cannot take is refused,
// a client's output size cannot make the simulator allocate it, and what a killed client left
// open (a configuration-block transfer, a set in progress) is abandoned on the platform clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/simulator.h"
#include "sim/tests/ipmi_client.h"

using simtest::answer;
using simtest::Bytes;
using simtest::ipmi;

namespace {

class LimitsTest : public testing::Test {
 protected:
  // A directory where the state file's temporary copy goes: no save can complete, as on a
  // full disk.
  void blockStateFile(bool blocked) {
    ::mkdir(root_.file("bmcsim").c_str(), 0700);
    const std::string tmp = root_.file("bmcsim/standard.state.json.tmp");
    if (blocked) {
      ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
    } else {
      ASSERT_EQ(::rmdir(tmp.c_str()), 0);
    }
  }

  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_;
};

}  // namespace

TEST_F(LimitsTest, AChangeTheStateFileCannotTakeIsRefusedAndNotKept) {
  struct Case {
    const char* what;
    Bytes write;
    Bytes read;
    Bytes after;  // what the read answers once the write went through
  } cases[] = {
      {"BIOS byte",
       {0xF8, 0x21, 0x01, 0x09, 0x07},
       {0xF8, 0x22, 0x01, 0x09, 0x01},
       {0x00, 0x01, 0x07}},
      {"LAN parameter",
       {0x30, 0x01, 0x01, 0x03, 10, 0, 0, 5},
       {0x30, 0x02, 0x01, 0x03, 0, 0},
       {0x00, 0x11, 10, 0, 0, 5}},
      {"user name",
       {0x18, 0x45, 0x03, 'o', 'p', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0x18, 0x46, 0x03},
       {0x00, 'o', 'p', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"FRU data (a model kept in memory)",
       {0x28, 0x12, 0x02, 0x00, 0x02, 0xAB, 0xCD},
       {0x28, 0x11, 0x02, 0x00, 0x02, 0x02},
       {0x00, 0x02, 0xAB, 0xCD}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(root_.file("bmcsim/standard.state.json").c_str());
    Bytes before;
    {
      sim::Simulator machine("standard");
      before = answer(c.read);
      ASSERT_NE(before, c.after);
      blockStateFile(true);
      EXPECT_EQ(answer(c.write), Bytes{0xC4}) << "out of space";
      EXPECT_EQ(answer(c.read), before) << "the change is not kept in memory either";
      blockStateFile(false);
    }
    {
      sim::Simulator machine("standard");
      EXPECT_EQ(answer(c.read), before);
      EXPECT_EQ(answer(c.write), c.write[1] == 0x12 ? (Bytes{0x00, 0x02}) : Bytes{0x00});
    }
    sim::Simulator machine("standard");
    EXPECT_EQ(answer(c.read), c.after);
  }

  // A driver's control request fails the same way.
  sim::Simulator machine("standard");
  blockStateFile(true);
  EXPECT_FALSE(simtest::ioctl("WDTDEV", 0x810C2424, {0x04, 0x21, 0x0A, 0x3E, 0xB8, 0x0B}, 1));
  EXPECT_TRUE(machine.watchdog().programmed.empty());
  blockStateFile(false);
}

TEST_F(LimitsTest, AClientsOutputSizeGetsNoMoreThanTheDeviceReturns) {
  sim::Simulator machine("standard");
  constexpr uint32_t kHuge = 64u << 20;
  struct Case {
    const char* device;
    uint32_t code;
    size_t most;
  } cases[] = {
      {"SMBIOS", 0x810B3D40, 343}, {"KORCTRL", 0x801060D8, 8}, {"IPMIDEV", 0x810C2004, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const auto reply = machine.control(
        c.device, c.code, Bytes{0x18, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kHuge);
    EXPECT_TRUE(reply.ok);
    EXPECT_LE(reply.output.size(), c.most);
  }
  // The BIOS version still sits at byte 84 of the SMBIOS block.
  const auto block = machine.control("SMBIOS", 0x810B3D40, Bytes(16, 0), kHuge);
  ASSERT_EQ(block.output.size(), 343u);
  EXPECT_EQ(block.output[84], '4');
}

TEST_F(LimitsTest, AnAnswerLongerThanTheClientsBufferFailsAndIsNeverCut) {
  sim::Simulator machine("standard");
  const Bytes getDeviceId = {0x18, 0x01};
  const size_t length = machine.control("IPMIDEV", 0x810C2004, getDeviceId, 256).output.size();
  ASSERT_GT(length, 3u);
  const auto cut = machine.control("IPMIDEV", 0x810C2004, getDeviceId, length - 1);
  EXPECT_FALSE(cut.ok);
  EXPECT_TRUE(cut.output.empty());
  EXPECT_FALSE(machine.journal().back().ok);
  EXPECT_EQ(machine.control("IPMIDEV", 0x810C2004, getDeviceId, length).output.size(), length);
}

TEST_F(LimitsTest, ATransferLeftOpenByAKilledClientIsAbandonedAfter25Seconds) {
  sim::Simulator machine("standard");
  const Bytes start = {0xF8, 0x34, 0x00, 0x00};  // write of the basic block
  const auto opened = answer(start);
  ASSERT_EQ(opened.size(), 2u);
  const uint8_t handle = opened[1];

  // While its client works on it (a chunk each second), the transfer stays; others are busy.
  uint8_t offset = 0;
  for (int second = 0; second < 30; ++second) {
    clock_.advance_ms(1000);
    EXPECT_EQ(answer(start), Bytes{0x80});
    EXPECT_EQ(answer({0xF8, 0x34, 0x01, handle, offset++, 0, 0, 0, '{'}), Bytes{0x00});
  }
  // The client dies; another one's starts, 2 s apart, get through once 25 s have passed.
  for (int waited = 2000; waited < 25000; waited += 2000) {
    clock_.advance_ms(2000);
    EXPECT_EQ(answer(start), Bytes{0x80}) << waited;
  }
  clock_.advance_ms(2000);
  const auto next = answer(start);
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(next[0], 0x00);
  EXPECT_EQ(answer({0xF8, 0x34, 0x01, handle, offset, 0, 0, 0, '{'}), Bytes{0xCC}) << "gone";
}

TEST_F(LimitsTest, ASetInProgressLeftByAKilledClientIsReleased) {
  sim::Simulator machine("standard");
  const Bytes progress = {0x10, 0x13, 0x00, 0x00, 0x00};  // PEF parameter 0
  ASSERT_EQ(answer({0x10, 0x12, 0x00, 0x01}), Bytes{0x00});
  // The holder writes each second: the lock holds, however often others look.
  for (int second = 0; second < 6; ++second) {
    clock_.advance_ms(1000);
    EXPECT_EQ(answer(progress), (Bytes{0x00, 0x11, 0x01}));
    EXPECT_EQ(answer({0x10, 0x12, 0x01, 0x01}), Bytes{0x00});
  }
  // The holder dies; a waiter reading each second sees it released after 5 s.
  for (int second = 1; second <= 4; ++second) {
    clock_.advance_ms(1000);
    EXPECT_EQ(answer(progress), (Bytes{0x00, 0x11, 0x01})) << second;
  }
  clock_.advance_ms(1000);
  EXPECT_EQ(answer(progress), (Bytes{0x00, 0x11, 0x00}));
}
