#pragma once
// A dialog built from a dialog template: its controls addressed by id, its messages answered
// through a message map, its data exchanged with members, run modally or created as a child
// page of another dialog. Every page and status dialog of the program derives from it.
//
// All methods belong to the GUI thread, except send_message(), end_dialog() and the text
// accessors, which any thread may call: from a worker they block until the GUI thread has
// handled them, as the framework's window messages do.
#include <QPixmap>
#include <QRect>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/resource_types.h"

class QWidget;
class QTreeWidgetItem;

namespace platform::ui {

class DataExchange;
struct DialogParts;

using TreeItem = QTreeWidgetItem*;

// The frame of a top-level window with these WS_ styles: a caption, a close box with the
// system menu, a minimise box when asked; never a maximise box, as no window here resizes.
Qt::WindowFlags top_level_window_flags(uint32_t style);

// What pre-translation sees of a key press or mouse move before the controls do.
struct Message {
  uint32_t message = 0;  // WM_KEYDOWN or WM_MOUSEMOVE
  uintptr_t wparam = 0;  // the virtual key for WM_KEYDOWN
  intptr_t lparam = 0;
  int control_id = 0;  // the control it goes to; 0 for the dialog itself
  bool shift = false;  // Shift held (key presses)
  QPoint pos;          // mouse position in the receiving dialog's client coordinates
};

// The vertical scroll bar's state, with the framework's rules: position within
// [min, max - max(page - 1, 0)], page within [0, max - min + 1].
struct ScrollInfo {
  int min = 0;
  int max = 0;
  int page = 0;
  int pos = 0;
  int track_pos = 0;  // where the thumb is being dragged (read only)
};

// Handed to the colour handler while a control paints.
class ColorContext {
 public:
  void set_text_color(int red, int green, int blue) {
    red_ = red, green_ = green, blue_ = blue, set_ = true;
  }
  bool is_set() const { return set_; }
  int red() const { return red_; }
  int green() const { return green_; }
  int blue() const { return blue_; }

 private:
  int red_ = 0, green_ = 0, blue_ = 0;
  bool set_ = false;
};

class Dialog {
 public:
  using MessageHandler = std::function<intptr_t(uintptr_t wparam, intptr_t lparam)>;

  explicit Dialog(const resources::DialogTemplate& tmpl);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // --- Life ---
  // Builds the dialog as a modeless window; with a parent, a child page in the parent's
  // client area (hidden until shown). Runs on_init_dialog(). False when already created.
  bool create(Dialog* parent);
  // Builds the dialog, runs on_init_dialog() and a modal loop until end_dialog(). The owner
  // is `parent`, or with none the modal dialog running on the GUI thread (none at start-up).
  intptr_t do_modal(Dialog* parent = nullptr);
  void end_dialog(intptr_t result);  // any thread
  bool is_created() const;
  Dialog* parent() const { return parent_; }
  Dialog* owner() const { return owner_; }
  int template_id() const { return template_.id; }
  const resources::DialogTemplate& dialog_template() const { return template_; }
  QWidget* window() const;  // the dialog's window
  QWidget* client() const;  // the parent of its controls; client coordinates are its own

  // --- Messages ---
  void on_message(uint32_t message, MessageHandler handler);
  void on_command(int id, uint16_t code, std::function<void()> handler);
  void on_ctl_color(std::function<void(int id, ColorContext&)> handler);
  // Synchronous from any thread; an unanswered message gives 0, as does a message to a dialog
  // that no longer exists or was never created.
  intptr_t send_message(uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);

  // Data exchange over the whole dialog: save = controls to members.
  bool update_data(bool save);

  // --- The window ---
  void set_window_text(const std::string& text);
  std::string window_text() const;
  void show_window(bool show);  // sends WM_SHOWWINDOW when the state changes
  bool is_window_visible() const;
  void move_window(const QRect& rect);  // in the parent's client coordinates (pixels)
  QRect window_rect() const;            // likewise
  QRect client_rect() const;            // (0, 0, width, height) of the client area

