#pragma once
// A modal dialog whose work runs on a worker thread it starts itself. The user cannot close
// it: Esc and Enter do nothing, and the close box, Alt+F4 and cancel are refused while the
// worker runs; only the worker ends it (end_dialog, or an IDOK command sent to it). The worker
// talks to the GUI only through send_message and the message-box service.
#include <atomic>
#include <functional>
#include <thread>

#include "platform/ui/dialog.h"

namespace platform::ui {

class StatusDialog : public Dialog {
 public:
  using Dialog::Dialog;
  // Waits for the worker, serving its calls into the GUI meanwhile. A derived dialog whose
  // worker uses its members calls join_worker() in its own destructor, or runs it modally:
  // do_modal() returns only after the worker has ended, so what it filled is complete.
  ~StatusDialog() override;

  bool worker_running() const { return running_.load(); }

 protected:
  // Call from on_init_dialog(); the worker starts at once.
  void start_worker(std::function<void()> work);
  // Waits for the worker to end, serving its calls; GUI thread.
  void join_worker();

  bool pre_translate_message(const Message& m) override;
  void on_cancel() override;
  void on_modal_end() override { join_worker(); }

 private:
  std::thread worker_;
  std::atomic<bool> running_{false};
};

}  // namespace platform::ui
