// FRU and other-BMC backups of outside tools, through the real engine and the simulated BMC.
#include "settings/tool_backups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/boot_options.h"
#include "engine/ipmi_request.h"
#include "engine/machine_info.h"
#include "engine/maintenance.h"
#include "engine/pef_commands.h"
#include "engine/tests/fresh_engine.h"
#include "engine/tests/sim_machine.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/archive.h"
#include "settings/tests/fake_engine.h"
#include "settings/tests/test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using engine_testing::SimMachine;
using ::testing::HasSubstr;

using settings_test::put;
using settings_test::slurp;

// Backs up and restores through the real engine, with files in a temporary root on one side and
// the simulated BMC's journal on the other. A test calls become first; it may do so again for
// another machine, but the engine itself is renewed once per test, in SetUp.
class ToolBackupTest : public ::testing::Test {
 protected:
  void SetUp() override { engine_testing::freshEngine(); }

  // A shipped profile, with patch (JSON members) merged over it when given, identified and
  // with its modules probed unless probe is false.
  SimMachine& become(const std::string& profile, const std::string& patch = {}, bool probe = true) {
    // Destroyed before the next one is built; assigning over it would have both alive for a
    // moment.
    machine_.reset();
    if (patch.empty()) {
      machine_ = std::make_unique<SimMachine>(profile);
    } else {
      // A name of its own, so no state of an earlier machine carries over.
      const std::string name = profile + "-test" + std::to_string(++machines_);
      engine_testing::writeProfile(root.file("profiles"), name, profile, "{" + patch + "}");
      machine_ = std::make_unique<SimMachine>(name, root.file("profiles"));
    }
    EXPECT_EQ(getDeviceID(), 0);
    // Without the probe no module counts as active, which is how tests get an engine that reaches
    // no BMC.
    if (probe) checkBmcModules(nullptr, nullptr);
    // Drops the identification and probe traffic, so that request counts start at zero for the
    // caller.
    machine_->sim().clear_journal();
    return *machine_;
  }
  std::string file(const std::string& name) const { return root.file(name); }

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  settings_test::FakeEngine log;  // only its log is used: the engine itself is real
  // Declared after root and clock and so destroyed before them, while its profile directory still
  // exists.
  std::unique_ptr<SimMachine> machine_;
  int machines_ = 0;
};

// What the Write FRU Data requests put where: device -> offset -> byte.
std::map<int, std::map<uint32_t, uint8_t>> fru_writes(const SimMachine& machine) {
  std::map<int, std::map<uint32_t, uint8_t>> writes;
  // Byte 2 of a request is the device, bytes 3 and 4 are the offset with the low byte first, and
  // the data starts at byte 5: 0x20 0x01 means offset 0x120. A later write to the same offset
  // replaces the earlier byte.
  for (const Bytes& r : machine.requestsOf(0x0A, 0x12)) {
    const uint32_t offset = r[3] | (r[4] << 8);
    for (size_t i = 5; i < r.size(); ++i)
      writes[r[2]][offset + static_cast<uint32_t>(i - 5)] = r[i];
  }
  return writes;
}

