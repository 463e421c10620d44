#include "gui/page_worker.h"

#include <utility>

#include "platform/ui/gui_thread.h"

PageWorker::~PageWorker() {
  m_self.reset();
  if (!m_thread.joinable()) return;
  platform::ui::wait_serving_calls([this] { return !m_threadRunning.load(); });
  m_thread.join();
}

void PageWorker::Run(Job job) {
  m_pending.push_back(std::move(job));
  StartNext();
}

void PageWorker::StartNext() {
  if (m_running || m_pending.empty()) return;
  Job job = std::move(m_pending.front());
  m_pending.pop_front();
  // The thread of the previous job has posted its outcome and is returning.
  if (m_thread.joinable()) m_thread.join();
  m_running = true;
  m_threadRunning = true;
  std::weak_ptr<PageWorker*> self = m_self;
  m_thread = std::thread([this, self, job = std::move(job)] {
    Outcome outcome = job();
    platform::ui::post_to_gui_thread([self, outcome = std::move(outcome)] {
      {
        const auto worker = self.lock();
        if (!worker) return;
        (*worker)->m_running = false;
      }
      if (outcome) outcome();
      // The outcome may have waited for a message box, long enough for the page to go.
      if (auto worker = self.lock()) (*worker)->StartNext();
    });
    m_threadRunning = false;
    platform::ui::wake_gui_waiters();
  });
}
