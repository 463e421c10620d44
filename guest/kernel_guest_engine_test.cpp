// The engine's exchange with the management engine on a real Linux kernel, in scripts/test-kernel's
// virtual machine, where nothing answers on the IPMB (anywhere else every case is skipped): one
// bridged request is given up on after the exchange's own patience, as on the simulator, and the
// access log keeps its attempts, not its polls. And, for benchmarks/kernel-silent-bmc only, how
// long the engine's start takes to fail once the BMC falls silent. Waits here are the kernel's
// own, so they take real time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "device/ipmiaccess/brastow.h"
#include "engine/engine_log.h"
#include "engine/initialize.h"
#include "engine/ipmi_request.h"
#include "engine/machine_info.h"
#include "engine/me_bridge.h"
#include "engine/tests/read_text.h"
#include "guest/guest_step.h"
#include "guest/kernel_answer.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"

namespace {

// One failed bridged request takes the exchange's ten attempts, each its own patience of half
// a second and the requests of its polls (5.7 to 6.1 s in all on an emulated machine sharing
// its cores). An attempt must not wait for the kernel's answer to its request (about 5 s, taken
// in the same run; with the kernel's own retries each took 10 s, about 100 s in all): all ten
// take less than half as long as ten such waits.
constexpr int kAttempts = 10;
constexpr size_t kLogLinesMax = 40;

struct Failed {
  int result = 0;
  int64_t ms = 0;
  size_t lines = 0;
};

class GuestEngineTest : public ::testing::Test {
 protected:
  explicit GuestEngineTest(const char* step) : step_(step) {}
  void SetUp() override {
    if (const auto why = guest_testing::NotAtStep(step_)) GTEST_SKIP() << *why;
    setenv("HALWICK_DEVICES", "kernel", 1);
  }

  // A Get Capabilities for the management engine at its usual address, where nothing answers.
  Failed RequestToSilentEngine() {
    engine::resetLogForTesting();
    setLogFilePath(log_.c_str());
    engine::setMeAddress({guest_testing::kEngineAddress, guest_testing::kIpmbChannel});
    const uint8_t capabilities[] = {0x00, 0x10};
    Failed failed;
    const int64_t start = platform::clock::monotonic_ms();
    failed.result =
        engine::nodeManagerRequest(protocol::OemGroupCommand::GetCapabilities, capabilities, 2)
            .result;
    failed.ms = platform::clock::monotonic_ms() - start;
    failed.lines = engine_testing::readLines(log_).size();
    return failed;
  }

  const std::string step_;
  testing_support::TempSysroot sysroot_;
  const std::string log_ = sysroot_.file("BMC_Access.txt");
};

class AsRoot : public GuestEngineTest {
 protected:
  AsRoot() : GuestEngineTest("root") {}
};

TEST_F(AsRoot, ABridgedRequestToASilentEngineIsGivenUpOnAfterItsOwnPatience) {
  const Failed failed = RequestToSilentEngine();
  const guest_testing::KernelAnswer kernel = guest_testing::BridgedToSilentEngine();
  EXPECT_EQ(failed.result, -1);
  EXPECT_EQ(kernel.cc, 0xC3);
  EXPECT_LT(failed.ms, kAttempts * kernel.ms / 2) << "the kernel answers in " << kernel.ms << " ms";
  EXPECT_LE(failed.lines, kLogLinesMax);
}

// The figure of docs/performance.md, printed; nothing is asserted.
class Figures : public GuestEngineTest {
 protected:
  Figures() : GuestEngineTest("figures") {}
};

TEST_F(Figures, AFailedBridgedRequest) {
  const Failed failed = RequestToSilentEngine();
  std::printf(
      "figure: the engine's bridged request to a silent engine, given up after: %lld ms "
      "(%zu log lines)\n",
      static_cast<long long>(failed.ms), failed.lines);
}

// The start against a BMC that falls silent right after it answered Get Device ID, the step of
// benchmarks/kernel-silent-bmc, whose host makes the BMC silent on the guest's word: the guest
// says in the results folder that the BMC has answered, the host stops or ends the BMC simulator
// behind QEMU's external BMC and says what it did in a file of its own. The host's plan says when
// (silent-bmc.when): "before" the start, after a Get Device ID of the guest's own, so the start's
// first question meets the silence; or "within" it, after the start's own Get Device ID, so its
// next question does. The start is timed on the real clock, less the guest's wait for the host,
// and printed; only its result is asserted.
class SilentBmc : public GuestEngineTest {
 protected:
  SilentBmc() : GuestEngineTest("silent-bmc") {}

