// ipmiAccess on a real server: the kernel's IPMI driver (scripted here) behind IPMIDEV. Its
// failures are the ones the library already knows, and the access log says why.
#include <gmock/gmock.h>

#include <cerrno>
#include <thread>

#include "device/ipmiaccess/brastow.h"
#include "device/ipmiaccess/tests/brastow_fixture.h"
#include "platform/smbios_tables.h"
#include "platform/testing/scripted_ipmi.h"

namespace brastow_test {
namespace {

using ::testing::HasSubstr;
using testing_support::ScriptedIpmi;

class KernelDriverTest : public MachineTest {
 protected:
  KernelDriverTest() {
    platform::smbios::set_sysfs_root(sysroot_.file("sys"));
    platform::device::forget_notes_on_stderr();
  }
  ~KernelDriverTest() override {
    platform::smbios::set_sysfs_root({});
    platform::device::forget_notes_on_stderr();
  }

  int request() {
    const uint8_t in[] = {0x18, 0x01};
    out_len_ = 0;
    return ipmiAccess(kIpmiIoctlDefault, in, sizeof in, out_, sizeof out_, &out_len_);
  }
  std::string log_text() const {
    std::string all;
    for (const auto& line : log_lines()) all += line + "\n";
    return all;
  }

  ScriptedIpmi driver_;
  uint8_t out_[127] = {};
  uint32_t out_len_ = 0;
};

TEST_F(KernelDriverTest, AnswersAndFailuresOfTheDriver) {
  driver_.respond(
      [](const ScriptedIpmi::Request& r) { return std::vector{ScriptedIpmi::answer(r, {0xC0})}; });
  ASSERT_EQ(request(), kDeviceAccessOk);  // no WMI provider here: the driver serves the process
  EXPECT_EQ(std::vector<uint8_t>(out_, out_ + out_len_), (std::vector<uint8_t>{0x1C, 0x01, 0xC0}));

  driver_.respond(
      [](const ScriptedIpmi::Request&) { return std::vector<ScriptedIpmi::Message>{}; });
  EXPECT_EQ(request(), kDeviceAccessRequestFailed);
  EXPECT_THAT(log_text(), HasSubstr("[ERROR] IPMI driver: no answer to NetFn 06 command 01"));

  // Opened on a thread that keeps no file of the driver yet.
  std::thread([this] {
    driver_.fail_open(ENOENT);
    EXPECT_EQ(request(), kDeviceAccessNoDevice);
    EXPECT_THAT(log_text(), HasSubstr("load the modules ipmi_si and ipmi_devintf"));
    driver_.fail_open(EACCES);
    EXPECT_EQ(request(), kDeviceAccessNoDevice);
    EXPECT_THAT(log_text(), HasSubstr("no permission to open /dev/ipmi0: run Halwick as root"));
  }).join();
}

// Times `part` occurs in `text`.
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(KernelDriverTest, WithoutTheDriverTheLogHasEveryFailedRequestAndStandardErrorTheReasonOnce) {
  driver_.fail_open(ENOENT);
  constexpr size_t kRequests = 18;  // about as many as a start asks
  ::testing::internal::CaptureStderr();
  for (size_t i = 0; i < kRequests; ++i) EXPECT_EQ(request(), kDeviceAccessNoDevice);
  const std::string said = ::testing::internal::GetCapturedStderr();
  const std::string why = "load the modules ipmi_si and ipmi_devintf";
  EXPECT_EQ(count(said, why), 1u) << said;
  // The log keeps each open tried, with its time: a request tries a few.
  EXPECT_GE(driver_.opens(), static_cast<int>(kRequests));
  EXPECT_EQ(count(log_text(), why), static_cast<size_t>(driver_.opens()));
}

TEST_F(KernelDriverTest, AnAnswerLongerThanTheBufferFailsAndIsNeverCut) {
  std::vector<uint8_t> data(200, 0x5A);
  data[0] = 0x00;
  driver_.respond([&data](const ScriptedIpmi::Request& r) {
    return std::vector{ScriptedIpmi::answer(r, data)};
  });
  EXPECT_EQ(request(), kDeviceAccessRequestFailed);
  EXPECT_EQ(out_len_, 0u);
  EXPECT_THAT(log_text(), HasSubstr("[ERROR] answer of 202 bytes does not fit a 127-byte buffer"));

  const uint8_t in[] = {0x18, 0x01};
  uint8_t large[255] = {};
  uint32_t length = 0;
  ASSERT_EQ(ipmiAccess(kIpmiIoctlDefault, in, sizeof in, large, sizeof large, &length),
            kDeviceAccessOk);
  EXPECT_EQ(length, 202u);
  EXPECT_EQ(large[201], 0x5A);
}

}  // namespace
}  // namespace brastow_test
