#pragma once
// Callers of one name served in the order they came, across threads and processes. Each takes a
// ticket from a small file, $HALWICK_SYSROOT/locks/<name>.turns, and waits until every earlier
// ticket has been served or given up. No caller overtakes one that came before it, however
// often it comes back.
//
// A ticket is held through a lock on one byte of that file, which the kernel releases when its
// holder ends however it ends: a caller that dies or is killed, waiting or in its turn, is
// passed over, as is one whose thread is cancelled (it gives its ticket up as it unwinds).
// Waiting is done in the kernel, on the lock of the nearest earlier caller still there, not by
// polling. So one that is stopped (SIGSTOP), in its turn or still waiting for it,
// keeps every caller behind it waiting until it goes on or ends. A stopped waiter keeps its place
// too: its turn comes and passes to nobody, unlike a waiter on a lock that anyone may take.
//
// The queue is an ordering, not an exclusion of its own: callers that must not overlap also
// take a NamedMutex in their turn. When the file cannot be used (it cannot be made, opened,
// locked or written, or no ticket of it is free) a caller goes on at once, out of turn, and says
// so through in_order(); the mutex still keeps callers apart. When the queue is found damaged,
// or started afresh by another caller, while a caller waits, that caller takes a new ticket at
// the end of the queue as it now stands and stays in order. A file removed or replaced while
// callers hold it is not noticed: they keep the queue of the file they opened, newcomers queue
// in the new one, and the two queues are not ordered against each other.
//
// A forked child holds none of its parent's tickets: its copies of them are closed in the child
// and give up nothing there.
#include <cstdint>
#include <string>

#include "platform/export.h"
#include "platform/unique_fd.h"

namespace platform {

class HALWICK_EXPORT TurnLock {
 public:
  // Takes a ticket at the end of the queue of `name`, without waiting.
  explicit TurnLock(const std::string& name);
  // Ends the turn, or gives up the ticket when the turn has not come.
  ~TurnLock();
  TurnLock(const TurnLock&) = delete;
  TurnLock& operator=(const TurnLock&) = delete;

  // Returns once every earlier ticket has been served or given up.
  void wait();

  // False when this caller was not, or will not be, served in turn; why() says why.
  bool in_order() const { return fault_ == nullptr; }
  const char* why() const { return fault_; }
  // How many tickets the queue gave before this one since it was made; meaningful while
  // in_order().
  uint64_t ticket() const { return ticket_; }

  // In a forked child: the ticket is the parent's; this object lets go of its copy.
  void forget_in_child();

 private:
  TurnLock();
  enum class Taken { Ok, Failed };
  Taken take_under_guard(bool start_afresh);
  void give_up(const char* why);

  std::string path_;
  UniqueFd fd_;
  uint64_t generation_ = 0;
  uint64_t ticket_ = 0;
  bool holds_slot_ = false;
  const char* fault_ = nullptr;
};

}  // namespace platform