// Gives the byte that brings the sum of all the bytes to zero modulo 256. For a sum of 0xA78 the
// low byte is 0x78 and the result 0x88; for a low byte of zero the cast turns 0x100 into 0.
uint8_t zero_checksum(const uint8_t* data, size_t count) {
  unsigned sum = 0;
  for (size_t i = 0; i < count; ++i) sum += data[i];
  return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

// Puts a UUID record (three header bytes, the UUID's checksum, the header's checksum, the 16
// UUID bytes) behind the internal-use area's first byte on both FRU devices.
void put_uuid_record(uint32_t internalOffset) {
  Bytes record = {0x01, 0x00, 0x10, 0, 0};
  for (uint8_t i = 0; i < 16; ++i) record.push_back(static_cast<uint8_t>(0xA0 + i));
  // Has to come before the next line, because the header's checksum covers this byte as well. The
  // UUID bytes 0xA0 to 0xAF sum to 0xA78, which gives 0x88; then 0x01 + 0x00 + 0x10 + 0x88 = 0x99
  // gives 0x67.
  record[3] = zero_checksum(record.data() + 5, 16);
  record[4] = zero_checksum(record.data(), 4);
  for (uint32_t device : {2u, 3u}) {
    // 21 is the five header bytes plus the sixteen of the UUID. A failed ASSERT ends this helper,
    // not the test that called it.
    ASSERT_EQ(writeFruData(record.data(), internalOffset + 1, 21, device), 0);
  }
}

// Names no device, unlike the writes. A failed read is reported, but the caller still gets a
// buffer of the full size.
Bytes read_fru(uint32_t offset, uint32_t count) {
  Bytes data(count, 0);
  EXPECT_EQ(readFruData(data.data(), offset, count), 0);
  return data;
}

TEST_F(ToolBackupTest, FruBackupAndRestoreWriteTheSameBytesAtTheSameOffsets) {
  // internal and product are byte offsets of the two areas. The FRU common header stores offsets
  // in units of 8 bytes, so 1152 appears there as 144, or 0x90.
  struct Case {
    const char* profile;
    const char* patch;
    uint32_t internal;
    uint32_t product;
  } cases[] = {
      {"standard", "", 0x10, 0x120},
      {"highend", "", 0x10, 0x120},
      // A product offset byte of 0x90 lies beyond one byte of offset.
      {"standard",
       R"("maintenance": {"fru_size": 2048, "fru_internal_offset": 64, "fru_product_offset": 1152})",
       64, 1152},
      // A BMC that answers at most 16 bytes per read.
      {"standard", R"("maintenance": {"fru_read_limit": 16, "fru_limit_code": "0xC8"})", 0x10,
       0x120},
      // One that returns at most 16 bytes per read.
      {"standard", R"("maintenance": {"fru_return_limit": 16})", 0x10, 0x120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + c.patch);
    SimMachine& machine = become(c.profile, c.patch);
    put_uuid_record(c.internal);
    // Read through the engine before the backup, so that the files are compared with what the BMC
    // really holds.
    const Bytes uuid = read_fru(c.internal + 1, 21);
    const Bytes product = read_fru(c.product, 88);
    // The UUID record was written with the same command that is counted below, so those requests
    // are dropped first.
    machine.sim().clear_journal();

    ASSERT_EQ(execute_fru_backup(root.path().c_str()), 0) << log.log_text();
    EXPECT_EQ(slurp(file("fru_product.dat")), std::string(product.begin(), product.end()));
    EXPECT_EQ(slurp(file("fru_uuid.dat")), std::string(uuid.begin(), uuid.end()));
    // A backup must not write to the FRU.
    EXPECT_TRUE(machine.requestsOf(0x0A, 0x12).empty());

    ASSERT_EQ(execute_fru_restore(root.path().c_str(), 0), 0) << log.log_text();
    // Maps offset to byte over both areas. Comparing whole maps also catches a byte written
    // outside them, which a check of the expected offsets alone would miss.
    std::map<uint32_t, uint8_t> expected;
    for (size_t i = 0; i < uuid.size(); ++i) expected[c.internal + 1 + i] = uuid[i];
    for (size_t i = 0; i < product.size(); ++i) expected[c.product + i] = product[i];
    const auto writes = fru_writes(machine);
    // Devices 2 and 3 must receive identical contents.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes.at(2), expected);
    EXPECT_EQ(writes.at(3), expected);
  }
}

// Tells the restore's results apart: 3 when the product file is unusable, in which case nothing is
// written, and 2 when the product is restored but the UUID is not.
TEST_F(ToolBackupTest, DamagedFruFilesAreRefusedBeforeAnythingIsWritten) {
  SimMachine& machine = become("standard");
  put_uuid_record(0x10);
  ASSERT_EQ(execute_fru_backup(root.path().c_str()), 0);
  const std::string product = slurp(file("fru_product.dat"));
  const std::string uuid = slurp(file("fru_uuid.dat"));
  // Flips the lowest bit of one byte, which shifts the sum by one and so breaks the checksum over
  // it. The text is taken by value, so the good copy stays usable.
  auto damaged = [](std::string data, size_t at) {
    data[at] = static_cast<char>(data[at] ^ 0x01);
    return data;
  };

  put(file("fru_product.dat"), damaged(product, 10));
  machine.sim().clear_journal();
  EXPECT_EQ(execute_fru_restore(root.path().c_str(), 0), 3);
  EXPECT_TRUE(machine.requestsOf(0x0A, 0x12).empty());
  EXPECT_THAT(log.log_text(), HasSubstr("Product Info chechsum error : "));

  // A bad UUID record leaves the product to be restored alone.
  put(file("fru_product.dat"), product);
  // Byte 12 lies among the UUID bytes, which start at 5, so the UUID's own checksum fails.
  put(file("fru_uuid.dat"), damaged(uuid, 12));
  EXPECT_EQ(execute_fru_restore(root.path().c_str(), 0), 2);
  EXPECT_THAT(log.log_text(), HasSubstr("UUID chechsum error : "));
  // Byte 1 lies in the header, so the UUID's checksum still holds and the header's fails.
  put(file("fru_uuid.dat"), damaged(uuid, 1));
  EXPECT_EQ(execute_fru_restore(root.path().c_str(), 0), 2);
  EXPECT_THAT(log.log_text(), HasSubstr("UUID Header chechsum error : "));
  std::remove(file("fru_uuid.dat").c_str());
  // Cleared so that the 88 bytes counted below come from this restore alone: the product area
  // without a UUID byte.
  machine.sim().clear_journal();
  EXPECT_EQ(execute_fru_restore(root.path().c_str(), 0), 2);
  EXPECT_TRUE(log.logged("Failed to get UUID"));
  EXPECT_EQ(fru_writes(machine).at(2).size(), 88u);
  // With 1 as the second argument the absent UUID file no longer matters and the result is 0.
  EXPECT_EQ(execute_fru_restore(root.path().c_str(), 1), 0);

  std::remove(file("fru_product.dat").c_str());
  // The product file is needed whichever value the second argument has.
  EXPECT_EQ(execute_fru_restore(root.path().c_str(), 1), 3);
  EXPECT_TRUE(log.logged("Failed to get FRU Product Info"));
}

TEST_F(ToolBackupTest, FruFailuresOfTheBmc) {
  // The modules are not probed here, so the restore stops before it looks at any file.
  become("standard", {}, false);
  EXPECT_EQ(execute_fru_restore(root.path().c_str(), 0), -1);
  EXPECT_TRUE(log.logged("Both modules are NG"));

  become("standard");
  // A product area that fails its checksum on the BMC is not backed up.
  const uint8_t bad = 0x55;
  // A single changed byte inside the product area is enough to spoil its checksum.
  ASSERT_EQ(writeFruData(&bad, 0x120 + 5, 1, 2), 0);
  EXPECT_EQ(execute_fru_backup(root.path().c_str()), -1);
  EXPECT_THAT(log.log_text(), HasSubstr("Product Info chechsum error : "));
  EXPECT_EQ(slurp(file("fru_product.dat")), "(missing)");

  // So is a header with a bad checksum, for backup and restore alike.
  become("standard");
  // Offset 7 is the last byte of the eight-byte common header, its checksum.
  ASSERT_EQ(writeFruData(&bad, 7, 1, 2), 0);
  EXPECT_EQ(execute_fru_backup(root.path().c_str()), -1);
  EXPECT_EQ(execute_fru_restore(root.path().c_str(), 1), -1);
  EXPECT_THAT(log.log_text(), HasSubstr("Common Header chechsum error : "));

  // With no FRU device present, reading the common header already fails.
  become("standard", R"("maintenance": {"fru_devices": []})");
  EXPECT_EQ(execute_fru_backup(root.path().c_str()), -1);
  EXPECT_TRUE(log.logged("Failed to get FRU Commonn Header"));
}

TEST_F(ToolBackupTest, OtherBmcValuesRoundTripOnEveryActiveModule) {
  for (const char* profile : {"standard", "highend"}) {
    SCOPED_TRACE(profile);
    SimMachine& machine = become(profile);
    // The second address is in lower case on purpose: the restore accepts both, and the backup at
    // the end writes upper case.
    put(file("bmc_other.dat"), "1 3 0A000001 0a000002");
    ASSERT_EQ(execute_other_bmc_restore(root.path().c_str()), 0) << log.log_text();
    EXPECT_EQ(getErrorBmcMod(), -1);  // no module failed

    // Collects the control codes with repeats in a row folded: 44 44 48 48 gives two entries,
    // while a return to 44 would add a third. The expected lists therefore also show that one
    // module is finished before the next is begun.
    std::vector<uint32_t> codes;
    for (const auto& entry : machine.sim().journal()) {
      if (entry.device == "IPMIDEV" && codes.empty()) codes.push_back(entry.code);
      if (entry.device == "IPMIDEV" && entry.code != codes.back()) codes.push_back(entry.code);
    }
    const bool twoModules = std::string(profile) == "highend";
    const std::vector<uint32_t> expected = twoModules
                                               ? std::vector<uint32_t>{0x810C3C44, 0x810C3C48}
                                               : std::vector<uint32_t>{0x810C3C44};
    EXPECT_EQ(codes, expected);

    // The values are read back through the engine, not from the file: 0A000001 must arrive as
    // 10.0.0.1.
    EXPECT_EQ(getPEF_Enable(), 1);
    EXPECT_EQ(getBoot_Device(), 3);
    uint8_t a[4] = {}, b[4] = {};
    ASSERT_EQ(getNvram_AgentIp(a, b), 0);
    EXPECT_EQ(Bytes(a, a + 4), (Bytes{10, 0, 0, 1}));
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{10, 0, 0, 2}));

    // Removed so that the text compared below can come from the backup alone.
    std::remove(file("bmc_other.dat").c_str());
    ASSERT_EQ(execute_other_bmc_backup(root.path().c_str()), 0);
    EXPECT_EQ(slurp(file("bmc_other.dat")), "1 3 0A000001 0A000002");
  }
}

