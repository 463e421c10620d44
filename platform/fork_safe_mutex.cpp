#include "platform/fork_safe_mutex.h"

#include <pthread.h>

#include <memory>

namespace platform {
namespace {

// Every ForkSafeMutex of the process, the newest at the head. Constant-initialised, since
// mutexes of other files may be made before this file's own initialisers run.
constinit std::mutex g_list_mutex;
constinit ForkSafeMutex* g_newest = nullptr;
constinit bool g_handlers_set = false;

}  // namespace

ForkSafeMutex::ForkSafeMutex(Held held, void (*restart_in_child)())
    : held_(held), restart_in_child_(restart_in_child) {
  std::lock_guard lock(g_list_mutex);
  if (!g_handlers_set) {
    ::pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
    g_handlers_set = true;
  }
  older_ = g_newest;
  if (older_ != nullptr) older_->newer_ = this;
  g_newest = this;
}

ForkSafeMutex::~ForkSafeMutex() {
  std::lock_guard lock(g_list_mutex);
  if (older_ != nullptr) older_->newer_ = newer_;
  if (newer_ != nullptr) {
    newer_->older_ = older_;
  } else {
    g_newest = older_;
  }
}

void ForkSafeMutex::before_fork() {
  g_list_mutex.lock();
  for (ForkSafeMutex* m = g_newest; m != nullptr; m = m->older_) {
    if (m->held_ == Held::Briefly) m->mutex_.lock();
  }
}

void ForkSafeMutex::after_fork_in_parent() {
  for (ForkSafeMutex* m = g_newest; m != nullptr; m = m->older_) {
    if (m->held_ == Held::Briefly) m->mutex_.unlock();
  }
  g_list_mutex.unlock();
}

void ForkSafeMutex::after_fork_in_child() {
  for (ForkSafeMutex* m = g_newest; m != nullptr; m = m->older_) {
    if (m->held_ == Held::Briefly) {
      if (m->restart_in_child_ != nullptr) m->restart_in_child_();
      m->mutex_.unlock();
    } else {
      // Its holder, if any, is a thread the child does not have.
      std::construct_at(&m->mutex_);
    }
  }
  g_list_mutex.unlock();
}

}  // namespace platform
