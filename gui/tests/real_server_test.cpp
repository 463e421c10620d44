// The program on a real server: IPMI through the kernel's IPMI driver (scripted, with the
// simulated BMC behind it, as the kernel would carry its requests), system information from
// the SMBIOS tables, and no watchdog driver.
#include <filesystem>
#include <fstream>

#include "engine/node_manager.h"
#include "platform/smbios_tables.h"
#include "platform/testing/scripted_ipmi.h"
#include "gui/tests/program_fixture.h"
#include "protocol/message.h"

namespace gui_testing {
namespace {

using testing_support::ScriptedIpmi;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kIpmiDefault = 0x810C2004;

uint8_t Checksum(Bytes::const_iterator first, Bytes::const_iterator last) {
  uint8_t sum = 0;
  for (auto it = first; it != last; ++it) sum = static_cast<uint8_t>(sum + *it);
  return static_cast<uint8_t>(-sum);
}

// What the kernel does with each request: a system-interface request goes to the BMC as it
// stands; an IPMB request goes out in a Send Message of the kernel's own, whose answer the
// kernel takes from the BMC's receive queue.
ScriptedIpmi::Responder BmcBehindTheDriver(sim::Simulator& bmc) {
  return [&bmc](const ScriptedIpmi::Request& r) -> std::vector<ScriptedIpmi::Message> {
    const uint8_t netfnLun = static_cast<uint8_t>(r.netfn << 2 | r.lun);
    if (r.addr_type != IPMI_IPMB_ADDR_TYPE) {
      Bytes request = {netfnLun, r.cmd};
      request.insert(request.end(), r.data.begin(), r.data.end());
      const auto reply = bmc.control("IPMIDEV", kIpmiDefault, request, IPMI_MAX_MSG_LENGTH);
      if (!reply.ok || reply.output.size() < 3) return {};
      return {ScriptedIpmi::answer(r, Bytes(reply.output.begin() + 2, reply.output.end()))};
    }
    Bytes frame = {r.slave_addr, netfnLun, 0, 0x20, 0x04, r.cmd};
    frame[2] = Checksum(frame.begin(), frame.begin() + 2);
    frame.insert(frame.end(), r.data.begin(), r.data.end());
    frame.push_back(Checksum(frame.begin() + 3, frame.end()));
    Bytes send = {0x18, 0x34, static_cast<uint8_t>(r.channel)};
    protocol::append(send, frame);
    const auto sent = bmc.control("IPMIDEV", kIpmiDefault, send, 127);
    if (!sent.ok || sent.output.size() < 3 || sent.output[2] != 0) {
      return {ScriptedIpmi::answer(r, {0xC3})};
    }
    // 1C 33 cc channel NetFn/LUN cs rsSA seq/LUN cmd completion-code data... cs
    const auto got = bmc.control("IPMIDEV", kIpmiDefault, {0x18, 0x33}, 127);
    if (!got.ok || got.output.size() < 11 || got.output[2] != 0) {
      return {ScriptedIpmi::answer(r, {0xC3})};
    }
    return {ScriptedIpmi::answer(r, Bytes(got.output.begin() + 9, got.output.end() - 1))};
  };
}

class RealServerTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // BIOS Information with its version string 2, and the end of the table.
    const std::string strings(
        "Maker\0R4.6.9\0"
        "12/01/2026\0\0",
        25);
    std::string table("\x00\x0A\x00\x00\x01\x02\x00\xF0\x03\xFF", 10);
    table.append(strings).append("\x7F\x04\xFF\xFE\x00\x00", 6);
    std::filesystem::create_directories(root.file("sys/firmware/dmi/tables"));
    std::ofstream(root.file("sys/firmware/dmi/tables/DMI"), std::ios::binary) << table;
    platform::smbios::set_sysfs_root(root.file("sys"));

    sim::Simulator::Options unserved;
    unserved.in_process = false;
    bmc_ = std::make_unique<sim::Simulator>("standard", unserved);
    driver_.respond(BmcBehindTheDriver(*bmc_));
    Install(true);
    NoteDesktopFacts();
    getTargetMachine();
  }
  void TearDown() override {
    platform::smbios::set_sysfs_root({});
    ProgramTest::TearDown();
  }

  ScriptedIpmi driver_;
  std::unique_ptr<sim::Simulator> bmc_;
};

TEST_F(RealServerTest, TheProgramRunsOnTheKernelDriverAndTheTablesWithoutAWatchdogDriver) {
  ASSERT_EQ(initializeBmcConfig(), 0);
  char bios[32] = {};
  str_BiosVersion(bios);
  EXPECT_STREQ(bios, "R4.6.9");
  // The management engine was found and answered through the bridge.
  EXPECT_EQ(is_NodeManager(), 1);
  EXPECT_EQ(get_EcoSupportInfo(), 0);
  bool bridged = false;
  for (const auto& r : driver_.requests()) bridged = bridged || r.addr_type == IPMI_IPMB_ADDR_TYPE;
  EXPECT_TRUE(bridged);

  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);
  boxes.expect("WDT driver is not working.");
  Select(dlg, 138);
  EXPECT_EQ(dlg.LastGetResult(), 3);
  EXPECT_FALSE(dlg.is_enabled(IDC_APPLY));
}

}  // namespace
}  // namespace gui_testing
