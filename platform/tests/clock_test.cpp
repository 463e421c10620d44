#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.h"

using platform::clock::TestClock;

TEST(TestClockTest, LongWaitReturnsAtOnceAndAdvancesTime) {
  TestClock clock;
  const int64_t start = platform::clock::monotonic_ms();
  const std::time_t wall = platform::clock::wall_time();
  platform::clock::sleep_ms(90000);
  EXPECT_EQ(platform::clock::monotonic_ms() - start, 90000);
  EXPECT_EQ(platform::clock::wall_time() - wall, 90);
  EXPECT_EQ(clock.sleep_count(), 1u);
  EXPECT_EQ(clock.slept_ms_total(), 90000u);
}

TEST(TestClockTest, ThreadClockWinsOverProcessClockOnlyOnItsThread) {
  TestClock process;
  std::thread([] {
    TestClock mine(TestClock::Scope::Thread);
    platform::clock::sleep_ms(500);
    EXPECT_EQ(mine.elapsed_ms(), 500);
  }).join();
  EXPECT_EQ(process.elapsed_ms(), 0);
  platform::clock::sleep_ms(20);
  EXPECT_EQ(process.elapsed_ms(), 20);
}

TEST(TestClockTest, RemovingTheClockRestoresTheOuterOne) {
  TestClock outer;
  {
    TestClock inner;
    platform::clock::sleep_ms(1000);
    EXPECT_EQ(inner.elapsed_ms(), 1000);
  }
  platform::clock::sleep_ms(5);
  EXPECT_EQ(outer.elapsed_ms(), 5);
}
