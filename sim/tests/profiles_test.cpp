// Every machine profile driven through identification and the capability probes that the
// engine runs for its class, read the way the engine reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/testing/temp_sysroot.h"
#include "sim/simulator.h"
#include "sim/tests/ipmi_client.h"

using simtest::Bytes;
using simtest::ipmi;

namespace {

// One row of expectations per profile. An empty optional skips the probe, while an engaged one is
// checked even when it holds false or 0. The management engine field has two levels: the outer
// says whether to look for the engine, the inner whether one should be found.
struct ClassCase {
  const char* profile;
  uint8_t device_id;
  size_t reply_length;
  const char* product;
  const char* firmware;
  const char* auxiliary;
  // Answers of the probes the class runs; nullopt: the engine does not ask this class.
  std::optional<bool> shared_lan;                       // probe 0
  std::optional<bool> sntp;                             // probe 1
  std::optional<std::pair<int, bool>> restore_delay;    // probe 2: delay, random supported
  std::optional<std::pair<bool, bool>> bios_support;    // probe 3: standby, advanced fan
  std::optional<std::optional<simtest::MeAddress>> me;  // probe 4
  std::optional<std::string> sdr_version;               // probe 5
  std::optional<std::string> battery_firmware;          // probe 6
  std::optional<std::string> bios_version;              // probe 7
  std::optional<int> system_size;                       // probe 8
  std::optional<int> partition;                         // probe 9
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClassCase; it makes a failure name the profile.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.profile; }

// The format must consume exactly two integers and yield at most seven characters, or the result
// is cut. 0x01 and 0x23 with "%02x.%02x" give "01.23".
std::string hex2(uint8_t a, uint8_t b, const char* format) {
  char s[8];
  std::snprintf(s, sizeof s, format, a, b);
  return s;
}

// Values are positional, so a new field in ClassCase shifts whatever follows it. In "highend" the
// closing 0 and 2 are system_size and partition, and the {} entries are probes left out. In
// "nopilot3" the explicit empty MeAddress optional means the search runs and must find nothing.
const std::vector<ClassCase> kClasses = {
    {"standard",
     0x88,
     18,
     "0701",
     "01.23",
     "00.05",
     true,
     true,
     {{45, true}},
     {{true, true}},
     {{simtest::MeAddress{0x2C, 6}}},
     "SDR Version 01.12",
     {},
     "4.6.1234",
     {},
     {}},
    {"blade",
     0x89,
     18,
     "0702",
     "01.10",
     "00.02",
     false,
     true,
     {{0, false}},
     {{false, true}},
     {},
     "SDR Version 02.03",
     {},
     "5.0.0042",
     {},
     {}},
    {"zvx", 0x8C, 14, "0703", "02.01", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
    {"manycore", 0x91, 20, "0704", "03.02", "01.00", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
    {"highend",
     0x8F,
     22,
     "0705",
     "04.10",
     "02.01",
     true,
     {},
     {{120, false}},
     {},
     {},
     "SDR Version 04.01",
     {},
     "8.2.0310",
     0,
     2},
    {"nopilot3",
     0x93,
     18,
     "0706",
     "05.01",
     "00.00",
     {},
     {},
     {},
     {},
     {std::optional<simtest::MeAddress>{}},
     {},
     "01.05",
     {},
     {},
     {}},
    {"nopilot3-id20",
     0x20,
     18,
     "0760",
     "06.02",
     "00.01",
     {},
     {},
     {},
     {},
     {{simtest::MeAddress{0x2C, 6}}},
     {},
     "02.01",
     {},
     {},
     {}},
    {"highdensity", 0x20, 18, "075A", "06.10", "00.00", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
    {"nontarget", 0x90, 18, "0709", "01.00", "00.00", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
};

// Returns bit 0 of the first data byte, so 0x03 gives true and 0x02 false. No reply, a short one
// or a nonzero completion code gives nullopt, which never equals an expected true or false.
std::optional<bool> support_bit(uint8_t cmd) {
  auto r = ipmi({0xF8, cmd});
  if (!r || r->size() < 4 || (*r)[2] != 0) return std::nullopt;
  return ((*r)[3] & 1) != 0;
}

// Fails the same way as support_bit but returns the whole byte, which keeps a reported 0 distinct
// from a refused request.
std::optional<int> byte3(const Bytes& request) {
  auto r = ipmi(request);
  if (!r || r->size() < 4 || (*r)[2] != 0) return std::nullopt;
  return (*r)[3];
}

}  // namespace

class ProfileTest : public testing::TestWithParam<ClassCase> {
 protected:
  testing_support::TempSysroot root_;
};

TEST_P(ProfileTest, AnswersIdentificationAndTheProbesOfItsClass) {
  const ClassCase& c = GetParam();
  sim::Simulator machine(c.profile);

  auto id = ipmi({0x18, 0x01});
  ASSERT_TRUE(id);
  const Bytes& d = *id;
  // An assertion because the fixed indexes below depend on the length. The shortest reply, 14
  // bytes for "zvx", ends at d[13].
  ASSERT_EQ(d.size(), c.reply_length);
  // The reply carries the request's first byte plus 4, the odd response NetFn: 0x18 becomes 0x1C.
  EXPECT_EQ(d[0], 0x1C);
  EXPECT_EQ(d[2], 0x00);
  EXPECT_EQ(d[3], c.device_id);
  // The product number arrives low byte first, so d[13] is printed before d[12]: 0x01, 0x07 reads
  // as "0701". The firmware bytes are already in printing order.
  EXPECT_EQ(hex2(d[13], d[12], "%02X%02X"), c.product);
  EXPECT_EQ(hex2(d[5], d[6], "%02x.%02x"), c.firmware);
  // A null pointer marks a reply too short to hold d[14] and d[15], which must then not be read.
  if (c.auxiliary) {
    EXPECT_EQ(hex2(d[14], d[15], "%02x.%02x"), c.auxiliary);
  }

  // Tests presence, not the value: "blade" expects false and is still probed.
  if (c.shared_lan) {
    EXPECT_EQ(support_bit(0x29), c.shared_lan);
  }
  if (c.sntp) {
    EXPECT_EQ(support_bit(0x31), c.sntp);
  }
  if (c.restore_delay) {
    auto r = ipmi({0xF8, 0x02});
    ASSERT_TRUE(r && (*r)[2] == 0);
    EXPECT_EQ((*r)[4], c.restore_delay->first);
    // Random delay counts as supported only if byte 6 exists and equals 1; a reply under seven
    // bytes means unsupported.
    EXPECT_EQ(r->size() >= 7 && (*r)[6] == 1, c.restore_delay->second);
  }
  if (c.bios_support) {
    auto r = ipmi({0xF8, 0x2E, 0x04, 0x00, 0x00, 0x06});
    ASSERT_TRUE(r && (*r)[2] == 0 && r->size() >= 11);
    EXPECT_EQ(((*r)[10] & 0x40) != 0, c.bios_support->first);
    // Advanced fan control needs two signs together: a nonzero low half of byte 6 and bit 0 of
    // byte 10. Standby rests on bit 6 of byte 10 alone.
    EXPECT_EQ(((*r)[6] & 0x0F) != 0 && ((*r)[10] & 0x01) != 0, c.bios_support->second);
  }
  if (c.me) {
    auto me = simtest::find_me();
    // Must stop the test on a mismatch, because the block below dereferences the inner expected
    // address whenever an engine was found.
    ASSERT_EQ(me.has_value(), c.me->has_value());
    if (me) {
      EXPECT_EQ(me->slave_address, (*c.me)->slave_address);
      EXPECT_EQ(me->channel, (*c.me)->channel);
      // Found: the engine enables receiving on the engine's channel; it must be accepted.
      EXPECT_EQ(byte3({0x18, 0x32, me->channel, 0x01}), me->channel);
    }
  }
  if (c.sdr_version) {
    EXPECT_EQ(simtest::sdr_version(), c.sdr_version);
  }
  if (c.battery_firmware) {
    // Device 0x20 gets the request with the longer header. Its reply data begins at 7 instead of
    // 4, so the version bytes are at 8 and 9 rather than 5 and 6.
    const bool group = c.device_id == 0x20;
    auto r = group ? ipmi({0xB8, 0x21, 0x0A, 0x3C, 0x00, 0x47, 0x0A, 0x00, 0x00})
                   : ipmi({0xF8, 0xAA, 0x00, 0x00});
    ASSERT_TRUE(r && (*r)[2] == 0);
    const size_t data = group ? 7 : 4;
    EXPECT_EQ(hex2((*r)[data + 1], (*r)[data + 2], "%02X.%02X"), *c.battery_firmware);
  }
  if (c.bios_version) {
    auto r = simtest::ioctl("SMBIOS", 0x810B3D40, Bytes(343, 0), 343);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 343u);
    // The version is read as a C string from offset 84, up to its terminating zero; the size check
    // above keeps the start inside the buffer.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->data() + 84)), *c.bios_version);
  }
  if (c.system_size) {
    EXPECT_EQ(byte3({0xD8, 0x40}), c.system_size);
  }
  if (c.partition) {
    EXPECT_EQ(byte3({0xD8, 0x44}), c.partition);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, ProfileTest, testing::ValuesIn(kClasses),
                         [](const testing::TestParamInfo<ClassCase>& info) {
                           std::string n = info.param.profile;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "nopilot3-id20" becomes "nopilot3id20". Names must remain
                           // unique once the hyphens are gone.
                           std::erase(n, '-');
                           return n;
                         });

// Checks both directions: each JSON file needs a row in kClasses, and the equal counts at the end
// expose a row whose file is gone. Adding a profile therefore means adding a row.
TEST(ProfileFilesTest, EveryProfileFileIsCoveredAndLoads) {
  testing_support::TempSysroot root;
  size_t files = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(sim::Simulator::default_profiles_dir())) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    const std::string name = entry.path().stem().string();
    EXPECT_NO_THROW(sim::Profile::load(name, sim::Simulator::default_profiles_dir())) << name;
    EXPECT_TRUE(std::any_of(kClasses.begin(), kClasses.end(),
                            [&](const ClassCase& c) { return name == c.profile; }))
        << name << " has no expectations";
  }
  EXPECT_EQ(files, kClasses.size());
}

TEST(ProfileFilesTest, BrokenOrUnknownProfilesAreRefusedWithTheReason) {
  testing_support::TempSysroot root;
  const std::string dir = root.file("profiles");
  std::filesystem::create_directories(dir);
  // Has the device_id object but not the number inside it, so the reason must give the full path,
  // device_id.device_id.
  std::ofstream(dir + "/noid.json") << R"({"device_id": {"product_id": "0x0100"}})";
  std::ofstream(dir + "/garbled.json") << "{ not json";
  std::ofstream(dir + "/orphan.json")
      << R"({"device_id": {"device_id": 136, "product_id": 1}, "sdr": [{"me_record": true}]})";
  // A member named twice: the reader would keep the second and lose the first.
  std::ofstream(dir + "/twice.json")
      << R"({"description": "a \"quoted\" {brace, \"x\": 1}", "device_id": {"device_id": 136,)"
         R"( "product_id": 1}, "sdr": [{"type": 2, "body": ""}, {"type": 2, "body": ""}],)"
         R"( "battery": {"items": {"0x56": "01", "0x57": "02", "0x56": "03"}}})";
  std::ofstream(dir + "/twicetop.json")
      << R"({"device_id": {"device_id": 136, "product_id": 1}, "watchdog": true,)"
         R"( "watchdog": false})";
  struct Case {
    const char* name;
    const char* reason;
  };
  // "missing" has no file at all. In "twice" only the battery item may be reported, not the quoted
  // text in the description or the keys repeated across separate sdr elements. The last name leads
  // to a file that exists, so its refusal must come from the name itself.
  for (const Case& c : {Case{"noid", "device_id.device_id"}, Case{"garbled", "JSON"},
                        Case{"orphan", "management engine"}, Case{"missing", "JSON"},
                        Case{"twice", "battery.items.0x56 is given twice"},
                        Case{"twicetop", "watchdog is given twice"},
                        Case{"../profiles/noid", "not a profile name"}}) {
    try {
      sim::Simulator::Options o;
      o.profiles_dir = dir;
      sim::Simulator s(c.name, o);
      // Reached only if the constructor did not throw.
      ADD_FAILURE() << c.name << " loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  // Runs after all the failed constructions, so a device left registered by any of them would show
  // up here.
  EXPECT_FALSE(platform::device::open("IPMIDEV").valid()) << "a failed start serves nothing";
}
