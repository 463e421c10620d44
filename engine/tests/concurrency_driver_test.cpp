// Several threads use the engine and the IPMI access library at once over the driver.
// Apart: the transport is chosen once per process, and the other cases' machines serve WMI.
#include "engine/initialize.h"
#include "engine/tests/concurrency_stress.h"
#include "sim/simulator.h"

namespace {

using engine_testing::ConcurrencyStressTest;
using engine_testing::kMixedWorkers;
using engine_testing::runWorkers;

TEST_F(ConcurrencyStressTest, ThreadsOverTheDriver) {
  sim::Simulator machine("standard");
  ASSERT_EQ(initializeBmcConfig(), 0);
  machine.set_me_latency(80);
  EXPECT_EQ(runWorkers(kMixedWorkers), 0);
}

}  // namespace
