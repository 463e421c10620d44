// System information on a real server: the SMBIOS driver and the WMI classes answer from the
// SMBIOS tables in sysfs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "device/sysinfo/quillon.h"
#include "platform/clock.h"
#include "platform/smbios_tables.h"
#include "platform/testing/temp_sysroot.h"

namespace {

class RealServerTest : public ::testing::Test {
 protected:
  RealServerTest() {
    setenv("HALWICK_DEVICES", "kernel", 1);
    platform::smbios::set_sysfs_root(root_.file("sys"));
  }
  ~RealServerTest() override { platform::smbios::set_sysfs_root({}); }

  void write(const std::string& relative, const std::string& data) {
    const std::filesystem::path path = root_.file("sys/" + relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
  }

  // Each answer, or "-" for a failure.
  static std::string answer(int (*read)(char*, int)) {
    char buffer[64] = {};
    return read(buffer, sizeof buffer) == 0 ? buffer : "-";
  }

  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_;
};

TEST_F(RealServerTest, BiosVersionModelAndSerialNumberComeFromTheTables) {
  // BIOS Information (version string 2), System Information (product 2, serial 4), end.
  std::string table("\x00\x0A\x00\x00\x01\x02\x00\xF0\x03\xFF", 10);
  table.append(
      "Maker\0"
      "R4.6\0"
      "12/01/2026\0\0",
      23);
  table.append("\x01\x08\x01\x00\x01\x02\x03\x04", 8);
  table.append(
      "Maker\0"
      "Model X\0"
      "v1\0"
      "SN0042\0\0",
      25);
  table.append("\x7F\x04\xFF\xFE\x00\x00", 6);
  write("firmware/dmi/tables/DMI", table);
  EXPECT_EQ(answer(getBiosVersion), "R4.6");
  EXPECT_EQ(answer(getProductName), "Model X");
  EXPECT_EQ(answer(getSerialNumber), "SN0042");
}

TEST_F(RealServerTest, WithoutTheTableTheIdFilesAnswerAndWithoutBothNothingDoes) {
  EXPECT_EQ(answer(getBiosVersion), "-");
  EXPECT_EQ(answer(getProductName), "-");
  write("class/dmi/id/product_name", "Model Y\n");
  // No BIOS version: no SMBIOS driver, and WMI has an empty one.
  EXPECT_EQ(answer(getBiosVersion), "");
  EXPECT_EQ(answer(getProductName), "Model Y");
  write("class/dmi/id/bios_version", "1.0.7\n");
  EXPECT_EQ(answer(getBiosVersion), "1.0.7");
}

}  // namespace
