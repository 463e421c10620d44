#include "platform/turn_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/hang_guard.h"
#include "platform/testing/temp_sysroot.h"
#include "platform/unique_fd.h"

using platform::TurnLock;

namespace {

constexpr char kName[] = "ASyncMutexForIpmbExchange";

struct Pipe {
  Pipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      read_end = fds[0];
      write_end = fds[1];
    }
  }
  ~Pipe() {
    ::close(read_end);
    ::close(write_end);
  }
  void put(char byte) const { ASSERT_EQ(::write(write_end, &byte, 1), 1); }
  // Each byte is progress of the case (platform/testing/hang_guard.h): a case that hangs ends
  // its process long before the test runner's time limit.
  char get() const {
    char byte = 0;
    const bool read = ::read(read_end, &byte, 1) == 1;
    testing_support::progressed();
    return read ? byte : '?';
  }
  // The next n bytes, in the order they were written.
  std::string get(size_t n) const {
    std::string bytes;
    while (bytes.size() < n) bytes += get();
    return bytes;
  }
  int read_end = -1;
  int write_end = -1;
};

int wait_child(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TurnLockTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::progressed(); }
  void TearDown() override {
    for (std::thread& t : threads_) t.join();
    for (pid_t pid : children_) {
      ::kill(pid, SIGKILL);
      wait_child(pid);
    }
    testing_support::endGuard();
  }

  // Runs body in a thread of this process, or in a child process, which ends after it.
  void start(bool in_child, const std::function<void()>& body) {
    if (!in_child) {
      threads_.emplace_back(body);
      return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      body();
      _exit(0);
    }
    children_.push_back(pid);
  }

  // A caller that takes its ticket, says so with `queued`, and in its turn writes its mark to
  // `served`; then ends its turn.
  void caller(bool in_child, char mark) {
    start(in_child, [this, mark] {
      TurnLock turn(kName);
      queued_.put(mark);
      turn.wait();
      served_.put(turn.in_order() ? mark : '!');
    });
    ASSERT_EQ(queued_.get(), mark);
  }

  testing_support::TempSysroot root_;
  Pipe queued_, served_;
  std::vector<std::thread> threads_;
  std::vector<pid_t> children_;
};

// Threads and processes waiting behind a holder are served in the order they took their
// tickets, and the holder that comes back at once, as a caller in a loop does, is served after
// them all.
TEST_F(TurnLockTest, CallersAreServedInTheOrderTheyCame) {
  auto holder = std::make_unique<TurnLock>(kName);
  holder->wait();
  ASSERT_TRUE(holder->in_order()) << holder->why();
  const std::string marks = "abcdef";
  for (size_t i = 0; i < marks.size(); ++i) caller(i % 2 == 1, marks[i]);
  holder.reset();
  TurnLock again(kName);
  again.wait();
  served_.put('0');
  EXPECT_EQ(served_.get(marks.size() + 1), marks + "0");
}

// A caller killed in its turn, or while it waits, keeps nobody waiting: the kernel lets go of
// its ticket and the callers behind it are served in their order.
TEST_F(TurnLockTest, ACallerKilledInItsTurnOrWaitingIsPassedOver) {
  const pid_t holder = ::fork();
  if (holder == 0) {
    TurnLock turn(kName);
    turn.wait();
    queued_.put('h');
    ::pause();
    _exit(0);
  }
  children_.push_back(holder);
  ASSERT_EQ(queued_.get(), 'h');
  const pid_t waiter = ::fork();
  if (waiter == 0) {
    TurnLock turn(kName);
    queued_.put('w');
    turn.wait();
    served_.put('w');  // never: it is killed first
    _exit(0);
  }
  children_.push_back(waiter);
  ASSERT_EQ(queued_.get(), 'w');
  caller(true, 'x');
  caller(false, 'y');

  ::kill(waiter, SIGKILL);
  EXPECT_EQ(wait_child(waiter), -1);
  ::kill(holder, SIGKILL);
  EXPECT_EQ(wait_child(holder), -1);
  EXPECT_EQ(served_.get(2), "xy");
}

