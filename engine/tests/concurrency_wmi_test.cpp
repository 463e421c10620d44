// Several threads use the engine and the IPMI access library at once over the WMI transport.
// Apart from the driver's cases: the transport is chosen once per process.
#include "engine/initialize.h"
#include "engine/tests/concurrency_stress.h"
#include "sim/simulator.h"
#include "sim/wmi_provider.h"

namespace {

using engine_testing::ConcurrencyStressTest;
using engine_testing::kMixedWorkers;
using engine_testing::runWorkers;

TEST_F(ConcurrencyStressTest, ThreadsOverTheWmiTransport) {
  sim::Simulator machine("standard");
  sim::WmiService wmi(machine);
  ASSERT_EQ(initializeBmcConfig(), 0);
  // Answers later than the bridge's first wait, so the polls for them run too.
  machine.set_me_latency(80);
  EXPECT_EQ(runWorkers(kMixedWorkers), 0);
}

}  // namespace
