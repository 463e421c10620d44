// The kernel path on a real Linux kernel: run by scripts/test-kernel inside a virtual machine
// whose BMC is QEMU's (on a KCS interface) and whose SMBIOS tables hold the values given below.
// guest/run-in-guest.sh runs the binary once per step (HALWICK_KERNEL_GUEST): before
// ipmi_devintf is loaded, as a user who is not root, as root, and for the figures of
// docs/performance.md. Anywhere else every case is skipped. Waits here are the kernel's own, so
// they take real time.
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/ipmiaccess/brastow.h"
#include "device/sysinfo/quillon.h"
#include "guest/guest_step.h"
#include "guest/kernel_answer.h"
#include "gui/tests/program_fixture.h"
#include "platform/kernel_ipmi.h"
#include "platform/process.h"
#include "platform/testing/raw_get_device_id.h"

namespace {

using ::testing::HasSubstr;
using Bytes = std::vector<uint8_t>;
using guest_testing::BridgedToSilentEngine;
using guest_testing::kEngineAddress;
using guest_testing::KernelAnswer;
using guest_testing::Retries;

// What scripts/test-kernel gives QEMU.
constexpr const char* kBiosVersion = "R7.3.1";
constexpr const char* kProductName = "Guest Model 9";
constexpr const char* kSerialNumber = "GSN-0042";

// A channel the BMC does not report.
constexpr uint8_t kUnknownChannel = 7;

constexpr uint8_t kApp = 0x06 << 2;
constexpr uint8_t kStorage = 0x0A << 2;
constexpr uint8_t kTransport = 0x0C << 2;
constexpr uint8_t kInvalidCommand = 0xC1;

// One request through the IPMI access library: its result, and the response (NetFn/LUN,
// command, completion code, data).
struct Answer {
  int result = 0;
  Bytes bytes;
  int cc() const { return bytes.size() >= 3 ? bytes[2] : -1; }
  Bytes data() const { return bytes.size() > 3 ? Bytes(bytes.begin() + 3, bytes.end()) : Bytes{}; }
};

Answer Request(const Bytes& in, size_t capacity = 127) {
  Answer answer;
  std::vector<uint8_t> out(capacity);
  uint32_t n = 0;
  answer.result = ipmiAccess(kIpmiIoctlDefault, in.data(), static_cast<uint32_t>(in.size()),
                             out.data(), static_cast<uint32_t>(out.size()), &n);
  answer.bytes.assign(out.begin(), out.begin() + n);
  return answer;
}

// The kernel's answers to a bridged request to the silent engine, with the backend's retries and
// with its own, taken once for the cases of a run that bound their times by them.
struct KernelAnswers {
  KernelAnswer backends = BridgedToSilentEngine(Retries::Backends);
  KernelAnswer kernels = BridgedToSilentEngine(Retries::Kernels);
};
const KernelAnswers& MeasuredKernelAnswers() {
  static const KernelAnswers answers;
  return answers;
}

// A case of one step: skipped unless the binary runs at that step inside the guest. Each case
// has its own sysroot and installation folder (for the access log), and takes the kernel's
// driver and tables.
class GuestTest : public ::testing::Test {
 protected:
  explicit GuestTest(const char* step) : step_(step) {}
  void SetUp() override {
    if (const auto why = guest_testing::NotAtStep(step_)) GTEST_SKIP() << *why;
    setenv("HALWICK_DEVICES", "kernel", 1);
    install_ = sysroot_.file("install");
    std::filesystem::create_directories(install_ + "/logs");
    platform::registry::Key key;
    platform::registry::Key::create("SOFTWARE\\QYX\\HALWICK", key);
    key.set_string("PathName", install_);
  }
  std::string AccessLog() const {
    std::ifstream in(install_ + "/logs/BMC_Access.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  const std::string step_;
  testing_support::TempSysroot sysroot_;
  std::string install_;
};

// Before ipmi_devintf: no device node.
class WithoutDevintf : public GuestTest {
 protected:
  WithoutDevintf() : GuestTest("no-devintf") {}
};

TEST_F(WithoutDevintf, TheLogSaysToLoadTheModules) {
  EXPECT_EQ(Request({kApp, 0x01}).result, kDeviceAccessNoDevice);
  EXPECT_THAT(AccessLog(), HasSubstr("load the modules ipmi_si and ipmi_devintf"));
}

// A user who is not root: the device node is root's.
class NotRoot : public GuestTest {
 protected:
  NotRoot() : GuestTest("not-root") {}
};

TEST_F(NotRoot, TheLogSaysToRunAsRoot) {
  ASSERT_NE(::geteuid(), 0u);
  EXPECT_EQ(Request({kApp, 0x01}).result, kDeviceAccessNoDevice);
  EXPECT_THAT(AccessLog(), HasSubstr("no permission to open /dev/ipmi0: run Halwick as root"));
}

class AsRoot : public GuestTest {
 protected:
  AsRoot() : GuestTest("root") {}
};

TEST_F(AsRoot, GetDeviceIdAnswers) {
  const Answer id = Request({kApp, 0x01});
  ASSERT_EQ(id.result, kDeviceAccessOk);
  EXPECT_EQ(Bytes(id.bytes.begin(), id.bytes.begin() + 2), (Bytes{kApp | 0x04, 0x01}));
  EXPECT_EQ(id.cc(), 0);
  EXPECT_GE(id.data().size(), 11u);
}

TEST_F(AsRoot, SelEntriesAreAddedAndCleared) {
  auto entries = [] {
    const Answer info = Request({kStorage, 0x40});
    EXPECT_EQ(info.cc(), 0);
    return info.data().size() >= 3 ? info.data()[1] | info.data()[2] << 8 : -1;
  };
  const int before = entries();
  const Answer added = Request({kStorage, 0x44, 0x00, 0x00, 0x02, 0, 0, 0, 0, 0x20, 0x00, 0x04,
                                0x01, 0x01, 0x6F, 0x00, 0xFF, 0xFF});
  ASSERT_EQ(added.cc(), 0);
  EXPECT_EQ(entries(), before + 1);

  const Answer reserved = Request({kStorage, 0x42});
  ASSERT_EQ(reserved.cc(), 0);
  ASSERT_EQ(reserved.data().size(), 2u);
  const Answer cleared =
      Request({kStorage, 0x47, reserved.data()[0], reserved.data()[1], 'C', 'L', 'R', 0xAA});
  EXPECT_EQ(cleared.cc(), 0);
  EXPECT_EQ(entries(), 0);
}

TEST_F(AsRoot, FruDataIsReadAndAReadPastTheEndIsRefused) {
  const Answer info = Request({kStorage, 0x10, 0x00});
  ASSERT_EQ(info.cc(), 0);
  ASSERT_GE(info.data().size(), 2u);
  const int size = info.data()[0] | info.data()[1] << 8;
  ASSERT_GT(size, 16);

  const Answer read = Request({kStorage, 0x11, 0x00, 0x00, 0x00, 16});
  ASSERT_EQ(read.cc(), 0);
  ASSERT_EQ(read.data().size(), 17u);
  EXPECT_EQ(read.data()[0], 16);

  // QEMU's BMC answers any count up to 255; it never refuses a count as a BMC with a read limit
  // does (the simulator's maintenance.fru_read_limit covers that). The answer comes whole to a
  // buffer that holds it, and fails, never cut, a buffer that does not.
  const Answer whole = Request({kStorage, 0x11, 0x00, 0x00, 0x00, 0xFF}, 300);
  EXPECT_EQ(whole.result, kDeviceAccessOk);
  EXPECT_EQ(whole.cc(), 0);
  ASSERT_EQ(whole.data().size(), 256u);
  EXPECT_EQ(whole.data()[0], 0xFF);
  const Answer large = Request({kStorage, 0x11, 0x00, 0x00, 0x00, 0xFF});
  EXPECT_NE(large.result, kDeviceAccessOk);
  EXPECT_TRUE(large.bytes.empty());
  EXPECT_THAT(AccessLog(), HasSubstr("does not fit a 127-byte buffer"));

  // The size it refuses: a read from the end of the area on.
  const uint8_t end[] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)};
  EXPECT_EQ(Request({kStorage, 0x11, 0x00, end[0], end[1], 1}).cc(), 0xCC);
}

// What QEMU's BMC does not implement: the scripted driver (platform/testing/scripted_ipmi.h)
// with the simulator behind it covers these requests instead.
TEST_F(AsRoot, QemusBmcLacksUsersLanAndPefParameters) {
  struct Case {
    const char* what;
    Bytes request;
  };
  const Case cases[] = {
      {"Get User Access", {kApp, 0x44, 0x01, 0x01}},
      {"Get User Name", {kApp, 0x46, 0x01}},
      {"Get LAN Configuration Parameters", {kTransport, 0x02, 0x01, 0x03, 0x00, 0x00}},
      {"Get PEF Configuration Parameters", {0x04 << 2, 0x13, 0x01, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    const Answer answer = Request(c.request);
    ASSERT_EQ(answer.result, kDeviceAccessOk) << c.what;
    EXPECT_EQ(answer.cc(), kInvalidCommand)
        << c.what << " now answers on QEMU's BMC: test it here as well";
  }
}

// The retries the kernel backend gives a bridged request hold on a real kernel: the kernel
// answers C3 after their time, not after its own 10 s (the engine's exchange over them:
// kernel_guest_engine_test). The kernel's own time is taken in the same run.
TEST_F(AsRoot, TheKernelEndsABridgedRequestAfterTheRetriesItIsGiven) {
  const KernelAnswers& kernel = MeasuredKernelAnswers();
  EXPECT_EQ(kernel.backends.cc, 0xC3);
  EXPECT_EQ(kernel.kernels.cc, 0xC3);
  const int64_t given = (platform::kernel_ipmi::kBridgedRetries + 1) *
                        static_cast<int64_t>(platform::kernel_ipmi::kBridgedRetryTimeMs);
  // The kernel looks at its requests once a second.
  EXPECT_GE(kernel.backends.ms, given - 1000);
  // Nearer the time it was given than the time it takes on its own.
  EXPECT_LT(kernel.backends.ms, (given + kernel.kernels.ms) / 2)
      << "the kernel's own retries took " << kernel.kernels.ms << " ms";
}

TEST_F(AsRoot, ABridgedRequestToAChannelTheBmcDoesNotKnowIsRefusedAtOnce) {
  const uint8_t getDeviceId[] = {kApp, 0x01};
  const int64_t start = platform::clock::monotonic_ms();
  EXPECT_EQ(ipmbAccess_SendMsg(getDeviceId, sizeof getDeviceId, kEngineAddress, kUnknownChannel),
            -1);
  const int64_t refusedMs = platform::clock::monotonic_ms() - start;
  // The library's own tries, 500 ms apart, are all the time it takes: no wait for an answer of
  // the kernel, which takes longer (in this run) than all of them.
  EXPECT_LT(refusedMs, MeasuredKernelAnswers().backends.ms);
  EXPECT_THAT(AccessLog(), HasSubstr("refused: Invalid argument"));
}

TEST_F(AsRoot, TheSystemInformationComesFromQemusTables) {
  char text[64] = {};
  ASSERT_EQ(getBiosVersion(text, sizeof text), 0);
  EXPECT_STREQ(text, kBiosVersion);
  ASSERT_EQ(getProductName(text, sizeof text), 0);
  EXPECT_STREQ(text, kProductName);
  ASSERT_EQ(getSerialNumber(text, sizeof text), 0);
  EXPECT_STREQ(text, kSerialNumber);
}

// The program as installed from this build (scripts/test-kernel installs it into
// HALWICK_INSTALLED; the copy here is writable for its logs), set up by its script, on the
// kernel's driver and the tables, up to its main dialog.
TEST_F(AsRoot, TheInstalledProgramReachesItsMainDialog) {
  const char* installed = std::getenv("HALWICK_INSTALLED");
  ASSERT_NE(installed, nullptr);
  const std::string folder = sysroot_.file("opt/halwick");
  std::filesystem::create_directories(folder);
  std::filesystem::copy(installed, folder, std::filesystem::copy_options::recursive);
  ASSERT_EQ(platform::process::run(folder + "/halwick-setup", {}).exit_code, 0);

  testing_support::ui_test_app();
  platform::process_list::force_process_names(std::vector<std::string>{"init", "gnome-shell"});
  gui_testing::UseLanguage(platform::resources::Language::English);
  testing_support::MessageBoxResponder boxes;
  gui_testing::InspectingApp app;
  // Any message box (the target machine not recognised, its facts not read) fails the case.
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(app.mainDialogShown);
  platform::process_list::force_process_names(std::nullopt);
  platform::force_ui_language(std::nullopt);
  platform::locale::force_user_default_locale(std::nullopt);
}

// The figures of docs/performance.md, printed; nothing is asserted.
class Figures : public GuestTest {
 protected:
  Figures() : GuestTest("figures") {}
};

TEST_F(Figures, PerRequestCostAndTheBridgedExchange) {
  constexpr int kRequests = 200;
  ASSERT_EQ(Request({kApp, 0x01}).cc(), 0);
  int64_t start = platform::clock::monotonic_ms();
  for (int i = 0; i < kRequests; ++i) Request({kApp, 0x01});
  const double perAccess = static_cast<double>(platform::clock::monotonic_ms() - start) / kRequests;

  // The driver alone: one open, then requests on it.
  auto opened = platform::kernel_ipmi::open_driver();
  ASSERT_TRUE(opened.driver);
  start = platform::clock::monotonic_ms();
  for (int i = 0; i < kRequests; ++i) {
    ASSERT_TRUE(testing_support::raw_get_device_id(*opened.driver, i + 1));
  }
  const double perRequest =
      static_cast<double>(platform::clock::monotonic_ms() - start) / kRequests;

  start = platform::clock::monotonic_ms();
  for (int i = 0; i < kRequests; ++i) platform::kernel_ipmi::open_driver();
  const double perOpen = static_cast<double>(platform::clock::monotonic_ms() - start) / kRequests;

  const KernelAnswer timeOut = BridgedToSilentEngine();

  std::printf("figure: ipmiAccess Get Device ID: %.2f ms per request\n", perAccess);
  std::printf("figure: driver, one open, Get Device ID: %.2f ms per request\n", perRequest);
  std::printf("figure: open of /dev/ipmi0 and close: %.2f ms\n", perOpen);
  const char* answer = timeOut.cc == 0xC3 ? "C3" : timeOut.cc < 0 ? "none" : "not C3";
  std::printf(
      "figure: bridged request sent as the backend sends it, the kernel's answer (%s): "
      "%lld ms\n",
      answer, static_cast<long long>(timeOut.ms));
}

}  // namespace
