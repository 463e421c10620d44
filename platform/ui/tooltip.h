#pragma once
// Tooltips over a dialog's controls, fed with the dialog's mouse moves (the dialog relays them
// from its pre-translation). Delays run on the platform clock through the timer service.
#include <QPoint>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class QLabel;

namespace platform::ui {

class Dialog;

class Tooltip {
 public:
  explicit Tooltip(Dialog& owner);
  ~Tooltip();
  Tooltip(const Tooltip&) = delete;
  Tooltip& operator=(const Tooltip&) = delete;

  void set_max_width(int px);
  void set_delays(uint32_t initial_ms, uint32_t autopop_ms);
  void add_tool(int control_id, const std::string& text);  // "\r\n" breaks a line

  // Over a tool the tip shows after the initial delay and hides after the automatic-pop
  // delay; anywhere else it hides at once. `pos` is in the owner's client coordinates.
  void relay_mouse_move(const QPoint& pos);
  void pop();

  bool is_shown() const;
  std::string shown_text() const;
  QLabel* tip_window() const { return tip_.get(); }

 private:
  int tool_at(const QPoint& pos) const;
  void show_now();

  Dialog& owner_;
  std::unique_ptr<QLabel> tip_;
  std::map<int, std::string> tools_;
  uint32_t initial_ms_ = 500;
  uint32_t autopop_ms_ = 5000;
  int pending_ = 0;  // the tool whose tip is waiting for the initial delay
  int shown_ = 0;
  int popped_ = 0;  // the tool whose tip timed out while the mouse stays over it
  QPoint last_pos_;
};

}  // namespace platform::ui
