#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/fork_safe_mutex.h"
#include "platform/shared_record.h"
#include "platform/sysroot.h"

namespace platform {
namespace {

UniqueFd open_lock_file(const std::string& path) {
  return UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

// The folder of the lock files; false, with errno, when it is missing and cannot be made.
bool make_lock_folder(std::string& folder) {
  folder = sysroot_path("locks");
  return files::make_dirs(folder, 0700);
}

}  // namespace

// One per lock file and process, shared by the process's handles of that name.
struct NamedMutex::Shared {
  std::mutex m;
  std::condition_variable cv;
  bool claimed = false;  // a thread of this process owns it or is taking the file lock
  std::thread::id owner;
  unsigned depth = 0;
  unsigned kept = 0;  // of depth, the levels taken through unmarked handles: never lent out
  UniqueFd lock_fd;

  // The owner's first level, taken through a lendable handle or not.
  void take_first(std::thread::id me, bool lendable) {
    claimed = true;
    owner = me;
    depth = 1;
    kept = lendable ? 0 : 1;
  }
  void give_up_all() {
    depth = 0;
    kept = 0;
    flock_retry(lock_fd.get(), LOCK_UN);
    claimed = false;
    owner = {};
    cv.notify_all();
  }

  // In a forked child, whose parent's threads are gone: nothing claimed, and a descriptor of
  // its own, since a file lock belongs to the open file and one shared with the parent would let
  // both hold it at once.
  void start_afresh(const std::string& path) {
    std::construct_at(&m);
    std::construct_at(&cv);
    claimed = false;
    owner = {};
    depth = 0;
    kept = 0;
    lock_fd = open_lock_file(path);
  }
};

namespace {

constexpr uint32_t kPollMs = 10;

std::map<std::string, std::weak_ptr<NamedMutex::Shared>> g_table;

void start_table_afresh() {
  for (const auto& [path, entry] : g_table) {
    if (auto shared = entry.lock()) shared->start_afresh(path);
  }
}

ForkSafeMutex g_table_mutex(ForkSafeMutex::Held::Briefly, start_table_afresh);

std::shared_ptr<NamedMutex::Shared> shared_for(const std::string& path) {
  std::lock_guard lock(g_table_mutex);
  std::erase_if(g_table, [](const auto& entry) { return entry.second.expired(); });
  if (auto existing = g_table[path].lock()) return existing;
  auto shared = std::make_shared<NamedMutex::Shared>();
  shared->lock_fd = open_lock_file(path);
  if (!shared->lock_fd.valid()) return nullptr;
  g_table[path] = shared;
  return shared;
}

}  // namespace

std::string named_mutex_folder() {
  std::string folder;
  make_lock_folder(folder);
  return folder;
}

NamedMutex::NamedMutex() = default;
NamedMutex::~NamedMutex() { close(); }
NamedMutex::NamedMutex(NamedMutex&&) noexcept = default;

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    close();
    shared_ = std::move(other.shared_);
    handle_fd_ = std::move(other.handle_fd_);
    name_ = std::move(other.name_);
    already_existed_ = other.already_existed_;
    error_ = other.error_;
    lendable_ = other.lendable_;
  }
  return *this;
}

NamedMutex::Status NamedMutex::create(const std::string& name) { return attach(name, true); }
NamedMutex::Status NamedMutex::open(const std::string& name) { return attach(name, false); }

NamedMutex::Status NamedMutex::attach(const std::string& name, bool create) {
  close();
  if (!valid_lock_name(name)) return Status::InvalidName;
  // The errno of the step that failed, before anything on the way out can change it.
  const auto failed = [this] {
    error_ = errno;
    return Status::IoError;
  };
  try {
    std::string folder;
    if (!make_lock_folder(folder)) return failed();
    // The folder lock keeps the test for other handles and the taking of our own mark together.
    UniqueFd guard(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!guard.valid()) return failed();
    const FileLock guarded(guard.get());
    if (!guarded.owns()) return failed();

    UniqueFd handle = open_lock_file(files::join(folder, "." + name));
    if (!handle.valid()) return failed();
    bool existed;
    if (flock_retry(handle.get(), LOCK_EX | LOCK_NB) == 0) {
      existed = false;
      if (!create) {
        flock_retry(handle.get(), LOCK_UN);  // not left to a child forked meanwhile
        return Status::NotFound;
      }
    } else if (errno == EWOULDBLOCK) {
      existed = true;
    } else {
      return failed();
    }
    if (flock_retry(handle.get(), LOCK_SH) != 0) return failed();

    auto shared = shared_for(files::join(folder, name));
    if (shared == nullptr) return failed();
    shared_ = std::move(shared);
    handle_fd_ = std::move(handle);
    name_ = name;
    already_existed_ = existed;
    return Status::Ok;
  } catch (const std::exception&) {
    error_ = ENOMEM;  // only the allocations here throw
    return Status::IoError;
  }
}

