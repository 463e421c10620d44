// The program on a real server: IPMI through the kernel's IPMI driver (scripted, with the
// simulated BMC behind it, as the kernel would carry its requests), system information from
// the SMBIOS tables, and no watchdog driver.
#include <filesystem>
#include <fstream>

#include "engine/node_manager.h"
#include "engine/tests/bmc_behind_driver.h"
#include "engine/tests/kernel_machine.h"
#include "platform/smbios_tables.h"
#include "platform/testing/scripted_ipmi.h"
#include "gui/tests/program_fixture.h"
#include "protocol/message.h"

namespace gui_testing {
namespace {

using testing_support::ScriptedIpmi;
using Bytes = std::vector<uint8_t>;

class RealServerTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    engine_testing::KernelMachine::writeSmbiosTables(root.path(), "R4.6.9");
    platform::smbios::set_sysfs_root(root.file("sys"));

    sim::Simulator::Options unserved;
    unserved.in_process = false;
    bmc_ = std::make_unique<sim::Simulator>("standard", unserved);
    driver_.respond(engine_testing::bmcBehindTheDriver(*bmc_));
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