TEST_F(ToolBackupTest, MalformedOtherBmcFilesChangeNothing) {
  // The fields are checked from left to right: PEF, boot, then the two agent addresses. The PEF
  // value must match as text, so "01" is refused though its number would do, and an address needs
  // eight hexadecimal digits, so "0A00001" with seven is refused.
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"", "No PEF setting"},
      {"2 3 0A000001 0A000002", "Invalid PEF setting(2)"},
      {"01 3 0A000001 0A000002", "Invalid PEF setting(01)"},
      {"1", "No Boot setting"},
      {"1 8 0A000001 0A000002", "Invalid Boot setting(8)"},
      {"1 3", "No Agent(0) IP Addr"},
      {"1 3 0A00001 0A000002", "Invalid Agent(0) IP Addr(0A00001)"},
      {"1 3 0A000001", "No Agent(1) IP Addr"},
      {"1 3 0A000001 0A00000G", "Invalid Agent(1) IP Addr(0A00000G)"},
  };
  SimMachine& machine = become("standard");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    put(file("bmc_other.dat"), c.line);
    EXPECT_EQ(execute_other_bmc_restore(root.path().c_str()), -1);
    EXPECT_TRUE(log.logged(c.message)) << log.log_text();
  }
  // Counted over all the cases: a line is checked to its end before the first request, so even a
  // bad last field leaves the BMC unchanged.
  EXPECT_EQ(machine.requestCount(), 0u);

  std::remove(file("bmc_other.dat").c_str());
  EXPECT_EQ(execute_other_bmc_restore(root.path().c_str()), -1);
  EXPECT_TRUE(log.logged("Failed to open(" + file("bmc_other.dat") + ")"));
}

