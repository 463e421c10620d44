/*
 * Checks how boot device selection, the BIOS byte codecs and the BIOS parameter area turn into
 * IPMI requests and back. Each fixture test loads a simulated BMC with chosen state through
 * become, calls the engine function, then compares both the returned figures and the exact bytes
 * the BMC received. The codec tests need no BMC: they pin each field-to-byte mapping alone, and
 * the area tests then rely on the same mappings at fixed bank offsets. The journal of requests and
 * the fake clock are shared within a test, so it is cleared, or the machine loaded anew, before
 * requests are counted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bios_parameters.h"
#include "engine/boot_options.h"
#include "engine/machine_info.h"
#include "engine/tests/parameter_fixture.h"

namespace {

using engine_testing::Bytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class BootBiosTest : public engine_testing::ParameterTest {
 public:
  // Builds the JSON member that become merges into the machine, with the bytes in decimal: {0x80,
  // 0x1C} gives "boot": {"flags": [128, 28]}.
  static std::string bootFlags(const Bytes& flags) {
    std::string text = R"("boot": {"flags": [)";
    for (size_t i = 0; i < flags.size(); ++i) {
      text += (i ? ", " : "") + std::to_string(flags[i]);
    }
    return text + "]}";
  }
};

// --- boot device -----------------------------------------------------------------------------

TEST_F(BootBiosTest, BootDeviceIsReadOnlyWhenTheFlagsAreValid) {
  // The device comes from bits 2-5 of the second byte, and only when bit 7 of the first is set.
  // 0x3D masked with 0x3C is 0x3C, device 7; 0xE7 gives 0x24, device 6, so the surrounding bits
  // must not disturb the result. The code in 0x10 belongs to no device and reads as 0.
  struct Row {
    uint8_t flags1, flags2;
    int device;
  } rows[] = {
      {0x80, 0x1C, 4}, {0x80, 0x3D, 7}, {0x80, 0x10, 0}, {0x80, 0x04, 1},
      {0x80, 0x08, 2}, {0x80, 0x14, 3}, {0x80, 0x20, 5}, {0xC0, 0xE7, 6},
      {0x80, 0x00, 0}, {0x00, 0x1C, 0},  // not valid: left over from an earlier boot
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(row.flags1) << " " << int(row.flags2));
    become(bootFlags({row.flags1, row.flags2, 0, 0, 0}));
    EXPECT_EQ(getBoot_Device(), row.device);
    EXPECT_THAT(sent(0x00, 0x09), ElementsAre(Bytes{0x00, 0x09, 0x05, 0x00, 0x00}));
  }
  // A failed read gives -1, which callers can tell from 0, the answer for no device chosen.
  failNext(0x00, 0x09, {0x05});
  EXPECT_EQ(getBoot_Device(), -1);
}

// The write is a read-modify-write between set-in-progress 1 and the closing 2 and 0, with
// parameter 3 written before the flags.
TEST_F(BootBiosTest, SetBootDeviceWritesAOneTimeDeviceInsideTheBracket) {
  const uint8_t codes[8] = {0x00, 0x04, 0x08, 0x14, 0x1C, 0x20, 0x24, 0x3C};
  for (uint32_t device = 0; device < 8; ++device) {
    SCOPED_TRACE(device);
    // Persistent and valid before; the other bits of both bytes and bytes 3-5 stay.
    become(bootFlags({0xE5, 0xFF, 0x11, 0x22, 0x33}));
    ASSERT_EQ(setBoot_Device(device), 0);
    // 0xE5 has the valid bit 0x80 and the persistent bit 0x40 set. Both are cleared, leaving 0x25,
    // and valid is set again for a real device, giving 0xA5. Device 0 stays not valid, which is
    // why it reads back as 0.
    const uint8_t first = device == 0 ? 0x25 : 0xA5;
    // 0xC3 is the old 0xFF without the device bits 0x3C; device 4, for example, gives 0xC3 | 0x1C
    // = 0xDF.
    const uint8_t second = static_cast<uint8_t>(0xC3 | codes[device]);
    EXPECT_THAT(sent(0x00, 0x08),
                ElementsAre(Bytes{0x00, 0x08, 0x00, 0x01}, Bytes{0x00, 0x08, 0x03, 0x08},
                            Bytes{0x00, 0x08, 0x05, first, second, 0x11, 0x22, 0x33},
                            Bytes{0x00, 0x08, 0x00, 0x02}, Bytes{0x00, 0x08, 0x00, 0x00}));
    EXPECT_EQ(getBoot_Device(), static_cast<int>(device));
  }
}

// Once set-in-progress has been written, every way out must write 0 to it again, or the BMC stays
// locked against later changes. Each row fails one step in between and expects the close as the
// last write.
TEST_F(BootBiosTest, SetBootDeviceClosesTheBracketOnEveryFailure) {
  const Bytes close = {0x00, 0x08, 0x00, 0x00};
  struct Row {
    const char* name;
    Bytes failing;  // NetFn 0, command and lead
    const char* logLine;
    // Flag writes expected before retries are counted: 0 when the failure comes before that step,
    // 1 when the write itself is refused.
    size_t flagWrites;
  } rows[] = {
      {"clearing unreadable", {0x09, 0x03}, "Failed to get BMC boot flag valid bit clearing", 0},
      {"clearing refused", {0x08, 0x03}, "Failed to set BMC boot flag valid bit clearing", 0},
      {"flags unreadable", {0x09, 0x05}, "Failed to get boot flags", 0},
      {"flags refused", {0x08, 0x05}, "Failed to set boot flags", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    become();
    // The first byte of failing is the command; the rest must match the start of the request data,
    // so that only the chosen parameter fails.
    failNext(0x00, row.failing[0], {row.failing.begin() + 1, row.failing.end()});
    EXPECT_EQ(setBoot_Device(3), -1);
    EXPECT_EQ(sent(0x00, 0x08).back(), close);
    size_t flagWrites = 0;
    for (const Bytes& r : sent(0x00, 0x08)) flagWrites += r[2] == 0x05;
    // A refused request is sent again up to kIpmiAttempts times, so one logical write shows up
    // that many times in the journal.
    EXPECT_EQ(flagWrites, row.flagWrites * engine::kIpmiAttempts);
    EXPECT_THAT(logText(), HasSubstr(row.logLine));
  }

  // While the BMC reports itself busy the bracket is never opened, so there is nothing to close
  // and no write at all may go out. The wait passes on the fake clock.
  become(R"("boot": {"busy_reads": 5})");
  EXPECT_EQ(setBoot_Device(3), -1);
  EXPECT_TRUE(sent(0x00, 0x08).empty());
  EXPECT_EQ(clock.elapsed_ms(), 4000);
  EXPECT_THAT(logText(), HasSubstr("Retry failed"));

  become();
  failNext(0x00, 0x08, {0x00, 0x00});
  EXPECT_EQ(setBoot_Device(3), -1);  // the BMC stays locked: no success

  become();
  EXPECT_EQ(setBoot_Device(8), -1);  // no such device
  EXPECT_TRUE(sentAll().empty());
}

// --- BIOS codecs -----------------------------------------------------------------------------

TEST(BiosCodecs, SerialPortBytes) {
  // Every field combination is written and read back.
  for (uint32_t sw = 0; sw < 2; ++sw) {
    for (uint32_t address = 0; address < 4; ++address) {
      for (uint32_t irq = 0; irq < 2; ++irq) {
        const uint8_t byte = engine::encodeSerialPort({sw, address, irq});
        // Bit 0 is inverted: it is set when sw is 0. For sw 1, address 3, irq 0 the byte is 0x02 +
        // 12 = 0x0E; for sw 0, address 0, irq 1 it is 0x13.
        EXPECT_EQ(byte, (sw == 0 ? 0x01 : 0) | (0x02 + 4 * address) | (irq ? 0x10 : 0));
        const auto port = engine::decodeSerialPort(byte);
        EXPECT_EQ(port.sw, sw);
        EXPECT_EQ(port.address, address);
        EXPECT_EQ(port.interrupt, irq);
      }
    }
  }
  const auto port = engine::decodeSerialPort(0x13);
  EXPECT_EQ(port.sw, 0u);
  EXPECT_EQ(port.address, 0u);
  EXPECT_EQ(port.interrupt, 1u);
  EXPECT_EQ(engine::decodeSerialPort(0x00).address, 3u);  // an address code never written
  EXPECT_EQ(engine::decodeSerialPort(0x00).sw, 1u);
}

TEST(BiosCodecs, RedirectionBytesRoundTripEveryCombination) {
  int combinations = 0;
  for (uint32_t f0 = 0; f0 < 3; ++f0)
    for (uint32_t f1 = 0; f1 < 3; ++f1)
      for (uint32_t f2 = 0; f2 < 4; ++f2)
        for (uint32_t f3 = 0; f3 < 2; ++f3)
          for (uint32_t f4 = 0; f4 < 2; ++f4)
            for (uint32_t f5 = 0; f5 < 3; ++f5)
              for (uint32_t f6 = 0; f6 < 2; ++f6)
                for (uint32_t f7 = 0; f7 < 2; ++f7) {
                  const uint32_t fields[8] = {f0, f1, f2, f3, f4, f5, f6, f7};
                  uint8_t bytes[3] = {};
                  engine::encodeRedirection(fields, bytes);
                  uint32_t back[8] = {};
                  engine::decodeRedirection(bytes, back);
                  ASSERT_THAT(back, ::testing::ElementsAreArray(fields))
                      << std::hex << int(bytes[0]) << " " << int(bytes[1]) << " " << int(bytes[2]);
                  ++combinations;
                }
  // The product of the field ranges, 3*3*4*2*2*3*2*2, so a loop bound changed by mistake is
  // noticed.
  EXPECT_EQ(combinations, 1728);
}

// A round trip alone would pass with any consistent pair of codecs, so fixed bytes pin the codes
// themselves.
TEST(BiosCodecs, RedirectionBytesFollowTheirCodeTables) {
  struct Row {
    uint32_t fields[8];
    uint8_t bytes[3];
  } rows[] = {
      {{1, 0, 0, 0, 0, 0, 1, 0}, {0x35, 0x57, 0x05}},
      {{2, 1, 1, 1, 1, 1, 0, 1}, {0x4A, 0xE8, 0x00}},
      {{0, 2, 2, 0, 0, 2, 0, 0}, {0x6C, 0x77, 0x04}},
      {{0, 2, 3, 1, 1, 2, 1, 1}, {0x7C, 0xF8, 0x01}},
  };
  for (const Row& row : rows) {
    uint8_t bytes[3] = {};
    engine::encodeRedirection(row.fields, bytes);
    EXPECT_THAT(bytes, ElementsAre(row.bytes[0], row.bytes[1], row.bytes[2]));
  }
  // f3 = 1 writes 0x08 into the low four bits of the second byte.
  const uint32_t f3[8] = {0, 0, 0, 1, 0, 0, 0, 0};
  uint8_t bytes[3] = {};
  engine::encodeRedirection(f3, bytes);
  EXPECT_EQ(bytes[1] & 0x0F, 0x08);
  // Codes never written read as the last value of their field.
  uint32_t fields[8] = {};
  const uint8_t odd[3] = {0x03, 0x00, 0x00};
  engine::decodeRedirection(odd, fields);
  EXPECT_THAT(fields, ElementsAre(1, 2, 3, 1, 1, 2, 0, 1));
}

TEST(BiosCodecs, PostEndControlsOverAllByteValues) {
  for (int value = 0; value < 8; ++value) {
    // The upper five bits are set on purpose: decoding must ignore them, and encoding writes them
    // as 0, giving back just the value. Fields a and c are inverted, b is not, so value 2 decodes
    // to 1, 1, 1.
    const auto controls = engine::decodePostEnd(static_cast<uint8_t>(value | 0xF8));
    EXPECT_EQ(controls.a, (value & 1) ? 0u : 1u);
    EXPECT_EQ(controls.b, (value & 2) ? 1u : 0u);
    EXPECT_EQ(controls.c, (value & 4) ? 0u : 1u);
    EXPECT_EQ(engine::encodePostEnd(controls), value);
  }
}

// --- BIOS parameter area on the BMC ----------------------------------------------------------

TEST_F(BootBiosTest, AreaChecksReadEveryBankAndNameTheBadOne) {
  // Read requests carry bank, offset and count after the command. The signature is at offset 0 and
  // the valid mark at offset 2, each read from banks 0 to 2.
  EXPECT_EQ(getBios_Signature(), 0);
  EXPECT_EQ(getBios_areaValid(), 0);
  EXPECT_THAT(sent(0x3E, 0x22),
              ElementsAre(Bytes{0xF8, 0x22, 0, 0, 1}, Bytes{0xF8, 0x22, 1, 0, 1},
                          Bytes{0xF8, 0x22, 2, 0, 1}, Bytes{0xF8, 0x22, 0, 2, 1},
                          Bytes{0xF8, 0x22, 1, 2, 1}, Bytes{0xF8, 0x22, 2, 2, 1}));

  become(R"("bios": {"bank2": "A5 00 00"})");
  EXPECT_EQ(getBios_Signature(), -1);
  EXPECT_EQ(getBios_areaValid(), -1);
  EXPECT_THAT(logText(), HasSubstr("OOB Signature(2) is not 5Ah : a5"));
  EXPECT_THAT(logText(), HasSubstr("OOB Area(2) is not valid : 0"));

  failNext(0x3E, 0x22, {0x01, 0x00});
  EXPECT_EQ(getBios_Signature(), -1);
}

// 0x01 is returned at once, while 0x05 costs one pause of 5000 ms and a second read. Still 0x05
// after that, it is returned with success rather than waited on further.
TEST_F(BootBiosTest, InProgressReadsAgainAfterFiveSecondsWhileBeingChanged) {
  uint8_t progress = 0;
  ASSERT_EQ(getBios_inProgress(&progress), 0);
  EXPECT_EQ(progress, 0x01);
  EXPECT_EQ(clock.elapsed_ms(), 0);

  ASSERT_EQ(setBios_inProgress(0x05), 0);
  EXPECT_EQ(sent(0x3E, 0x21).back(), (Bytes{0xF8, 0x21, 0x01, 0x02, 0x05}));
  // Drops the earlier reads, so the count of two below belongs to this one call.
  sim().clear_journal();
  ASSERT_EQ(getBios_inProgress(&progress), 0);
  EXPECT_EQ(progress, 0x05);
  EXPECT_EQ(clock.elapsed_ms(), 5000);
  EXPECT_EQ(sent(0x3E, 0x22).size(), 2u);
}

TEST_F(BootBiosTest, ItemsAreReadFromTheirBankAndWrittenToBankOne) {
  // Offsets 4 and 5 hold the serial ports, 6 to 8 the redirection bytes, 9 the POST end controls
  // and 10 the power controls. Bank 2 has 0x1B at offset 5: 0x01 + 0x0A + 0x10, so sw 0, address
  // 2, irq 1.
  become(R"("bios": {"bank0": "5A 00 01 00 13 07 35 57 05 05 09",
                     "bank2": "5A 00 01 00 02 1B 4A E8 00 02 00"})");
  // 9 is no value a decoder gives, so an output left unwritten would show.
  uint32_t sw = 9, address = 9, irq = 9;
  ASSERT_EQ(getBios_SerialConf(0, engine::kBiosSerialAOffset, &sw, &address, &irq), 0);
  EXPECT_EQ(sw, 0u);
  EXPECT_EQ(address, 0u);
  EXPECT_EQ(irq, 1u);
  ASSERT_EQ(getBios_SerialConf(2, engine::kBiosSerialBOffset, &sw, &address, &irq), 0);
  EXPECT_EQ(sw, 0u);
  EXPECT_EQ(address, 2u);
  EXPECT_EQ(irq, 1u);

  uint32_t fields[8] = {};
  ASSERT_EQ(getBios_RedrctConf(0, fields), 0);
  EXPECT_THAT(fields, ElementsAre(1, 0, 0, 0, 0, 0, 1, 0));
  ASSERT_EQ(getBios_RedrctConf(2, fields), 0);
  EXPECT_THAT(fields, ElementsAre(2, 1, 1, 1, 1, 1, 0, 1));

  uint32_t a = 9, b = 9, c = 9;
  ASSERT_EQ(getBios_PostEndCtrl(2, &a, &b, &c), 0);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 1u);
  EXPECT_EQ(c, 1u);
  EXPECT_EQ(getBios_StandbyPwSv(0), 0);
  EXPECT_EQ(getBios_StandbyPwSv(2), 1);

  sim().clear_journal();
  ASSERT_EQ(setBios_SerialConf(engine::kBiosSerialBOffset, 1, 3, 0), 0);
  ASSERT_EQ(setBios_PostEndCtrl(0, 1, 1), 0);
  // These are the fields last read from bank 2, so the three bytes written to bank 1 must equal
  // that bank's 4A E8 00.
  ASSERT_EQ(setBios_RedrctConf(fields), 0);
  EXPECT_THAT(sent(0x3E, 0x21),
              ElementsAre(Bytes{0xF8, 0x21, 1, 5, 0x0E}, Bytes{0xF8, 0x21, 1, 9, 0x03},
                          Bytes{0xF8, 0x21, 1, 6, 0x4A}, Bytes{0xF8, 0x21, 1, 7, 0xE8},
                          Bytes{0xF8, 0x21, 1, 8, 0x00}));
  uint32_t next[8] = {};
  ASSERT_EQ(getBios_RedrctConf(1, next), 0);
  EXPECT_THAT(next, ElementsAre(2, 1, 1, 1, 1, 1, 0, 1));

  // The first failing byte ends the write.
  sim().clear_journal();
  // The bytes go out one request each, in order of offset. With offset 7 failing, offset 6 is
  // already written and stays so, and offset 8 must not be sent.
  failNext(0x3E, 0x21, {0x01, 0x07});
  EXPECT_EQ(setBios_RedrctConf(fields), -1);
  for (const Bytes& r : sent(0x3E, 0x21)) EXPECT_NE(r[3], 8);
  failNext(0x3E, 0x22, {0x00, 0x08});
  EXPECT_EQ(getBios_RedrctConf(0, fields), -1);
}

// Offset 10 is read from bank 0, changed and written to bank 1. Field 3 drives bit 0 and field 4
// bit 3, both inverted: from 0xFF, fields of 1 clear both and leave 0xF6. A feature the machine
// lacks keeps its bit: from 0x08 without fan control, only bit 0 changes, giving 0x09.
TEST_F(BootBiosTest, PowerControlsTouchOnlyTheFeaturesTheMachineHas) {
  struct Row {
    bool standby, fan;
    uint8_t current;  // bank 0, offset 10
    uint32_t fields[5];
    uint8_t written;
    uint32_t read[5];  // bank 0 read into a block of 7s
  } rows[] = {
      {true, true, 0x00, {0, 0, 0, 0, 0}, 0x09, {7, 7, 7, 1, 1}},
      {true, true, 0xFF, {0, 0, 0, 1, 1}, 0xF6, {7, 7, 7, 0, 0}},
      {true, false, 0x08, {0, 0, 0, 0, 1}, 0x09, {7, 7, 7, 1, 7}},
      {false, true, 0x01, {0, 0, 0, 0, 1}, 0x01, {7, 7, 7, 7, 1}},
      {false, false, 0x06, {0, 0, 0, 0, 0}, 0x06, {7, 7, 7, 7, 7}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.standby << row.fan << " " << int(row.current));
    // Here the bank is given as decimal numbers, 90 being the signature 0x5A, with current as the
    // eleventh byte, offset 10.
    become(std::string(R"("bios": {"bank0": [90, 0, 1, 0, 0, 0, 0, 0, 0, 0, )") +
           std::to_string(row.current) + "]}");
    // The sense is reversed: 0 in unsupported means the machine has the feature.
    engine::machineInfo().unsupported.StandbyPwSv = row.standby ? 0 : 1;
    engine::machineInfo().unsupported.AdvancedFanCtrl = row.fan ? 0 : 1;
    ASSERT_EQ(setBios_PowerCtrl(row.fields), 0);
    EXPECT_EQ(sent(0x3E, 0x22).back(), (Bytes{0xF8, 0x22, 0, 10, 1}));
    EXPECT_EQ(sent(0x3E, 0x21).back(), (Bytes{0xF8, 0x21, 1, 10, row.written}));
    // A 7 that survives marks a field the read left alone, as fields 0 to 2 are in each row.
    uint32_t block[5] = {7, 7, 7, 7, 7};
    ASSERT_EQ(getBios_PowerCtrl(0, block), 0);
    EXPECT_THAT(block,
                ElementsAre(row.read[0], row.read[1], row.read[2], row.read[3], row.read[4]));
  }
  sim().clear_journal();
  // Without the current byte the other bits cannot be preserved, so a failed read must prevent the
  // write.
  failNext(0x3E, 0x22, {0x00, 0x0A});
  uint32_t block[5] = {};
  EXPECT_EQ(setBios_PowerCtrl(block), -1);
  EXPECT_TRUE(sent(0x3E, 0x21).empty());
}

}  // namespace
