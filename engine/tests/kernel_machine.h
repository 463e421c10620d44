#pragma once
// A real server's machine under the engine for tests: the kernel's IPMI driver, scripted, serves
// IPMIDEV; there are no SMBIOS tables, so there is no WMI and requests take the driver.
#include <filesystem>
#include <fstream>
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

  // SMBIOS tables under root/sys with BIOS Information (its version string 2) and their end.
  static void writeSmbiosTables(const std::string& root, const std::string& biosVersion) {
    std::string table("\x00\x0A\x00\x00\x01\x02\x00\xF0\x03\xFF", 10);
    table.append("Maker").append(1, '\0').append(biosVersion).append(1, '\0');
    table.append("12/01/2026").append(2, '\0');
    table.append("\x7F\x04\xFF\xFE\x00\x00", 6);
    std::filesystem::create_directories(root + "/sys/firmware/dmi/tables");
    std::ofstream(root + "/sys/firmware/dmi/tables/DMI", std::ios::binary) << table;
  }

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  const std::string log = root.file("BMC_Access.txt");
  testing_support::ScriptedIpmi driver;
};

}  // namespace engine_testing
