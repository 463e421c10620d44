#pragma once
// A real server's machine under the engine for tests: the kernel's IPMI driver, scripted, serves
// IPMIDEV; there are no SMBIOS tables, so there is no WMI and requests take the driver.
#include <string>

#include "engine/engine_log.h"
#include "platform/clock.h"
#include "platform/smbios_tables.h"
#include "platform/testing/scripted_ipmi.h"
#include "platform/testing/temp_sysroot.h"

namespace engine_testing {

struct KernelMachine {
  KernelMachine() {
    engine::resetLogForTesting();
    setLogFilePath(log.c_str());
    platform::smbios::set_sysfs_root(root.file("sys"));
  }
  ~KernelMachine() { platform::smbios::set_sysfs_root({}); }

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  const std::string log = root.file("BMC_Access.txt");
  testing_support::ScriptedIpmi driver;
};

}  // namespace engine_testing
