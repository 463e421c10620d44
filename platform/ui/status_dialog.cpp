/*
 * Runs a dialog's work on one thread at a time. running_ is set before the thread starts and
 * cleared after its work, and then the GUI's waiters are woken. join_worker waits on that flag
 * while serving calls, since a bare join would deadlock with a worker waiting for the GUI.
 */
#include "platform/ui/status_dialog.h"

#include "platform/ui/constants.h"
#include "platform/ui/gui_thread.h"

namespace platform::ui {

StatusDialog::~StatusDialog() { join_worker(); }

void StatusDialog::start_worker(std::function<void()> work) {
  join_worker();
  running_ = true;
  worker_ = std::thread([this, work = std::move(work)] {
    work();
    running_ = false;
    wake_gui_waiters();
  });
}

void StatusDialog::join_worker() {
  if (!worker_.joinable()) return;
  wait_serving_calls([this] { return !running_.load(); });
  worker_.join();
}

bool StatusDialog::pre_translate_message(const Message& m) {
  return m.message == WM_KEYDOWN && (m.wparam == VK_ESCAPE || m.wparam == VK_RETURN);
}

void StatusDialog::on_cancel() {
  if (!running_) Dialog::on_cancel();
}

}  // namespace platform::ui
