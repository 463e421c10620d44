#include "platform/named_mutex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/testing/hang_guard.h"
#include "platform/testing/temp_sysroot.h"
#include "platform/testing/unprivileged.h"

using platform::NamedMutex;
using platform::NamedMutexLock;
using platform::clock::TestClock;

namespace {

constexpr char kName[] = "ASyncMutexForIpmiCommand";

int wait_child(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class NamedMutexTest : public ::testing::Test {
 protected:
  testing_support::TempSysroot root;
  TestClock clock;
};

TEST_F(NamedMutexTest, AlreadyExistedWhileAnyHandleIsOpenAnywhere) {
  NamedMutex probe;
  EXPECT_EQ(probe.open(kName), NamedMutex::Status::NotFound);

  NamedMutex first;
  ASSERT_EQ(first.create(kName), NamedMutex::Status::Ok);
  EXPECT_FALSE(first.already_existed());
  {
    NamedMutex second;
    ASSERT_EQ(second.create(kName), NamedMutex::Status::Ok);
    EXPECT_TRUE(second.already_existed());
  }
  // Another process sees the name as existing, and can open it.
  const pid_t child = fork();
  if (child == 0) {
    NamedMutex m;
    if (m.create(kName) != NamedMutex::Status::Ok) _exit(1);
    if (!m.already_existed()) _exit(2);
    NamedMutex o;
    _exit(o.open(kName) == NamedMutex::Status::Ok ? 0 : 3);
  }
  EXPECT_EQ(wait_child(child), 0);

  // Once the last handle closes the name is gone, here and for other processes.
  first.close();
  const pid_t fresh = fork();
  if (fresh == 0) {
    NamedMutex m;
    if (m.create(kName) != NamedMutex::Status::Ok) _exit(1);
    _exit(m.already_existed() ? 2 : 0);
  }
  EXPECT_EQ(wait_child(fresh), 0);
  EXPECT_EQ(probe.open(kName), NamedMutex::Status::NotFound);

  struct stat st {};
  ASSERT_EQ(stat(root.file("locks").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(NamedMutexTest, NamesThatCouldEscapeOrCollideAreRefused) {
  for (const char* bad : {"", ".hidden", "..", "a/b", "../x"}) {
    NamedMutex m;
    EXPECT_EQ(m.create(bad), NamedMutex::Status::InvalidName) << bad;
    EXPECT_FALSE(m.is_open());
  }
  NamedMutex m;
  EXPECT_EQ(m.create("Orrin.exe"), NamedMutex::Status::Ok);
}

// A folder of lock files that cannot be used says why, as the errno of the step that failed:
// each case runs in a child, which drops root where the case is about a user's rights.
TEST_F(NamedMutexTest, ALockFolderThatCannotBeUsedGivesTheCause) {
  struct Case {
    const char* name;
    void (*prepare)(const std::string& root);
    bool unprivileged;
    int error;
  };
  const Case cases[] = {
      {"a plain file in the folder's place",
       [](const std::string& root) { std::ofstream(root + "/locks").put('x'); }, false, ENOTDIR},
      // As the state folder is after an installation by root.
      {"a folder only root may use",
       [](const std::string& root) {
         chmod(root.c_str(), 0755);
         mkdir((root + "/locks").c_str(), 0);
       },
       true, EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempSysroot own;
    c.prepare(own.path());
    const pid_t child = fork();
    if (child == 0) {
      if (c.unprivileged && !testing_support::drop_root()) _exit(254);
      NamedMutex m;
      if (m.create(kName) != NamedMutex::Status::IoError) _exit(255);
      _exit(m.error());
    }
    ASSERT_GT(child, 0);
    EXPECT_EQ(wait_child(child), c.error) << "254: root not dropped, 255: not an I/O error";
  }
}

TEST_F(NamedMutexTest, TwoProcessesNeverHoldItAtOnce) {
  const std::string journal = root.file("journal");
  constexpr int kRounds = 500;
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    children[w] = fork();
    if (children[w] == 0) {
      NamedMutex m;
      if (m.create(kName) != NamedMutex::Status::Ok) _exit(1);
      // Both start together: each waits for the parent to close the pipe.
      close(start[1]);
      char c;
      if (read(start[0], &c, 1) != 0) _exit(5);
      const int fd = open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      const std::string begin = "b" + std::to_string(w) + "\n";
      const std::string end = "e" + std::to_string(w) + "\n";
      for (int i = 0; i < kRounds; ++i) {
        // Half the rounds wait without limit, half poll with a bound.
        const uint32_t timeout = (i % 2 == 0) ? NamedMutex::kInfinite : NamedMutex::kInfinite - 1;
        if (m.wait(timeout) != NamedMutex::WaitResult::Acquired) _exit(2);
        if (write(fd, begin.data(), begin.size()) < 0) _exit(3);
        for (int y = 0; y < 3; ++y) sched_yield();
        if (write(fd, end.data(), end.size()) < 0) _exit(3);
        if (!m.release()) _exit(4);
        sched_yield();
      }
      _exit(0);
    }
  }
  close(start[0]);
  close(start[1]);
  for (pid_t child : children) EXPECT_EQ(wait_child(child), 0);

  std::ifstream in(journal);
  std::string open_line, close_line;
  int pairs = 0;
  while (std::getline(in, open_line)) {
    ASSERT_TRUE(std::getline(in, close_line));
    ASSERT_EQ(open_line[0], 'b') << "pair " << pairs;
    ASSERT_EQ(close_line, "e" + open_line.substr(1)) << "pair " << pairs;
    ++pairs;
  }
  EXPECT_EQ(pairs, 2 * kRounds);
}

TEST_F(NamedMutexTest, AKilledHolderFreesItAndABoundedWaitUsesTheClock) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    NamedMutex m;
    if (m.create(kName) != NamedMutex::Status::Ok || m.wait() != NamedMutex::WaitResult::Acquired)
      _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);

  NamedMutex m;
  ASSERT_EQ(m.create(kName), NamedMutex::Status::Ok);
  EXPECT_TRUE(m.already_existed());
  const int64_t start = platform::clock::monotonic_ms();
  EXPECT_EQ(m.wait(5000), NamedMutex::WaitResult::Timeout);
  EXPECT_GE(platform::clock::monotonic_ms() - start, 5000);
  EXPECT_EQ(m.wait(0), NamedMutex::WaitResult::Timeout);

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(m.wait(0), NamedMutex::WaitResult::Acquired);
  EXPECT_TRUE(m.release());
  close(ready[0]);
  close(ready[1]);
}

// A child forked while its parent holds the mutex, on the forking thread or another, owns
// nothing and locks through descriptors of its own: it waits for its parent as any other process
// does, takes the mutex once the parent lets go, and then keeps the parent out.
TEST_F(NamedMutexTest, AForkedChildAndItsParentExcludeEachOther) {
  enum Step : char {
    kHolding = 'H',
    kChildWaited = 'w',
    kParentReleased = 'r',
    kChildHolds = 'h',
    kDone = 'd'
  };
  enum Fault { kTookItFromTheParent = 1, kCouldNotTakeItAfter, kLostTheParent };
  for (const bool by_forking_thread : {true, false}) {
    SCOPED_TRACE(by_forking_thread ? "held by the forking thread" : "held by another thread");
    NamedMutex m;
    ASSERT_EQ(m.create(kName), NamedMutex::Status::Ok);
    int to_child[2], to_parent[2], to_holder[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    ASSERT_EQ(pipe(to_holder), 0);
    auto send = [](int fd, Step step) { return write(fd, &step, 1) == 1; };
    auto receive = [](int fd, Step step) {
      char c = 0;
      return read(fd, &c, 1) == 1 && c == step;
    };

    // The other thread holds the mutex until told to let go, and is still holding at the fork.
    std::thread holder;
    if (by_forking_thread) {
      ASSERT_EQ(m.wait(), NamedMutex::WaitResult::Acquired);
    } else {
      int held[2];
      ASSERT_EQ(pipe(held), 0);
      holder = std::thread([&] {
        const bool got = m.wait() == NamedMutex::WaitResult::Acquired;
        send(held[1], kHolding);
        char c;
        if (read(to_holder[0], &c, 1) == 1 && got) m.release();
      });
      ASSERT_TRUE(receive(held[0], kHolding));
      close(held[0]);
      close(held[1]);
    }

    const pid_t child = fork();
    if (child == 0) {
      testing_support::progressed();
      NamedMutex own;
      if (own.create(kName) != NamedMutex::Status::Ok) _exit(kLostTheParent);
      for (NamedMutex* handle : {&m, &own}) {
        if (handle->wait(0) != NamedMutex::WaitResult::Timeout) _exit(kTookItFromTheParent);
      }
      if (!send(to_parent[1], kChildWaited) || !receive(to_child[0], kParentReleased)) {
        _exit(kLostTheParent);
      }
      testing_support::progressed();
      if (own.wait(0) != NamedMutex::WaitResult::Acquired) _exit(kCouldNotTakeItAfter);
      if (!send(to_parent[1], kChildHolds) || !receive(to_child[0], kDone)) _exit(kLostTheParent);
      _exit(own.release() ? 0 : kLostTheParent);
    }
    ASSERT_GT(child, 0);
    close(to_parent[1]);  // a child that ended is then read as the end of its pipe
    EXPECT_TRUE(receive(to_parent[0], kChildWaited));
    if (by_forking_thread) {
      EXPECT_TRUE(m.release());
    } else {
      send(to_holder[1], kParentReleased);
      holder.join();
    }
    send(to_child[1], kParentReleased);
    if (receive(to_parent[0], kChildHolds)) {
      EXPECT_EQ(m.wait(0), NamedMutex::WaitResult::Timeout);
    }
    send(to_child[1], kDone);
    EXPECT_EQ(wait_child(child), 0);
    EXPECT_EQ(m.wait(0), NamedMutex::WaitResult::Acquired);
    EXPECT_TRUE(m.release());
    for (int fd : {to_child[0], to_child[1], to_parent[0], to_holder[0], to_holder[1]}) close(fd);
  }
}

TEST_F(NamedMutexTest, OwnershipIsPerThreadAndRecursive) {
  NamedMutex m;
  ASSERT_EQ(m.create(kName), NamedMutex::Status::Ok);
  NamedMutex other_handle;
  ASSERT_EQ(other_handle.create(kName), NamedMutex::Status::Ok);

  ASSERT_EQ(m.wait(), NamedMutex::WaitResult::Acquired);
  ASSERT_EQ(other_handle.wait(0), NamedMutex::WaitResult::Acquired);  // same thread, other handle
  std::thread([&] {
    TestClock mine(TestClock::Scope::Thread);
    EXPECT_EQ(m.wait(100), NamedMutex::WaitResult::Timeout);
    EXPECT_FALSE(m.release());
  }).join();

  EXPECT_TRUE(m.release());
  std::thread([&] { EXPECT_EQ(m.wait(0), NamedMutex::WaitResult::Timeout); }).join();
  EXPECT_TRUE(m.release());
  EXPECT_FALSE(m.release());

  std::thread([&] {
    NamedMutexLock lock(other_handle, 0);
    EXPECT_TRUE(lock.owns());
  }).join();
  NamedMutexLock lock(m, 0);
  EXPECT_TRUE(lock.owns());
}

// release_all lends out the thread's levels only while all of them were taken through lendable
// handles; a level taken through an unmarked handle keeps them all. Each release gives up a level
// of its handle's kind, so once the unmarked levels are released the rest may be lent again, and
// take_back has them all back.
TEST_F(NamedMutexTest, OnlyLevelsOfLendableHandlesAreLentOut) {
  NamedMutex lendable;
  lendable.mark_lendable();
  ASSERT_EQ(lendable.create(kName), NamedMutex::Status::Ok);
  NamedMutex plain;
  ASSERT_EQ(plain.create(kName), NamedMutex::Status::Ok);
  const auto another_thread_takes = [] {
    NamedMutex::WaitResult took = NamedMutex::WaitResult::Failed;
    std::thread([&took] {
      NamedMutex m;
      if (m.create(kName) != NamedMutex::Status::Ok) return;
      took = m.wait(0);
      if (took == NamedMutex::WaitResult::Acquired) m.release();
    }).join();
    return took;
  };
  struct Case {
    const char* name;
    std::vector<NamedMutex*> taken;  // in this order
    unsigned plain_levels;
  };
  const Case cases[] = {
      {"lendable only", {&lendable, &lendable}, 0},
      {"plain only", {&plain}, 1},
      {"plain inside lendable", {&lendable, &plain, &lendable}, 1},
      {"lendable inside plain", {&plain, &plain, &lendable}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (NamedMutex* handle : c.taken) ASSERT_EQ(handle->wait(0), NamedMutex::WaitResult::Acquired);
    const unsigned depth = static_cast<unsigned>(c.taken.size());
    if (c.plain_levels > 0) {
      EXPECT_EQ(lendable.release_all(), 0u);
      EXPECT_EQ(another_thread_takes(), NamedMutex::WaitResult::Timeout);
      for (unsigned i = 0; i < c.plain_levels; ++i) EXPECT_TRUE(plain.release());
    }
    const unsigned lent = depth - c.plain_levels;
    if (lent > 0) {
      EXPECT_EQ(lendable.release_all(), lent);
      EXPECT_EQ(another_thread_takes(), NamedMutex::WaitResult::Acquired);
      EXPECT_EQ(lendable.take_back(lent), NamedMutex::WaitResult::Acquired);
      EXPECT_EQ(another_thread_takes(), NamedMutex::WaitResult::Timeout);
      for (unsigned i = 0; i < lent; ++i) EXPECT_TRUE(lendable.release());
    }
    EXPECT_FALSE(lendable.release());
    EXPECT_EQ(another_thread_takes(), NamedMutex::WaitResult::Acquired);
  }
}

TEST_F(NamedMutexTest, AnInfiniteWaitEndsWhenTheOwnerThreadReleases) {
  NamedMutex m;
  ASSERT_EQ(m.create(kName), NamedMutex::Status::Ok);
  ASSERT_EQ(m.wait(), NamedMutex::WaitResult::Acquired);
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    got = m.wait() == NamedMutex::WaitResult::Acquired;
    m.release();
  });
  EXPECT_FALSE(got.load());
  m.release();
  waiter.join();
  EXPECT_TRUE(got.load());
}

}  // namespace