  void SetUp() override {
    GuestEngineTest::SetUp();
    if (IsSkipped()) return;
    const char* results = std::getenv("HALWICK_RESULTS");
    ASSERT_NE(results, nullptr);
    folder_ = results;
  }
  void TearDown() override { engine::setIpmiTransport(nullptr); }

  // The first line of a file, once it is there; empty when it never came within the wait.
  static std::string FirstLineOf(const std::string& path) {
    // Only ends a wait for a host that has gone: it answers within a second.
    constexpr int64_t kPatienceMs = 120000;
    const int64_t start = platform::clock::monotonic_ms();
    while (platform::clock::monotonic_ms() - start < kPatienceMs) {
      std::ifstream file(path);
      std::string text;
      if (file && std::getline(file, text) && !text.empty()) return text;
      platform::clock::sleep_ms(100);
    }
    return {};
  }

  // Tells the host the BMC has answered and waits for its word (what it did to the BMC).
  static void HandOver() {
    std::ofstream(folder_ + "/silent-bmc.ready") << "answered\n";
    silenced_ = FirstLineOf(folder_ + "/silent-bmc.silenced");
  }

  static bool AnsweredGetDeviceId(const uint8_t* in, uint32_t in_length, const uint8_t* out,
                                  uint32_t out_length) {
    return in_length >= 2 && in[0] == static_cast<uint8_t>(protocol::NetFn::App) << 2 &&
           in[1] == static_cast<uint8_t>(protocol::AppCommand::GetDeviceId) && out_length >= 3 &&
           out[2] == protocol::cc::kOk;
  }

  // The IPMI access library under the engine, handing over once it has brought the first whole
  // answer to Get Device ID; the time of the hand-over is kept, to be left out of the start's.
  static int HandingOverAfterIdentify(uint32_t code, const uint8_t* in, uint32_t in_length,
                                      uint8_t* out, uint32_t out_size, uint32_t* out_length) {
    const int result = ipmiAccess(code, in, in_length, out, out_size, out_length);
    if (!handed_over_ && result == 0 && AnsweredGetDeviceId(in, in_length, out, *out_length)) {
      handed_over_ = true;
      const int64_t start = platform::clock::monotonic_ms();
      HandOver();
      handed_over_ms_ = platform::clock::monotonic_ms() - start;
    }
    return result;
  }

  static inline std::string folder_;
  static inline std::string silenced_;
  static inline bool handed_over_ = false;
  static inline int64_t handed_over_ms_ = 0;
};

TEST_F(SilentBmc, TheStartFailsOnceTheBmcHasFallenSilent) {
  const std::string when = FirstLineOf(folder_ + "/silent-bmc.when");
  ASSERT_TRUE(when == "before" || when == "within") << "the host's plan: '" << when << "'";
  engine::resetLogForTesting();
  setLogFilePath((folder_ + "/silent-bmc-access.txt").c_str());
  if (when == "before") {
    ASSERT_EQ(getDeviceID(), 0) << "the BMC does not answer before it is made silent";
    HandOver();
  } else {
    engine::setIpmiTransport(HandingOverAfterIdentify);
  }

  const int64_t start = platform::clock::monotonic_ms();
  const int result = initializeBmcConfig();
  const int64_t ms = platform::clock::monotonic_ms() - start - handed_over_ms_;
  ASSERT_FALSE(silenced_.empty()) << "the host never made the BMC silent";
  std::printf("figure: the start against a BMC %s %s: initializeBmcConfig() = %d after %.1f s\n",
              silenced_.c_str(),
              when == "before" ? "before the start, after a Get Device ID"
                               : "within the start, after its Get Device ID",
              result, static_cast<double>(ms) / 1000);
  EXPECT_EQ(result, -1);
}

}  // namespace