// What is no regular file at a restore's name is refused at once: a FIFO without a writer would
// hold the restore for ever.
TEST_F(ToolBackupTest, RestoresNeverWaitOnWhatIsNoRegularFile) {
  SimMachine& machine = become("standard");
  // The files exist under the right names, so a check for existence alone would let the restore
  // open them and block.
  for (const char* name : {"bmc_other.dat", "fru_product.dat", "fru_uuid.dat"}) {
    ASSERT_EQ(mkfifo(file(name).c_str(), 0600), 0) << name;
  }
  machine.sim().clear_journal();
  EXPECT_EQ(execute_other_bmc_restore(root.path().c_str()), -1);
  EXPECT_TRUE(log.logged("Failed to open(" + file("bmc_other.dat") + ")"));
  // Both FRU files are tried and logged, and the unusable product decides the result: 3 and not 2.
  EXPECT_EQ(execute_fru_restore(root.path().c_str(), 0), 3);
  EXPECT_TRUE(log.logged("fopen error : " + file("fru_uuid.dat")));
  EXPECT_TRUE(log.logged("fopen error : " + file("fru_product.dat")));
  EXPECT_TRUE(fru_writes(machine).empty());
}

// The file is valid here, so the failure comes from having no active module; success must not be
// reported when nothing was sent.
TEST_F(ToolBackupTest, OtherBmcRestoreThatReachesNoModuleFails) {
  SimMachine& machine = become("standard", {}, false);
  put(file("bmc_other.dat"), "0 1 0A000001 0A000002");
  EXPECT_EQ(execute_other_bmc_restore(root.path().c_str()), -1);
  EXPECT_EQ(machine.requestCount(), 0u);
}

