#pragma once
// Library calls of a page off the main thread, for a page that calls the library itself: jobs
// run one at a time in the order given, and what a job hands back is done on the main thread
// afterwards. What comes back after the page is gone is dropped.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

class PageWorker {
 public:
  using Outcome = std::function<void()>;
  // Runs on the worker thread and touches no page; returns what the main thread then does.
  using Job = std::function<Outcome()>;

  PageWorker() = default;
  // Waits for the job that runs, serving the calls of other threads meanwhile; its outcome is
  // dropped.
  ~PageWorker();
  PageWorker(const PageWorker&) = delete;
  PageWorker& operator=(const PageWorker&) = delete;

  // Main thread.
  void Run(Job job);
  // A job runs or waits, or its outcome has not been done yet.
  bool Busy() const { return m_running || !m_pending.empty(); }

 private:
  void StartNext();

  std::deque<Job> m_pending;
  std::thread m_thread;
  bool m_running = false;
  std::atomic<bool> m_threadRunning{false};
  // Outcomes find the worker through this; it is gone with the worker.
  std::shared_ptr<PageWorker*> m_self = std::make_shared<PageWorker*>(this);
};
