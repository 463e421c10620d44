#include "platform/ui/message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/constants.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gui_thread.h"

namespace platform::ui {
namespace {

MessageBoxHook& hook() {
  static MessageBoxHook h;
  return h;
}

int show_box(const MessageBoxRequest& r) {
  QMessageBox box(r.owner != nullptr ? r.owner->window() : nullptr);
  box.setWindowFlags(top_level_window_flags(WS_CAPTION | WS_SYSMENU));
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(r.text));
  box.setWindowTitle(QString::fromStdString(r.caption));
  switch (r.flags & MB_ICONMASK) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  QPushButton* cancel = nullptr;
  if ((r.flags & MB_TYPEMASK) == MB_OKCANCEL) {
    cancel = box.addButton(QMessageBox::Cancel);
    box.setEscapeButton(cancel);
  } else {
    box.setEscapeButton(ok);
  }
  box.setDefaultButton((r.flags & MB_DEFMASK) == MB_DEFBUTTON2 && cancel != nullptr ? cancel : ok);
  if (r.flags & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  return box.clickedButton() == cancel && cancel != nullptr ? IDCANCEL : IDOK;
}

}  // namespace

int message_box(Dialog* owner, const std::string& text, const std::string& caption,
                uint32_t flags) {
  MessageBoxRequest request{text, caption, flags, owner};
  return static_cast<int>(call_on_gui_thread([&]() -> intptr_t {
    if (hook()) return hook()(request);
    return show_box(request);
  }));
}

MessageBoxHook set_message_box_hook(MessageBoxHook h) {
  MessageBoxHook previous = std::move(hook());
  hook() = std::move(h);
  return previous;
}

}  // namespace platform::ui