  // --- Controls by id ---
  bool has_control(int id) const;
  QWidget* control(int id) const;  // null for an unknown id
  std::string get_text(int id) const;
  void set_text(int id, const std::string& text);  // never clipped by an input limit
  void set_limit(int id, int bytes);               // input limit of an edit, in UTF-8 bytes
  void enable(int id, bool on);
  bool is_enabled(int id) const;
  void show(int id, bool on);
  bool is_shown(int id) const;  // not hidden by its own state (the dialog may be hidden)
  void set_check(int id, int state);
  int get_check(int id) const;
  // Radio groups: index relative to first_id within first_id's group, -1 for none.
  int get_radio(int first_id) const;
  void set_radio(int first_id, int index);
  void move_control(int id, const QRect& rect);  // client coordinates, pixels
  QRect control_rect(int id) const;
  void set_focus(int id);
  int focus_id() const;  // 0 when no control of this dialog has the focus
  // Drop-down lists.
  int combo_add(int id, const std::string& text);
  void combo_reset(int id);
  int combo_count(int id) const;
  std::string combo_text(int id, int index) const;
  int combo_selection(int id) const;  // -1 for none
  void combo_select(int id, int index);
  // Trees: items carry an integer of data.
  TreeItem tree_insert(int id, const std::string& text, intptr_t data, TreeItem parent = nullptr);
  void tree_select(int id, TreeItem item);  // notifies TVN_SELCHANGED when it changes
  void tree_expand(int id, TreeItem item);
  TreeItem tree_selection(int id) const;
  static intptr_t tree_item_data(TreeItem item);
  // Pictures.
  void set_picture(int id, const QPixmap& pixmap);
  // Id lists: zero-terminated arrays, as pages keep them.
  void enable_list(const int* ids, bool on);
  void show_list(const int* ids, bool on);

  // Default push button, keyboard handling: the id Enter presses.
  int default_button() const;

  // --- Timers (on the platform clock; WM_TIMER with the id as wParam) ---
  void set_timer(uint32_t id, uint32_t interval_ms);
  void kill_timer(uint32_t id);

  // --- Vertical scroll bar (templates with WS_VSCROLL) ---
  bool get_scroll_info(ScrollInfo& info) const;  // false without a scroll bar
  void set_scroll_info(const ScrollInfo& info);
  // Scrolls the client area's contents and children by dy pixels (negative: up).
  void scroll_client(int dy);

 protected:
  // The dialog's own steps, overridden by pages and status dialogs.
  virtual bool on_init_dialog() { return true; }
  virtual void do_data_exchange(DataExchange&) {}
  // Key presses and mouse moves before the control gets them: true consumes them. A page's
  // hook runs first, then its parent dialog's.
  virtual bool pre_translate_message(const Message&) { return false; }
  virtual void on_ok();      // default: update_data(true), then end with IDOK
  virtual void on_cancel();  // default: end with IDCANCEL
  // After the modal loop, while the window still exists.
  virtual void on_modal_end() {}
  // Everything a message map does not answer comes here; the default answers 0.
  virtual intptr_t default_message(uint32_t message, uintptr_t wparam, intptr_t lparam);

 private:
  friend struct DialogParts;
  friend class DialogEvents;
  intptr_t dispatch(uint32_t message, uintptr_t wparam, intptr_t lparam);
  // Creates the window and its controls from the template, in these phases.
  void build(Dialog* parent);
  void create_window(Dialog* parent);
  int add_scroll_bar(const QSize& size);  // the bar's width; 0 without WS_VSCROLL
  void add_client_area(const QSize& size, int bar_width);
  void add_controls();
  void add_control(const resources::ControlTemplate& c, int group);
  void handle_key(int id, uint32_t vk, bool shift, QWidget* receiver);
  Dialog* top_dialog();

  const resources::DialogTemplate& template_;
  Dialog* parent_ = nullptr;
  Dialog* owner_ = nullptr;
  std::unique_ptr<DialogParts> parts_;
  std::map<uint32_t, MessageHandler> message_map_;
  std::map<std::pair<int, uint16_t>, std::function<void()>> command_map_;
  std::function<void(int, ColorContext&)> ctl_color_;
  std::shared_ptr<bool> alive_;
  bool ended_ = false;
  intptr_t result_ = 0;
};

}  // namespace platform::ui
