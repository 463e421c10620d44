/*
 * Drives a simulated BMC with raw IPMI requests and checks the replies for SEL erasure, reset,
 * factory clear, FRU data and NVRAM. Each test starts a Simulator and then calls ipmi(), which
 * takes only the request bytes, so the machine has to be alive at that moment. Replies are split
 * by position: byte 2 is the completion code, read by code_of, and data_of returns what follows.
 * Restart delays elapse when a test advances clock_, and settings outlive a machine because
 * simulators of one test share the same root_.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/simulator.h"
#include "sim/tests/ipmi_client.h"

using simtest::Bytes;
using simtest::ipmi;

namespace {

class MaintenanceHandlersTest : public testing::Test {
 protected:
  // Both members are built before the test body runs and destroyed after it, so they outlast every
  // Simulator a test creates locally.
  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_;
};

// 0xFF stands for no reply or one under three bytes, so a silent BMC fails a comparison instead of
// dereferencing an empty optional.
uint8_t code_of(const std::optional<Bytes>& r) { return r && r->size() >= 3 ? (*r)[2] : 0xFF; }
// A bare three-byte reply and no reply both give empty data; use code_of where the difference
// matters.
Bytes data_of(const std::optional<Bytes>& r) {
  return r && r->size() > 3 ? Bytes(r->begin() + 3, r->end()) : Bytes{};
}

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The reservation must hold at least two bytes, as it is indexed unchecked. Operation 0xAA starts
// the erasure and 0x00 asks for its progress.
Bytes clear_sel(const Bytes& reservation, uint8_t operation) {
  return {0x28, 0x47, reservation[0], reservation[1], 'C', 'L', 'R', operation};
}

}  // namespace

TEST_F(MaintenanceHandlersTest, OnlyTheLatestReservationClearsTheSel) {
  sim::Simulator machine("standard");
  const Bytes first = data_of(ipmi({0x28, 0x42}));
  const Bytes second = data_of(ipmi({0x28, 0x42}));
  ASSERT_EQ(first.size(), 2u);
  // Were the two equal, the 0xC5 check below could not tell a stale reservation from the current
  // one.
  ASSERT_NE(first, second);

  EXPECT_EQ(code_of(ipmi(clear_sel(first, 0xAA))), 0xC5);
  // The reservation is the valid one here, so the refusal can only come from the wrong third
  // letter; the next request merely lacks its operation byte.
  EXPECT_EQ(code_of(ipmi({0x28, 0x47, second[0], second[1], 'C', 'L', 'X', 0xAA})), 0xCC);
  EXPECT_EQ(code_of(ipmi({0x28, 0x47, second[0], second[1], 'C', 'L', 'R'})), 0xC7);
  // Erasure: "in progress" for the profile's two polls, then "completed".
  EXPECT_EQ(data_of(ipmi(clear_sel(second, 0xAA))), Bytes{0x00});
  EXPECT_EQ(data_of(ipmi(clear_sel(second, 0x00))), Bytes{0x00});
  EXPECT_EQ(data_of(ipmi(clear_sel(second, 0x00))), Bytes{0x00});
  EXPECT_EQ(data_of(ipmi(clear_sel(second, 0x00))), Bytes{0x01});
}

TEST_F(MaintenanceHandlersTest, AClearAnswersThenRestartsInTheFactoryStateAndAResetKeepsIt) {
  sim::Simulator machine("standard");
  // The offset comes low byte first (0x10, 0x00 is 16), followed by eight bytes to store. The
  // matching read gives the same offset and a count, and its reply repeats that count before the
  // bytes.
  const Bytes agents = {0x10, 0x00, 10, 0, 0, 1, 10, 0, 0, 2};
  const Bytes read_agents = {0xC0, 0xEC, 0x10, 0x00, 0x08};
  ASSERT_EQ(code_of(ipmi(cat({0xC0, 0xEB}, agents))), 0x00);

  // A reset: silent for 35 s, settings kept.
  ASSERT_EQ(code_of(ipmi({0x18, 0x03})), 0x00);
  EXPECT_FALSE(ipmi({0x18, 0x01}));
  clock_.advance_ms(35000);
  EXPECT_EQ(data_of(ipmi(read_agents)), (Bytes{8, 10, 0, 0, 1, 10, 0, 0, 2}));

  // Each form of the clear: silent for 40 s, then the NVRAM as it left the factory.
  for (const Bytes& clear : {Bytes{0xF8, 0x05, 'Q', 'Y', 'X', 0x01, 0x02}, Bytes{0xD0, 0x66},
                             Bytes{0xB8, 0xCC, 0x5E, 0x2B, 0x00, 0x0A, 0x02, 0xAA}}) {
    SCOPED_TRACE(int(clear[1]));
    // Written anew on each pass: the previous clear zeroed these bytes, and without fresh values
    // the zeros read below would prove nothing.
    ASSERT_EQ(code_of(ipmi(cat({0xC0, 0xEB}, agents))), 0x00);
    ASSERT_EQ(code_of(ipmi(clear)), 0x00);
    // 39999 ms and then 1 ms more pin the end of the silence to exactly 40000 ms.
    clock_.advance_ms(39999);
    EXPECT_FALSE(ipmi(read_agents));
    clock_.advance_ms(1);
    EXPECT_EQ(data_of(ipmi(read_agents)), (Bytes{8, 0, 0, 0, 0, 0, 0, 0, 0}));
  }
  // A clear with other data is refused and restarts nothing.
  EXPECT_EQ(code_of(ipmi({0xF8, 0x05, 'Q', 'Y', 'Z', 0x01, 0x02})), 0xCC);
  // The clock has not moved since the refusal, so an immediate answer shows that no restart began.
  EXPECT_TRUE(ipmi({0x18, 0x01}));
}

TEST_F(MaintenanceHandlersTest, FruAndNvramRequestsOutsideTheirSpaceAreRefused) {
  sim::Simulator machine("standard");
  struct Case {
    Bytes request;
    uint8_t code;
  };
  // Offsets are low byte first: 0xFF, 0x03 is 1023, the last FRU byte, so one byte fits and two do
  // not. NVRAM ends at 255 in the same way. The accepted FRU write leaves the value 1 that the
  // read after the loop expects.
  const Case cases[] = {
      {{0x28, 0x11, 2, 0x00, 0x04, 1}, 0xC9},    // offset 1024 of a 1024-byte image
      {{0x28, 0x11, 2, 0x00, 0x00, 124}, 0xCA},  // more than the BMC answers
      {{0x28, 0x11, 5, 0x00, 0x00, 8}, 0xCB},    // no such device
      {{0x28, 0x11, 2, 0x00, 0x00}, 0xC7},
      {{0x28, 0x12, 2, 0xFF, 0x03, 1, 2}, 0xC9},  // the second byte is past the end
      {{0x28, 0x12, 2, 0xFF, 0x03, 1}, 0x00},
      {{0xC0, 0xEC, 0xFF, 0x00, 2}, 0xC9},
      {{0xC0, 0xEB, 0xFF, 0x00, 1}, 0x00},
      {{0x3C << 2, 0x1D, 0x00, 0x01}, 0xC7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(code_of(ipmi(c.request)), c.code) << testing::PrintToString(c.request);
  }
  // A read near the end returns what is left.
  EXPECT_EQ(data_of(ipmi({0x28, 0x11, 2, 0xFE, 0x03, 8})), (Bytes{2, 0xFF, 1}));
}

TEST_F(MaintenanceHandlersTest, FruDataAndNvramOutliveTheSimulatorButTheNvramNotAClear) {
  {
    // The inner scope ends this machine before the next one starts on the same root_.
    sim::Simulator machine("standard");
    ASSERT_EQ(code_of(ipmi({0x28, 0x12, 3, 0x20, 0x01, 0xAB, 0xCD})), 0x00);
    ASSERT_EQ(code_of(ipmi({0xC0, 0xEB, 0x10, 0x00, 1, 2, 3, 4})), 0x00);
  }
  sim::Simulator machine("standard");
  EXPECT_EQ(data_of(ipmi({0x28, 0x11, 3, 0x20, 0x01, 2})), (Bytes{2, 0xAB, 0xCD}));
  EXPECT_EQ(data_of(ipmi({0xC0, 0xEC, 0x10, 0x00, 4})), (Bytes{4, 1, 2, 3, 4}));
  ASSERT_EQ(code_of(ipmi({0xF8, 0x05, 'Q', 'Y', 'X', 0x01, 0x02})), 0x00);
  clock_.advance_ms(40000);
  EXPECT_EQ(data_of(ipmi({0xC0, 0xEC, 0x10, 0x00, 4})), (Bytes{4, 0, 0, 0, 0}));
  // FRU data is not configuration: the clear leaves it.
  EXPECT_EQ(data_of(ipmi({0x28, 0x11, 3, 0x20, 0x01, 2})), (Bytes{2, 0xAB, 0xCD}));
}

TEST_F(MaintenanceHandlersTest, FruReadsAboveTheProfilesLimitAreRefusedWithItsCode) {
  const std::string dir = root_.file("profiles");
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the profile is complete on disk
  // before the Simulator loads it.
  std::ofstream(dir + "/capped.json")
      << R"({"device_id": {"device_id": 136, "product_id": 1},)"
      << R"( "maintenance": {"fru_read_limit": 16, "fru_limit_code": "0xC8"}})";
  sim::Simulator::Options options;
  options.profiles_dir = dir;
  sim::Simulator machine("capped", options);
  EXPECT_EQ(code_of(ipmi({0x28, 0x11, 2, 0x00, 0x00, 17})), 0xC8);
  // 253 also exceeds the profile's 16, yet the general code wins over the configured 0xC8.
  EXPECT_EQ(code_of(ipmi({0x28, 0x11, 2, 0x00, 0x00, 253})), 0xCA) << "beyond any reply";
  EXPECT_EQ(data_of(ipmi({0x28, 0x11, 2, 0x00, 0x00, 16})).size(), 17u);
  EXPECT_EQ(code_of(ipmi({0x28, 0x12, 2, 0x00, 0x02, 1,  2,  3,  4,  5,  6,
                          7,    8,    9, 10,   11,   12, 13, 14, 15, 16, 17})),
            0x00)
      << "writes are not limited";
}

// BMCs that answer reads of up to 252 bytes, that return or write fewer bytes than asked and
// say so in their count, and the area size that tells the end of a device.
TEST_F(MaintenanceHandlersTest, FruAnswersFollowTheProfilesReturnAndWriteLimits) {
  const std::string dir = root_.file("profiles");
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/partial.json")
      << R"({"device_id": {"device_id": 136, "product_id": 1}, "maintenance": {)"
      << R"("fru_read_limit": 252, "fru_return_limit": 200, "fru_write_limit": 8}})";
  sim::Simulator::Options options;
  options.profiles_dir = dir;
  sim::Simulator machine("partial", options);
  // The largest reply fills the 256 bytes passed here: 3 head bytes, 1 count byte and 252 of data.
  const auto whole = simtest::ioctl("IPMIDEV", simtest::kDefault, {0x28, 0x11, 2, 0, 0, 252}, 256);
  ASSERT_TRUE(whole);
  EXPECT_EQ(data_of(whole).size(), 201u) << "200 of the 252 asked";
  EXPECT_EQ(data_of(whole)[0], 200);
  EXPECT_EQ(code_of(ipmi({0x28, 0x11, 2, 0, 0, 253})), 0xCA) << "beyond any reply";

  // Sixteen bytes are offered but the limit is 8, so the reply counts 8; the read back shows 0xFF
  // in the other eight.
  EXPECT_EQ(data_of(ipmi(cat({0x28, 0x12, 2, 0x40, 0x00}, Bytes(16, 0xAB)))), Bytes{8});
  EXPECT_EQ(data_of(ipmi({0x28, 0x11, 2, 0x40, 0x00, 16})),
            cat(cat({16}, Bytes(8, 0xAB)), Bytes(8, 0xFF)));

  EXPECT_EQ(data_of(ipmi({0x28, 0x10, 2})), (Bytes{0x00, 0x04, 0x00}));  // 1024 bytes
  EXPECT_EQ(code_of(ipmi({0x28, 0x10, 5})), 0xCB);
  EXPECT_EQ(code_of(ipmi({0x28, 0x10})), 0xC7);
}
