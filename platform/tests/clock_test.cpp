#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/testing/hang_guard.h"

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

// A child's sleep moves the parent's time and the child sees the parent's, as two processes
// against one simulator need.
TEST(TestClockTest, SharedClockKeepsOneTimeForForkedProcesses) {
  TestClock clock(TestClock::Scope::Shared);
  platform::clock::sleep_ms(100);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool sawParent = platform::clock::monotonic_ms() == 100;
    platform::clock::sleep_ms(700);
    _exit(sawParent ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(platform::clock::monotonic_ms(), 800);
  EXPECT_EQ(clock.sleep_count(), 2u);
}

// The C library converts local times under a lock of its own, which another thread holds for
// most of its turns here: each child forked meanwhile must convert too.
TEST(LocalTimeTest, ChildrenForkedWhileAnotherThreadConvertsCanConvert) {
  std::atomic<bool> stop{false};
  std::atomic<int> turns{0};
  std::thread converting([&] {
    while (!stop) {
      platform::clock::local_time(platform::clock::wall_time());
      ++turns;
    }
  });
  while (turns == 0) std::this_thread::yield();
  constexpr int kChildren = 20;
  // One child that hung is enough: the others are not waited for.
  int stuck = 0;
  for (int i = 0; i < kChildren && stuck == 0; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      testing_support::progressed();
      platform::clock::local_time(platform::clock::wall_time());
      _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) break;
    if (!WIFEXITED(status)) ++stuck;
  }
  stop = true;
  converting.join();
  EXPECT_EQ(stuck, 0) << "a child hung";
}
