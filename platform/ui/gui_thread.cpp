/*
 * Hands a worker's call to the GUI thread through a mutex-guarded queue and blocks the worker
 * until its result is in. The GUI thread drains the queue from a queued event or from
 * wait_serving_calls(), whichever comes first. One condition variable wakes both sides, so signals
 * go to all waiters and each rechecks its own condition.
 */
#include "platform/ui/gui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace platform::ui {
namespace {

struct Call {
  std::function<intptr_t()> fn;
  intptr_t result = 0;
  bool done = false;
};

struct Queue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::shared_ptr<Call>> pending;
};

Queue& queue() {
  static Queue q;
  return q;
}

void request_service() {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(
        app, [] { serve_pending_calls(); }, Qt::QueuedConnection);
  }
}

}  // namespace

bool on_gui_thread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

intptr_t call_on_gui_thread(const std::function<intptr_t()>& fn) {
  if (QCoreApplication::instance() == nullptr) return 0;
  if (on_gui_thread()) return fn();
  auto call = std::make_shared<Call>();
  call->fn = fn;
  Queue& q = queue();
  {
    std::lock_guard lock(q.mutex);
    q.pending.push_back(call);
  }
  // Wake the GUI thread both ways: its event loop, and a wait for a worker's end.
  q.changed.notify_all();
  request_service();
  std::unique_lock lock(q.mutex);
  q.changed.wait(lock, [&] { return call->done; });
  return call->result;
}

void post_to_gui_thread(std::function<void()> fn) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
  }
}

void serve_pending_calls() {
  Queue& q = queue();
  for (;;) {
    std::shared_ptr<Call> call;
    {
      std::lock_guard lock(q.mutex);
      if (q.pending.empty()) return;
      call = q.pending.front();
      q.pending.pop_front();
    }
    // Runs unlocked and already off the queue, so fn may serve further calls itself without
    // deadlock or being run twice.
    const intptr_t result = call->fn();
    {
      std::lock_guard lock(q.mutex);
      call->result = result;
      call->done = true;
    }
    q.changed.notify_all();
  }
}

// done() runs with the queue's mutex held, so it must not call serve_pending_calls() or
// wake_gui_waiters(), which lock it again.
void wait_serving_calls(const std::function<bool()>& done) {
  Queue& q = queue();
  for (;;) {
    serve_pending_calls();
    std::unique_lock lock(q.mutex);
    if (done()) return;
    // The bound only guards against a waker that forgot to call wake_gui_waiters().
    q.changed.wait_for(lock, std::chrono::milliseconds(20),
                       [&] { return !q.pending.empty() || done(); });
    if (q.pending.empty() && done()) return;
  }
}

// Taking the mutex for a moment makes a waiter that has just found done() false reach its wait
// first, so the notification is not lost.
void wake_gui_waiters() {
  Queue& q = queue();
  { std::lock_guard lock(q.mutex); }
  q.changed.notify_all();
}

}  // namespace platform::ui
