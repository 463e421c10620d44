#include "platform/turn_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/files.h"
#include "platform/fork_safe_mutex.h"
#include "platform/named_mutex.h"
#include "platform/shared_record.h"

namespace platform {
namespace {

// The queue at the head of the file. Locks on single bytes, taken with open-file-description
// locks so threads of one process exclude each other too: byte 0 guards the state while it is
// read and changed, and the byte of each ticket, far beyond the state, is held by that ticket's
// caller. Bytes beyond the end of a file can be locked without writing them.
struct State {
  uint32_t magic;
  uint32_t check;
  uint64_t generation;  // made anew whenever the queue starts afresh
  uint64_t next;        // the next ticket to give
  uint64_t serving;     // the ticket whose turn it is; every earlier one served or given up
};

constexpr uint32_t kMagic = 0x314E5254;  // "TRN1"
constexpr off_t kGuardByte = 0;
constexpr off_t kTicketBytes = off_t{1} << 20;
constexpr uint64_t kTickets = uint64_t{1} << 16;  // ticket bytes, used in turn
// Ticket bytes tried, one after the other, when the next is still held (its number came round
// while a caller of a queue made before waited on it).
constexpr int kTicketTries = 8;

off_t ticket_byte(uint64_t ticket) { return kTicketBytes + static_cast<off_t>(ticket % kTickets); }

uint32_t checksum(const State& s) { return record_checksum(s, offsetof(State, generation)); }

bool read_state(int fd, State& s) {
  return ::pread(fd, &s, sizeof s, 0) == static_cast<ssize_t>(sizeof s) && s.magic == kMagic &&
         s.check == checksum(s) && s.serving <= s.next && s.next - s.serving <= kTickets;
}

bool write_state(int fd, State s) {
  s.magic = kMagic;
  s.check = checksum(s);
  return ::pwrite(fd, &s, sizeof s, 0) == static_cast<ssize_t>(sizeof s);
}

State fresh_state() {
  State s{};
  s.generation = new_generation();
  return s;
}

bool lock_byte(int fd, short type, off_t byte, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void unlock_byte(int fd, off_t byte) { lock_byte(fd, F_UNLCK, byte, false); }

// Whether another open file holds the byte's write lock, as the caller of a ticket does. A
// lock that cannot be asked about counts as held: the caller waits on it rather than pass it.
bool held_elsewhere(int fd, off_t byte) {
  struct flock fl {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;
  return fl.l_type != F_UNLCK;
}

// Returns once the byte's write lock is let go, by its caller or by the kernel at its end.
void wait_for_byte(int fd, off_t byte) {
  if (lock_byte(fd, F_RDLCK, byte, true)) unlock_byte(fd, byte);
}

class Guard {
 public:
  explicit Guard(int fd) : fd_(fd), owns_(lock_byte(fd, F_WRLCK, kGuardByte, true)) {}
  ~Guard() { unlock(); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  bool owns() const { return owns_; }
  void unlock() {
    if (owns_) unlock_byte(fd_, kGuardByte);
    owns_ = false;
  }

 private:
  int fd_;
  bool owns_;
};

// Every TurnLock of the process, so a forked child can let go of its copies.
std::vector<TurnLock*> g_locks;

void forget_all_in_child() {
  for (TurnLock* lock : g_locks) lock->forget_in_child();
  g_locks.clear();
}

ForkSafeMutex g_locks_mutex(ForkSafeMutex::Held::Briefly, forget_all_in_child);

}  // namespace

// Listed by a constructor of its own, so that the object counts as made before the ticket is
// taken: should the taking be cut short (a thread cancelled while it opens or locks the file, or
// an exception), the destructor still gives up the ticket and takes the object off the list,
// which a forked child would otherwise walk into freed memory.
TurnLock::TurnLock() {
  std::lock_guard lock(g_locks_mutex);
  g_locks.push_back(this);
}

TurnLock::TurnLock(const std::string& name) : TurnLock() {
  if (!valid_lock_name(name)) {
    give_up("the queue's name is not valid");
    return;
  }
  try {
    path_ = files::join(named_mutex_folder(), name + ".turns");
  } catch (const std::exception&) {
    give_up("the locks folder cannot be made");
    return;
  }
  fd_.reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd_.valid()) {
    give_up("the queue's file cannot be opened");
    return;
  }
  const Guard guard(fd_.get());
  if (!guard.owns()) {
    give_up("the queue's file cannot be locked");
    return;
  }
  take_under_guard(false);
}

TurnLock::~TurnLock() {
  if (holds_slot_) {
    const Guard guard(fd_.get());
    State s;
    if (guard.owns() && read_state(fd_.get(), s) && s.generation == generation_ &&
        s.serving == ticket_) {
      ++s.serving;
      write_state(fd_.get(), s);
    }
    unlock_byte(fd_.get(), ticket_byte(ticket_));
  }
  std::lock_guard lock(g_locks_mutex);
  std::erase(g_locks, this);
}

TurnLock::Taken TurnLock::take_under_guard(bool start_afresh) {
  State s;
  if (start_afresh || !read_state(fd_.get(), s)) s = fresh_state();
  for (int tries = 0; !lock_byte(fd_.get(), F_WRLCK, ticket_byte(s.next), false); ++tries) {
    if (tries == kTicketTries) {
      give_up("no ticket of the queue is free");
      return Taken::Failed;
    }
    ++s.next;  // passed over as a caller gone, once its byte is let go
  }
  holds_slot_ = true;
  ticket_ = s.next++;
  generation_ = s.generation;
  if (!write_state(fd_.get(), s)) {
    give_up("the queue's file cannot be written");
    return Taken::Failed;
  }
  return Taken::Ok;
}

void TurnLock::wait() {
  while (in_order()) {
    Guard guard(fd_.get());
    if (!guard.owns()) {
      give_up("the queue's file cannot be locked");
      return;
    }
    State s;
    const bool valid = read_state(fd_.get(), s);
    if (!valid || s.generation != generation_ || ticket_ < s.serving || ticket_ >= s.next) {
      // Damaged, or made anew, while this caller waited: its place is gone, and it takes one at
      // the end of the queue as it now stands.
      unlock_byte(fd_.get(), ticket_byte(ticket_));
      holds_slot_ = false;
      if (take_under_guard(!valid) == Taken::Failed) return;
      continue;
    }
    // Callers gone before their turn came are passed over.
    const uint64_t serving = s.serving;
    while (s.serving < ticket_ && !held_elsewhere(fd_.get(), ticket_byte(s.serving))) ++s.serving;
    if (s.serving != serving && !write_state(fd_.get(), s)) {
      give_up("the queue's file cannot be written");
      return;
    }
    if (s.serving == ticket_) return;
    // The nearest earlier caller still there ends its turn before this one's comes.
    uint64_t before = ticket_ - 1;
    while (before > s.serving && !held_elsewhere(fd_.get(), ticket_byte(before))) --before;
    guard.unlock();
    wait_for_byte(fd_.get(), ticket_byte(before));
  }
}

void TurnLock::give_up(const char* why) {
  if (holds_slot_) unlock_byte(fd_.get(), ticket_byte(ticket_));
  holds_slot_ = false;
  fault_ = why;
}

void TurnLock::forget_in_child() {
  fd_.reset();  // the parent's lock stays with the parent's copy
  holds_slot_ = false;
  fault_ = "the ticket is the parent's";
}

}  // namespace platform
