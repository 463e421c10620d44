// Which backend serves a device: the sysroot's socket, or the real server's kernel driver and
// SMBIOS tables, and what HALWICK_DEVICES forces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "platform/device.h"
#include "platform/smbios_tables.h"
#include "platform/testing/scripted_ipmi.h"
#include "platform/testing/temp_sysroot.h"

namespace dev = platform::device;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kSmbiosRead = 0x810B3D40;

class DeviceBackendTest : public ::testing::Test {
 protected:
  DeviceBackendTest() {
    dev::set_note_sink([](const std::string&) {});
    const std::filesystem::path id = root_.file("sys/class/dmi/id");
    std::filesystem::create_directories(id);
    std::ofstream(id / "bios_version") << "7.7.7\n";
    platform::smbios::set_sysfs_root(root_.file("sys"));
  }
  ~DeviceBackendTest() override {
    platform::smbios::set_sysfs_root({});
    dev::set_note_sink({});
  }

  // What SMBIOS answers at byte 84 ("" when it answers nothing, "-" when it does not open).
  static std::string bios_version() {
    dev::Handle h = dev::open("SMBIOS");
    if (!h.valid()) return "-";
    Bytes in(343, 0), out(343, 0xEE);
    uint32_t returned = 0;
    if (!h.ioctl(kSmbiosRead, in.data(), 343, out.data(), 343, &returned) || returned != 343)
      return "";
    return reinterpret_cast<const char*>(out.data() + 84);
  }

  void force(const char* choice) {
    if (choice == nullptr) {
      unsetenv("HALWICK_DEVICES");
    } else {
      setenv("HALWICK_DEVICES", choice, 1);
    }
  }

  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_;
};

TEST_F(DeviceBackendTest, ASocketInTheSysrootWinsUnlessTheSettingSaysOtherwise) {
  force(nullptr);
  EXPECT_EQ(bios_version(), "7.7.7");  // no socket: the tables
  {
    dev::SocketServer simulator("SMBIOS", [](uint32_t, const Bytes&, uint32_t size) {
      Bytes out(size, 0);
      out[84] = 'S';
      return dev::IoctlReply{true, out};
    });
    ASSERT_TRUE(simulator.listening());
    EXPECT_EQ(bios_version(), "S");
    force("kernel");
    EXPECT_EQ(bios_version(), "7.7.7");
    force("sockets");
    EXPECT_EQ(bios_version(), "S");
  }
  EXPECT_EQ(bios_version(), "-");  // sockets forced, and none left
  force("kernel");
  platform::smbios::set_sysfs_root(root_.file("nothing"));
  EXPECT_EQ(bios_version(), "-");  // no tables: no SMBIOS driver
}

TEST_F(DeviceBackendTest, OnARealServerTheWatchdogAndControllerDriversAreMissing) {
  testing_support::ScriptedIpmi driver;  // forces the real server's devices
  EXPECT_TRUE(dev::open("IPMIDEV").valid());
  EXPECT_TRUE(dev::open("SMBIOS").valid());
  EXPECT_TRUE(dev::open("WMI").valid());
  EXPECT_FALSE(dev::open("WDTDEV").valid());
  EXPECT_FALSE(dev::open("KORCTRL").valid());
}

}  // namespace
