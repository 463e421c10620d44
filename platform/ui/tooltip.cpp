/*
 * Shows one QLabel as the tip for whichever tool lies under the mouse. relay_mouse_move() finds
 * the tool and starts the show timer, show_now() places the tip and starts the hide timer, and
 * pop() cancels both. The ids in pending_, shown_ and popped_ record how far the current tool has
 * got, with 0 meaning none.
 */
#include "platform/ui/tooltip.h"

#include <QLabel>
#include <QWidget>

#include "platform/ui/dialog.h"
#include "platform/ui/timers.h"

namespace platform::ui {
namespace {
constexpr uint32_t kShowTimer = 1;
constexpr uint32_t kPopTimer = 2;
}  // namespace

Tooltip::Tooltip(Dialog& owner)
    : owner_(owner), tip_(std::make_unique<QLabel>(nullptr, Qt::ToolTip)) {
  tip_->setTextFormat(Qt::PlainText);
  tip_->setWordWrap(true);
  tip_->setMargin(3);
  tip_->setFrameStyle(QFrame::Box | QFrame::Plain);
}

Tooltip::~Tooltip() { kill_timers(this); }

void Tooltip::set_max_width(int px) { tip_->setMaximumWidth(px); }

void Tooltip::set_delays(uint32_t initial_ms, uint32_t autopop_ms) {
  initial_ms_ = initial_ms;
  autopop_ms_ = autopop_ms;
}

void Tooltip::add_tool(int control_id, const std::string& text) { tools_[control_id] = text; }

int Tooltip::tool_at(const QPoint& pos) const {
  // The map is ordered by id, so the lowest id wins where controls overlap.
  for (const auto& [id, text] : tools_) {
    QWidget* w = owner_.control(id);
    if (w != nullptr && !w->isHidden() && w->geometry().contains(pos)) return id;
  }
  return 0;
}

void Tooltip::relay_mouse_move(const QPoint& pos) {
  last_pos_ = pos;
  const int id = tool_at(pos);
  if (id == 0) {
    popped_ = 0;
    pop();
    return;
  }
  // Further moves over the same tool must neither restart its delay nor bring back a tip that has
  // timed out.
  if (id == shown_ || id == pending_ || id == popped_) return;
  pop();
  pending_ = id;
  set_timer(this, kShowTimer, initial_ms_, [this] {
    // Timers repeat until killed, and this one must fire only once.
    kill_timer(this, kShowTimer);
    show_now();
  });
}

void Tooltip::show_now() {
  shown_ = pending_;
  pending_ = 0;
  QString text = QString::fromStdString(tools_[shown_]);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  tip_->setText(text);
  tip_->adjustSize();
  if (QWidget* client = owner_.client()) tip_->move(client->mapToGlobal(last_pos_ + QPoint(0, 20)));
  tip_->show();
  set_timer(this, kPopTimer, autopop_ms_, [this] {
    // Saved first because pop() zeroes shown_.
    const int timed_out = shown_;
    pop();
    popped_ = timed_out;
  });
}

void Tooltip::pop() {
  kill_timers(this);
  pending_ = 0;
  shown_ = 0;
  tip_->hide();
}

bool Tooltip::is_shown() const { return shown_ != 0 && tip_->isVisible(); }

std::string Tooltip::shown_text() const {
  return is_shown() ? tip_->text().toStdString() : std::string();
}

}  // namespace platform::ui
