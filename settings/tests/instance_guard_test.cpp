/*
 * Tests the named mutex that keeps a second copy of the program from starting, the lock calls with
 * their timeouts, and the administrator check. Rival holders are played by forked child processes
 * and by threads, since ownership survives the end of a thread but not the end of a process. The
 * log goes to a file in a temporary sysroot, and a test clock stands in for real waiting.
 */
#include "settings/instance_guard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/admin.h"
#include "platform/clock.h"
#include "platform/named_mutex.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/tests/report_test_support.h"

namespace {

constexpr const char* kName = "BmcReportTool";

class InstanceGuardTest : public testing::Test {
 protected:
  InstanceGuardTest() { report_test::use_engine_log(log_path_); }
  // Withdraws a forced answer, so that it doesn't carry over into the tests that follow.
  ~InstanceGuardTest() override { platform::force_admin(std::nullopt); }

  std::string log() const { return report_test::engine_log_messages(log_path_); }

  // Runs body in a child process and returns its exit code.
  template <typename Body>
  static int in_child(Body body) {
    const pid_t child = fork();
    // _exit ends the child without running destructors or exit handlers, so cleaning up the
    // sysroot stays with the parent. The exit code carries the result back, as a failed
    // expectation would be recorded in the child and lost.
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    // A child that didn't exit normally gives -1, which no exit code can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testing_support::TempSysroot sysroot_;
  platform::clock::TestClock clock_;
  std::string log_path_ = sysroot_.file("BMC_Access.txt");
};

TEST_F(InstanceGuardTest, OnlyTheFirstHolderOfTheNameGetsAHandle) {
  MutexHandle first = checkMultiStart(kName);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(checkMultiStart(kName), nullptr) << "same process";
  EXPECT_EQ(in_child([] { return checkMultiStart(kName) == nullptr ? 0 : 1; }), 0)
      << "another process";
  MutexHandle other = checkMultiStart("OtherTool");
  EXPECT_NE(other, nullptr);
  finish(other);

  finish(first);
  MutexHandle again = checkMultiStart(kName);
  EXPECT_NE(again, nullptr) << "the name is free once its handle is closed";
  finish(again);
  finish(nullptr);
}

TEST_F(InstanceGuardTest, AHandleInAnotherProcessHoldsTheNameUntilThatProcessEnds) {
  // Two pipes order the processes: ready tells the parent that the child holds the name, and done
  // lets the child end.
  int ready[2];
  int done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    MutexHandle h = checkMultiStart(kName);
    char c = h != nullptr ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    if (read(done[0], &c, 1) < 0) _exit(1);
    _exit(0);  // ends without finish
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(checkMultiStart(kName), nullptr);
  ASSERT_EQ(write(done[1], "x", 1), 1);
  // The child must be gone before the name is tried again, as its end is what frees the name.
  waitpid(holder, nullptr, 0);
  MutexHandle mine = checkMultiStart(kName);
  EXPECT_NE(mine, nullptr);
  finish(mine);
}

TEST_F(InstanceGuardTest, LockingGivesUpAfterTenWaits) {
  MutexHandle mutex = nullptr;
  ASSERT_EQ(bmc_CreateMutex(&mutex, kName), 0);
  MutexHandle same = nullptr;
  ASSERT_EQ(bmc_CreateMutex(&same, kName), 0) << "an existing name is opened";

  // Held by another thread: each wait times out on the test clock.
  std::thread owner([&] {
    // The thread has a clock of its own, so clock_ counts just the waits of the main thread.
    platform::clock::TestClock own(platform::clock::TestClock::Scope::Thread);
    EXPECT_EQ(bmc_LockMutex(same, 0), 0);
  });
  owner.join();  // the ending thread leaves it owned
  EXPECT_EQ(bmc_LockMutex(mutex, 250), -1);
  // Ten waits of 250 ms give 2500 ms, with one timeout line for each wait and a closing line after
  // the last.
  EXPECT_EQ(clock_.elapsed_ms(), 10 * 250);
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += "WaitForSingleObject() is timeout!! (time=[250]ms)\n";
  expected += "bmc_LockMutex retry over!\n";
  EXPECT_EQ(log(), expected);
  bmc_FreeMutex(mutex);
  bmc_FreeMutex(same);
}

TEST_F(InstanceGuardTest, AnOwnerThatDiedWithoutReleasingDoesNotBlock) {
  MutexHandle mutex = nullptr;
  ASSERT_EQ(bmc_CreateMutex(&mutex, kName), 0);
  EXPECT_EQ(in_child([] {
              MutexHandle m = nullptr;
              if (bmc_CreateMutex(&m, kName) != 0 || bmc_LockMutex(m, 0) != 0) return 1;
              return 0;  // ends owning it
            }),
            0);
  // Locking succeeds although the owner didn't unlock, unlike the test above, where the owning
  // thread ended inside a living process.
  EXPECT_EQ(bmc_LockMutex(mutex, 1000), 0);
  // Owned by this thread now. (A child forked now would share this process's lock.)
  std::thread other([] {
    platform::clock::TestClock own(platform::clock::TestClock::Scope::Thread);
    MutexHandle m = nullptr;
    ASSERT_EQ(bmc_CreateMutex(&m, kName), 0);
    // The result -1 shows that ownership belongs to the thread and not to the whole process.
    EXPECT_EQ(bmc_LockMutex(m, 0), -1);
    bmc_FreeMutex(m);
  });
  other.join();
  bmc_UnlockMutex(mutex);
  // The child returns 1 if it can't open the mutex and 2 if it can't lock it, so a failure names
  // the step.
  EXPECT_EQ(in_child([] {
              MutexHandle m = nullptr;
              if (bmc_CreateMutex(&m, kName) != 0) return 1;
              return bmc_LockMutex(m, 0) == 0 ? 0 : 2;
            }),
            0)
      << "released";
  bmc_FreeMutex(mutex);
}

TEST_F(InstanceGuardTest, MissingHandlesAndBadNamesAreRefused) {
  MutexHandle mutex = nullptr;
  EXPECT_EQ(bmc_CreateMutex(&mutex, "bad/name"), -1);
  EXPECT_EQ(mutex, nullptr);
  EXPECT_EQ(bmc_CreateMutex(nullptr, kName), -1);
  EXPECT_EQ(checkMultiStart("bad/name"), nullptr);
  bmc_UnlockMutex(nullptr);
  bmc_FreeMutex(nullptr);
  // Five calls were refused but four lines are expected, so a refusal isn't necessarily logged.
  EXPECT_EQ(log(),
            "CreateMutex error.\n"
            "CreateMutex error.\n"
            "MutexHandle argument is null !!\n"
            "MutexHandle argument is null !!\n");
}

TEST_F(InstanceGuardTest, OnlyAnAdministratorPasses) {
  platform::force_admin(true);
  EXPECT_EQ(checkAdmin(), 0);
  platform::force_admin(false);
  EXPECT_EQ(checkAdmin(), -1);
  EXPECT_EQ(log(), "Not admin user(GetLastError 0).\n");
}

}  // namespace
