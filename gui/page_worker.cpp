/*
 * Runs each job on a thread of its own and posts its outcome to the main thread, which then starts
 * the worker's next job. The threads sit in a process-wide list, so they can outlast their
 * PageWorker, and finished ones are joined before another starts.
 */
#include "gui/page_worker.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <thread>
#include <utility>

#include "platform/ui/gui_thread.h"

namespace {

// The thread of one job; only the main thread adds and removes them.
struct JobThread {
  std::thread thread;
  std::atomic<bool> running{true};
};

// A list keeps its elements in place, so the slot reference held by a thread survives other
// insertions and erasures.
std::list<JobThread>& JobThreads() {
  static std::list<JobThread> threads;
  return threads;
}

}  // namespace

PageWorker::~PageWorker() = default;

void PageWorker::Run(Job job) {
  m_pending.push_back(std::move(job));
  StartNext();
}

bool PageWorker::AnyJobRunning() {
  const auto& threads = JobThreads();
  return std::any_of(threads.begin(), threads.end(),
                     [](const JobThread& t) { return t.running.load(); });
}

void PageWorker::JoinReturnedJobs() {
  auto& threads = JobThreads();
  for (auto it = threads.begin(); it != threads.end();) {
    if (it->running) {
      ++it;
      continue;
    }
    // The flag is cleared near the thread's end, so this join waits only briefly.
    it->thread.join();
    it = threads.erase(it);
  }
}

void PageWorker::StartNext() {
  if (m_running || m_pending.empty()) return;
  Job job = std::move(m_pending.front());
  m_pending.pop_front();
  JoinReturnedJobs();
  m_running = true;
  JobThread& slot = JobThreads().emplace_back();
  slot.thread = std::thread([&slot, self = std::weak_ptr(m_self), job = std::move(job)]() mutable {
    Outcome outcome = job();
    // Releases what the job captured before the outcome is posted.
    job = nullptr;
    platform::ui::post_to_gui_thread([self = std::move(self), outcome = std::move(outcome)] {
      {
        const auto worker = self.lock();
        if (!worker) return;
        (*worker)->m_running = false;
      }
      if (outcome) outcome();
      // The outcome may have waited for a message box, long enough for the page to go.
      if (auto worker = self.lock()) (*worker)->StartNext();
    });
    slot.running = false;
    platform::ui::wake_gui_waiters();
  });
}
