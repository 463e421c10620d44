#include "platform/ui/message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include "platform/ui/constants.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gui_thread.h"

namespace platform::ui {
namespace {

MessageBoxHook& hook() {
  static MessageBoxHook h;
  return h;
}

// What a title bar takes beside its caption: the frame's icon, its minimise, maximise and close
// buttons and their margins (openbox's default theme takes about 105 px at 96 dpi).
constexpr int kTitleBarFrameWidth = 110;

// The width a window manager's title bar needs to show `caption` whole: the text in the bold
// face of title bars, and the frame's icon and buttons beside it.
int title_bar_width(const std::string& caption) {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(QString::fromStdString(caption)) +
         kTitleBarFrameWidth;
}

int show_box(const MessageBoxRequest& r) {
  const std::unique_ptr<QMessageBox> box = make_message_box(r);
  box->exec();
  const QAbstractButton* cancel = box->button(QMessageBox::Cancel);
  return cancel != nullptr && box->clickedButton() == cancel ? IDCANCEL : IDOK;
}

}  // namespace

std::unique_ptr<QMessageBox> make_message_box(const MessageBoxRequest& r) {
  auto box = std::make_unique<QMessageBox>(r.owner != nullptr ? r.owner->window() : nullptr);
  box->setWindowFlags(top_level_window_flags(WS_CAPTION | WS_SYSMENU));
  box->setTextFormat(Qt::PlainText);
  box->setText(QString::fromStdString(r.text));
  box->setWindowTitle(QString::fromStdString(r.caption));
  switch (r.flags & MB_ICONMASK) {
    case MB_ICONERROR:
      box->setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box->setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      box->setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box->setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  QPushButton* ok = box->addButton(QMessageBox::Ok);
  QPushButton* cancel = nullptr;
  if ((r.flags & MB_TYPEMASK) == MB_OKCANCEL) {
    cancel = box->addButton(QMessageBox::Cancel);
    box->setEscapeButton(cancel);
  } else {
    box->setEscapeButton(ok);
  }
  box->setDefaultButton((r.flags & MB_DEFMASK) == MB_DEFBUTTON2 && cancel != nullptr ? cancel : ok);
  if (r.flags & MB_TOPMOST) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box->setWindowModality(Qt::ApplicationModal);
  // The toolkit widens a box for its caption by too little for a title bar with an icon and
  // three buttons, so a short text cut the caption off. A row of nothing as wide as the title
  // bar needs keeps the box from being narrower; being empty, it adds no height.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    grid->addItem(new QSpacerItem(title_bar_width(r.caption), 0, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  return box;
}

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
