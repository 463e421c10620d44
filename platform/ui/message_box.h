#pragma once
// The one message-box service of the program: callable from any thread (a worker blocks until
// the box is answered on the GUI thread). Tests install a hook that records every box and
// answers it instead of a window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QMessageBox;

namespace platform::ui {

class Dialog;

struct MessageBoxRequest {
  std::string text;
  std::string caption;
  uint32_t flags = 0;  // MB_ buttons, icon, default button, MB_TOPMOST
  Dialog* owner = nullptr;
};

// Returns IDOK or IDCANCEL.
int message_box(Dialog* owner, const std::string& text, const std::string& caption, uint32_t flags);

// The box that message_box shows for `request`, not shown yet (it takes its size as it shows);
// for measurements and pictures. No box is narrower than its title bar needs for the caption.
std::unique_ptr<QMessageBox> make_message_box(const MessageBoxRequest& request);

// Answers every box instead of showing it; runs on the GUI thread. An empty hook restores the
// windows. Returns the previous hook.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
MessageBoxHook set_message_box_hook(MessageBoxHook hook);

}  // namespace platform::ui