TEST_F(ToolBackupTest, OtherBmcRestoreRecordsTheFailingModules) {
  SimMachine& machine = become("highend");
  // Makes the boot option command (network function 0x00, command 0x08) answer with an error code.
  // The list is long so that repeated requests meet the same answer.
  machine.sim().script_completion_codes(0x00, 0x08, {}, Bytes(200, 0xD4));
  put(file("bmc_other.dat"), "0 1 0A000001 0A000002");
  EXPECT_EQ(execute_other_bmc_restore(root.path().c_str()), -1);
  // Both modules are logged, so a failure on the first does not keep the restore from trying the
  // second.
  EXPECT_TRUE(log.logged("Failed to restore Boot setting(0)"));
  EXPECT_TRUE(log.logged("Failed to restore Boot setting(1)"));
  // Compare the -1 that the round trip above expects when no module failed.
  EXPECT_EQ(getErrorBmcMod(), 2);  // both modules

  // Lifts the scripted boot failure first, so that the backup gets as far as the agent addresses,
  // the part that is now made to fail.
  machine.sim().clear_knobs();
  machine.sim().script_completion_codes(0x30, 0xEC, {}, Bytes(200, 0xD4));
  EXPECT_EQ(execute_other_bmc_backup(root.path().c_str()), -1);
  EXPECT_TRUE(log.logged("Failed to get Agent IP Address"));
}

TEST_F(ToolBackupTest, ArchiveMarkerNamesTheActiveModules) {
  // Made once, before the loop, because the marker is expected inside this directory.
  platform::files::make_dirs(file("temp"), 0755);
  for (const char* profile : {"standard", "highend"}) {
    become(profile);
    ASSERT_EQ(settings::make_bmc_config_zip(root.path().c_str()), 0);
    // The middle line has one digit per module: "1 0" for the machine with one active module, "1
    // 1" for the one with two.
    EXPECT_EQ(slurp(file("temp/_bmc_config_zip")),
              std::string("0\n") + (std::string(profile) == "standard" ? "1 0" : "1 1") + "\n WIN");
  }
}

}  // namespace