// A child forked while its parent holds tickets, on the forking thread and on another, holds
// none of them: the parent's end lets the next caller in although the child lives on.
TEST_F(TurnLockTest, AForkedChildHoldsNoneOfItsParentsTickets) {
  Pipe pids;
  const pid_t parent = ::fork();
  if (parent == 0) {
    TurnLock mine(kName);
    mine.wait();
    Pipe taken;
    std::thread other([&taken] {
      TurnLock theirs(kName);
      taken.put('t');
      ::pause();
    });
    other.detach();
    if (taken.get() != 't') _exit(1);
    const pid_t forked = ::fork();
    if (forked == 0) {
      ::pause();  // lives on with its copies of both tickets
      _exit(0);
    }
    if (::write(pids.write_end, &forked, sizeof forked) != sizeof forked) _exit(1);
    ::pause();
    _exit(0);
  }
  children_.push_back(parent);
  pid_t forked = -1;
  ASSERT_EQ(::read(pids.read_end, &forked, sizeof forked), static_cast<ssize_t>(sizeof forked));
  caller(false, 'n');
  ::kill(parent, SIGKILL);
  EXPECT_EQ(served_.get(), 'n');
  ::kill(forked, SIGKILL);  // not this process's child: reaped by init
}

// A caller whose thread is cancelled while it takes its ticket (the queue's file held by another
// caller) leaves nothing behind: the next caller is served in its turn, and a child forked
// afterwards lets go of only the turn locks that still exist.
TEST_F(TurnLockTest, ACallerCancelledWhileItTakesItsTicketLeavesNothingBehind) {
  auto holder = std::make_unique<TurnLock>(kName);
  holder->wait();
  // The queue's state is guarded by a lock on the file's first byte, which the caller waits for.
  const platform::UniqueFd file(
      ::open(root_.file("locks/" + std::string(kName) + ".turns").c_str(), O_RDWR | O_CLOEXEC));
  struct flock guard {};
  guard.l_type = F_WRLCK;
  guard.l_whence = SEEK_SET;
  guard.l_len = 1;
  ASSERT_EQ(::fcntl(file.get(), F_OFD_SETLK, &guard), 0);
  std::thread cancelled([this] {
    queued_.put('c');
    std::make_unique<TurnLock>(kName)->wait();
    served_.put('!');  // never: cancelled first
  });
  ASSERT_EQ(queued_.get(), 'c');
  ::pthread_cancel(cancelled.native_handle());
  cancelled.join();
  guard.l_type = F_UNLCK;
  ASSERT_EQ(::fcntl(file.get(), F_OFD_SETLK, &guard), 0);

  caller(false, 'n');
  holder.reset();
  EXPECT_EQ(served_.get(), 'n');
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  start(true, [] {});
  EXPECT_EQ(wait_child(children_.back()), 0);
  children_.pop_back();
}

// The queue's file spoiled while a caller waits: every caller still gets its turn, those that
// come later in order again.
TEST_F(TurnLockTest, ASpoiledFileKeepsNoCallerWaiting) {
  const std::string path = root_.file("locks/" + std::string(kName) + ".turns");
  const std::vector<std::pair<const char*, std::function<void()>>> spoilers = {
      {"garbage",
       [&] {
         const int fd = ::open(path.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         const char junk[] = "not a queue at all, just some bytes";
         ASSERT_EQ(::pwrite(fd, junk, sizeof junk, 0), static_cast<ssize_t>(sizeof junk));
         ::close(fd);
       }},
      {"truncated", [&] { ASSERT_EQ(::truncate(path.c_str(), 3), 0); }},
      {"removed", [&] { ASSERT_EQ(::unlink(path.c_str()), 0); }},
  };
  for (const auto& [what, spoil] : spoilers) {
    SCOPED_TRACE(what);
    auto holder = std::make_unique<TurnLock>(kName);
    holder->wait();
    caller(true, 'a');
    caller(false, 'b');
    spoil();
    holder.reset();
    std::string served = served_.get(2);
    std::sort(served.begin(), served.end());
    EXPECT_EQ(served, "ab");
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    caller(true, 'c');
    caller(false, 'd');
    EXPECT_EQ(served_.get(2), "cd");
    // Ended before the next case forks: a thread still freeing what it used at the moment of a
    // fork would leave the allocator's lock held in the child for good.
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }
}

}  // namespace
