// The engine's exchange with the management engine on a real Linux kernel, in scripts/test-kernel's
// virtual machine, where nothing answers on the IPMB (anywhere else every case is skipped): one
// bridged request is given up on after the exchange's own patience, as on the simulator, and the
// access log keeps its attempts, not its polls. Waits here are the kernel's own, so they take real
// time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine_log.h"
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

}  // namespace
