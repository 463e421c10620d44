#pragma once
// Library calls of a page off the main thread, for a page that calls the library itself: jobs
// run one at a time in the order given, and what a job hands back is done on the main thread
// afterwards. What comes back after the page is gone is dropped. Nothing waits for a job, as
// one bridged to the management engine may take many seconds: a page that goes meanwhile leaves
// it to finish on its own, and the program ends without it (CHalwickApp::ExitInstance).
#include <deque>
#include <functional>
#include <memory>

class PageWorker {
 public:
  using Outcome = std::function<void()>;
  // Runs on the worker thread and touches no page; returns what the main thread then does.
  using Job = std::function<Outcome()>;

  PageWorker() = default;
  // Drops the jobs that wait and the outcome of the one that runs, without waiting for it.
  ~PageWorker();
  PageWorker(const PageWorker&) = delete;
  PageWorker& operator=(const PageWorker&) = delete;

  // Main thread.
  void Run(Job job);
  // A job runs or waits, or its outcome has not been done yet.
  bool Busy() const { return m_running || !m_pending.empty(); }

  // Main thread: whether a job of any page, gone or not, still runs.
  static bool AnyJobRunning();
  // Main thread: waits for the last steps of the threads whose jobs have returned.
  static void JoinReturnedJobs();

 private:
  void StartNext();

  std::deque<Job> m_pending;
  bool m_running = false;
  // Outcomes find the worker through this; it is gone with the worker.
  std::shared_ptr<PageWorker*> m_self = std::make_shared<PageWorker*>(this);
};
