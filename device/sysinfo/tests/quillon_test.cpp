/*
 * Runs the library's functions against a WMI provider and an SMBIOS driver served in the test
 * process, and checks result codes together with exact buffer contents. The fixture registers one
 * machine; tests then change its values, make single WMI steps fail or replace the version query.
 * These settings outlive the fixture object, so its destructor takes them back, and a new kind of
 * setting needs the same treatment.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "device/sysinfo/quillon.h"
#include "device/sysinfo/quillon_internal.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/testing/temp_sysroot.h"
#include "platform/wmi_provider.h"

namespace wmi = platform::wmi;
using platform::device::IoctlReply;

namespace {

class QuillonTest : public ::testing::Test {
 protected:
  // No SMBIOS driver is served here, so a BIOS version comes from WMI unless a test adds the
  // driver. Product type 3 makes the machine a server.
  QuillonTest() {
    auto machine = wmi_->machine();
    machine.bios_version = "BIOS Version 4.6.1234";
    machine.serial_number = "SN-12345678";
    machine.product_name = "RX2540 M7";
    machine.product_type = 3;
    wmi_->set_machine(machine);
    wmi::serve_in_process(wmi_);
  }
  ~QuillonTest() override {
    wmi::stop_serving_in_process();
    platform::device::stop_serving_in_process("SMBIOS");
    quillon::set_version_query(nullptr);
  }
  // Changes a copy and puts it back, so values that the test does not mention keep their defaults.
  void set_machine(auto change) {
    auto machine = wmi_->machine();
    change(machine);
    wmi_->set_machine(machine);
  }

  testing_support::TempSysroot sysroot_;
  platform::clock::TestClock clock_;
  std::shared_ptr<wmi::MachineProvider> wmi_ = std::make_shared<wmi::MachineProvider>();
  char buffer_[64] = {};
};

// The driver must get 343 zero bytes and be asked for as many. The text lies at offset 84, ended
// by the zeros around it.
TEST_F(QuillonTest, BiosVersionComesFromTheSmbiosDriver) {
  uint32_t code = 0;
  std::vector<uint8_t> request;
  uint32_t reply_size = 0;
  platform::device::serve_in_process(
      "SMBIOS", [&](uint32_t c, const std::vector<uint8_t>& in, uint32_t size) {
        code = c;
        request = in;
        reply_size = size;
        std::vector<uint8_t> reply(343, 0);
        std::memcpy(&reply[84], "R1.23.0", 7);
        return IoctlReply{true, reply};
      });
  EXPECT_EQ(getBiosVersion(buffer_, sizeof buffer_), 0);
  EXPECT_STREQ(buffer_, "R1.23.0");
  EXPECT_EQ(code, 0x810B3D40u);
  EXPECT_EQ(request, std::vector<uint8_t>(343, 0));
  EXPECT_EQ(reply_size, 343u);
  // A length of 4 leaves room for three characters and the terminator; a cut BIOS version still
  // counts as success.
  EXPECT_EQ(getBiosVersion(buffer_, 4), 0);
  EXPECT_STREQ(buffer_, "R1.");
}

// The WMI reader drops the leading "BIOS Version " from the fixture's value, while a text without
// that phrase comes through unchanged. A missing driver and a failing one both lead to WMI.
TEST_F(QuillonTest, BiosVersionFallsBackToWmiWithoutItsPhrase) {
  // Driver missing.
  EXPECT_EQ(getBiosVersion(buffer_, sizeof buffer_), 0);
  EXPECT_STREQ(buffer_, "4.6.1234");
  // Driver present but failing.
  platform::device::serve_in_process("SMBIOS", [](uint32_t, const std::vector<uint8_t>&, uint32_t) {
    return IoctlReply{false, {}};
  });
  set_machine([](auto& m) { m.bios_version = "V5.0.0.11 R1.0.0"; });
  EXPECT_EQ(getBiosVersion(buffer_, sizeof buffer_), 0);
  EXPECT_STREQ(buffer_, "V5.0.0.11 R1.0.0");
  EXPECT_EQ(getBiosVersion(buffer_, 3), 0);
  EXPECT_STREQ(buffer_, "V5");
}

// With no driver served, a failing property read takes away the second source as well. Bad
// arguments give -2, distinct from the -1 for failed sources.
TEST_F(QuillonTest, BiosVersionFailsWhenBothSourcesFail) {
  wmi_->fail(wmi::Step::Get, wmi::hr::kNotFound);
  EXPECT_EQ(getBiosVersion(buffer_, sizeof buffer_), -1);
  EXPECT_EQ(getBiosVersion(nullptr, 10), -2);
  EXPECT_EQ(getBiosVersion(buffer_, 0), -2);
}

TEST_F(QuillonTest, ProductNameAndSerialNumberAreCutToTheBuffer) {
  EXPECT_EQ(getProductName(buffer_, sizeof buffer_), 0);
  EXPECT_STREQ(buffer_, "RX2540 M7");
  EXPECT_EQ(getSerialNumber(buffer_, sizeof buffer_), 0);
  EXPECT_STREQ(buffer_, "SN-12345678");
  std::memset(buffer_, 'z', sizeof buffer_);
  EXPECT_EQ(getSerialNumber(buffer_, 6), 0);
  EXPECT_STREQ(buffer_, "SN-12");
  // Of the 6 bytes allowed, five hold text and index 5 the terminator, so index 6 must keep its
  // old value.
  EXPECT_EQ(buffer_[6], 'z');
  EXPECT_EQ(getProductName(nullptr, 6), -1);
  EXPECT_EQ(getSerialNumber(buffer_, 0), -1);
}

TEST_F(QuillonTest, CutTextNeverSplitsACharacter) {
  set_machine(
      [](auto& m) { m.product_name = "Sv\xE3\x81\x82"; });  // "Sv" and one three-byte character
  // The text has 2 + 3 = 5 bytes, but a length of 5 leaves only 4 beside the terminator. Two bytes
  // of the last character would fit, so the whole character is dropped.
  EXPECT_EQ(getProductName(buffer_, 5), 0);
  EXPECT_STREQ(buffer_, "Sv");
}

TEST_F(QuillonTest, AnyFailingWmiStepFailsTheRead) {
  const wmi::Step steps[] = {wmi::Step::CreateLocator, wmi::Step::ConnectServer,
                             wmi::Step::ExecQuery, wmi::Step::Get};
  for (wmi::Step step : steps) {
    SCOPED_TRACE(static_cast<int>(step));
    wmi_->fail(step, wmi::hr::kWbemFailed);
    EXPECT_EQ(getProductName(buffer_, sizeof buffer_), -1);
    EXPECT_EQ(getSerialNumber(buffer_, sizeof buffer_), -1);
    // Setting the step back to kOk clears the failure; otherwise an earlier step would still fail
    // and hide the next one under test.
    wmi_->fail(step, wmi::hr::kOk);
  }
  // Without a provider the first step already fails. The exported function reduces that to -1, and
  // only the internal reader shows which step it was.
  wmi::stop_serving_in_process();
  EXPECT_EQ(getProductName(buffer_, sizeof buffer_), -1);
  EXPECT_EQ(quillon::getWin32_ComputerSystemProduct(buffer_, sizeof buffer_), kLocatorFailed);
}

// Win32_BIOS with a given list of instances.
class BiosInstancesProvider : public wmi::MachineProvider {
 public:
  // Answers for Win32_BIOS from list and leaves other classes to the base. The list is read at
  // each query, so a test can change it after registration.
  wmi::HRESULT instances(const std::string& ns, const std::string& cls,
                         std::vector<wmi::Properties>& out) override {
    if (cls != "Win32_BIOS") return MachineProvider::instances(ns, cls, out);
    out = list;
    return wmi::hr::kOk;
  }
  std::vector<wmi::Properties> list;
};

TEST_F(QuillonTest, LastInstanceWinsAndNoInstanceLeavesTheBuffer) {
  auto provider = std::make_shared<BiosInstancesProvider>();
  wmi::serve_in_process(provider);
  provider->list = {{{"SerialNumber", wmi::Variant::of_text("FIRST-LONGER")}},
                    {{"SerialNumber", wmi::Variant::of_text("LAST")}}};
  EXPECT_EQ(getSerialNumber(buffer_, sizeof buffer_), 0);
  // "LAST" is shorter than the first serial number. Comparing 13 bytes, 4 of text and 9 zeros,
  // shows that nothing of "FIRST-LONGER" remains behind it.
  EXPECT_EQ(std::string(buffer_, 13), std::string("LAST") + std::string(9, '\0'));

  // No instance is a success that writes nothing, so a caller who must notice this has to clear
  // the buffer beforehand.
  provider->list.clear();
  std::strcpy(buffer_, "untouched");
  EXPECT_EQ(getSerialNumber(buffer_, sizeof buffer_), 0);
  EXPECT_STREQ(buffer_, "untouched");

  // An instance whose property is null, or lacks it as with the version here, is a failure, and
  // each property has its own code.
  provider->list = {{{"SerialNumber", wmi::Variant::null()}}};
  EXPECT_EQ(quillon::getWin32_BIOS(buffer_, sizeof buffer_, quillon::BiosProperty::SerialNumber),
            quillon::kSerialNumberFailed);
  EXPECT_EQ(quillon::getWin32_BIOS(buffer_, sizeof buffer_, quillon::BiosProperty::Version),
            quillon::kBiosVersionFailed);
}

TEST_F(QuillonTest, OsVersionNamesTheSystemByVersionAndProductType) {
  struct Case {
    quillon::OsVersion version;
    uint32_t product_type;
    const char* text;
  };
  // Types 2 and 3 both give server names, and 5.2 with type 1 is still "Windows XP". An empty
  // service pack leaves the space at the end, so the expected texts keep it.
  const Case cases[] = {
      {{5, 0, "Service Pack 4", false}, 3, "Windows 2000 Service Pack 4"},
      {{5, 1, "Service Pack 3", false}, 1, "Windows XP Service Pack 3"},
      {{5, 2, "Service Pack 2", false}, 1, "Windows XP Service Pack 2"},
      {{5, 2, "Service Pack 2", false}, 3, "Windows Server 2003 Service Pack 2"},
      {{5, 2, "", true}, 2, "Windows Server 2003 R2 "},
      {{5, 3, "", false}, 1, "Windows "},
      {{5, 3, "", false}, 3, "Windows Server "},
      {{6, 0, "Service Pack 1", false}, 1, "Windows Vista Service Pack 1"},
      {{6, 0, "", false}, 3, "Windows Server 2008 "},
      {{6, 1, "Service Pack 1", false}, 1, "Windows 7 Service Pack 1"},
      {{6, 1, "Service Pack 1", false}, 3, "Windows Server 2008 R2 Service Pack 1"},
      {{6, 2, "", false}, 1, "Windows "},
      {{10, 0, "", false}, 3, "Windows Server "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    set_machine([&c](auto& m) { m.product_type = c.product_type; });
    quillon::set_version_query([&c](quillon::OsVersion& v) {
      v = c.version;
      return true;
    });
    EXPECT_EQ(getOsVersion(buffer_, sizeof buffer_), 0);
    EXPECT_STREQ(buffer_, c.text);
  }
}

TEST_F(QuillonTest, OsVersionFailures) {
  quillon::set_version_query([](quillon::OsVersion& v) {
    v = {6, 1, "Service Pack 1", false};
    return true;
  });
  set_machine([](auto& m) { m.product_type = 1; });
  const std::string text = "Windows 7 Service Pack 1";
  // The text has 24 characters: a length of 24 fails for want of the terminator, and 25 is just
  // enough. Unlike the other readers, this one never cuts.
  EXPECT_EQ(getOsVersion(buffer_, static_cast<uint32_t>(text.size())), -3);
  EXPECT_EQ(getOsVersion(buffer_, static_cast<uint32_t>(text.size() + 1)), 0);
  EXPECT_EQ(buffer_, text);
  EXPECT_EQ(getOsVersion(nullptr, 10), -2);
  EXPECT_EQ(getOsVersion(buffer_, 0), -2);
  // A product type that cannot be read counts as a server.
  wmi_->fail(wmi::Step::GetObject, wmi::hr::kNotFound);
  EXPECT_EQ(getOsVersion(buffer_, sizeof buffer_), 0);
  EXPECT_STREQ(buffer_, "Windows Server 2008 R2 Service Pack 1");
  EXPECT_EQ(quillon::getProductType(), kGetObjectFailed);

  quillon::set_version_query([](quillon::OsVersion&) { return false; });
  EXPECT_EQ(getOsVersion(buffer_, sizeof buffer_), -1);
}

// Uses the default query, whose answer depends on the kernel running the test, so only the
// beginning shared by all names in the table can be checked.
TEST_F(QuillonTest, OsVersionOfTheRunningSystemNamesAWindowsFamily) {
  EXPECT_EQ(getOsVersion(buffer_, sizeof buffer_), 0);
  EXPECT_EQ(std::string(buffer_).rfind("Windows", 0), 0u);
}

}  // namespace