NamedMutex::WaitResult NamedMutex::wait(uint32_t timeout_ms) {
  if (shared_ == nullptr) return WaitResult::Failed;
  Shared& s = *shared_;
  const auto me = std::this_thread::get_id();
  std::unique_lock lock(s.m);
  if (s.depth > 0 && s.owner == me) {
    ++s.depth;
    if (!lendable_) ++s.kept;
    return WaitResult::Acquired;
  }

  if (timeout_ms == kInfinite) {
    s.cv.wait(lock, [&] { return !s.claimed; });
    s.claimed = true;
    s.owner = me;
    lock.unlock();
    // flock is no cancellation point and throws nothing: no thread ends between its claim and
    // its ownership, which a NamedMutexLock gives up however the thread ends.
    const int rc = flock_retry(s.lock_fd.get(), LOCK_EX);
    lock.lock();
    if (rc != 0) {
      s.claimed = false;
      s.cv.notify_all();
      return WaitResult::Failed;
    }
    s.take_first(me, lendable_);
    return WaitResult::Acquired;
  }

  const int64_t deadline = clock::monotonic_ms() + timeout_ms;
  for (;;) {
    if (!s.claimed) {
      if (flock_retry(s.lock_fd.get(), LOCK_EX | LOCK_NB) == 0) {
        s.take_first(me, lendable_);
        return WaitResult::Acquired;
      }
      if (errno != EWOULDBLOCK) return WaitResult::Failed;
    }
    const int64_t left = deadline - clock::monotonic_ms();
    if (left <= 0) return WaitResult::Timeout;
    lock.unlock();
    clock::sleep_ms(static_cast<uint32_t>(std::min<int64_t>(left, kPollMs)));
    lock.lock();
  }
}

bool NamedMutex::release() {
  if (shared_ == nullptr) return false;
  Shared& s = *shared_;
  std::lock_guard lock(s.m);
  if (s.depth == 0 || s.owner != std::this_thread::get_id()) return false;
  if (s.depth == 1) {
    s.give_up_all();
    return true;
  }
  // A level of this handle's kind where there is one; else one of the other kind.
  --s.depth;
  if (!lendable_ && s.kept > 0) --s.kept;
  s.kept = std::min(s.kept, s.depth);
  return true;
}

unsigned NamedMutex::release_all() {
  if (shared_ == nullptr) return 0;
  Shared& s = *shared_;
  std::lock_guard lock(s.m);
  if (s.depth == 0 || s.owner != std::this_thread::get_id() || s.kept > 0) return 0;
  const unsigned levels = s.depth;
  s.give_up_all();
  return levels;
}

NamedMutex::WaitResult NamedMutex::take_back(unsigned levels) {
  const WaitResult result = wait();
  if (result != WaitResult::Acquired) return result;
  std::lock_guard lock(shared_->m);
  shared_->depth = std::max(levels, 1u);
  shared_->kept = 0;
  return result;
}

void NamedMutex::close() {
  std::lock_guard lock(g_table_mutex);  // the last handle's Shared goes with its table entry
  shared_.reset();
  handle_fd_.reset();
  name_.clear();
  already_existed_ = false;
  error_ = 0;
}

NamedMutexLock::NamedMutexLock(NamedMutex& mutex, uint32_t timeout_ms)
    : mutex_(mutex), owns_(mutex.wait(timeout_ms) == NamedMutex::WaitResult::Acquired) {}

NamedMutexLock::~NamedMutexLock() {
  if (owns_) mutex_.release();
}

}  // namespace platform
