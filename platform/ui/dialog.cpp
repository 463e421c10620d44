/*
 * Runs dialogs described by templates on Qt widgets behind a Windows-style message interface.
 * build() makes the window, scroll bar, client area and controls; their signals and filtered
 * events become messages, which send_message() takes to the GUI thread and dispatch() offers to
 * the command map, the message map and then the defaults. The state of a built window sits in
 * DialogParts, whose window pointer turns null once Qt deletes the window. A handler may end or
 * destroy the dialog in the middle of a call, so is_created() is tested again after handlers have
 * run.
 */
#include "platform/ui/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>

#include "platform/ui/constants.h"
#include "platform/ui/controls.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/timers.h"

namespace platform::ui {
namespace {

// Modal dialogs with a running event loop, innermost last. do_modal() takes the last one as owner
// when it is given no parent.
std::vector<Dialog*>& modal_stack() {
  static std::vector<Dialog*> stack;
  return stack;
}

// The dialog's window. Keys and closing go through the dialog's own handling, never Qt's
// (which would reject the dialog on Esc and on the close box).
class DialogWindow : public QDialog {
 public:
  DialogWindow(QWidget* parent, Qt::WindowFlags flags, std::function<void()> on_close)
      : QDialog(parent, flags), on_close_(std::move(on_close)) {}

 protected:
  // The ignored state tells eventFilter() that the window had no use for the key, so that it goes
  // on to handle_key().
  void keyPressEvent(QKeyEvent* e) override { e->ignore(); }
  void closeEvent(QCloseEvent* e) override {
    // The close is refused first; the window goes away only if the handling of WM_CLOSE ends the
    // dialog.
    e->ignore();
    on_close_();
  }
  // QDialog's version would hide the window without end_dialog() having recorded a result.
  void reject() override {}

 private:
  std::function<void()> on_close_;
};

// Parent of the controls. It offers wheel events to a callback; when that returns false the event
// stays ignored and Qt passes it to the parent widget.
class ClientArea : public QWidget {
 public:
  ClientArea(QWidget* parent, std::function<bool(QWheelEvent*)> on_wheel)
      : QWidget(parent), on_wheel_(std::move(on_wheel)) {}

 protected:
  void wheelEvent(QWheelEvent* e) override {
    if (on_wheel_(e))
      e->accept();
    else
      e->ignore();
  }

 private:
  std::function<bool(QWheelEvent*)> on_wheel_;
};

// Qt's codes for 0 to 9, A to Z and space equal the Windows ones, so Key_A, 0x41, passes through
// unchanged. Backtab counts as Tab, its Shift being reported separately by eventFilter(). 0 stands
// for a key with no translation.
uint32_t virtual_key(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Shift:
      return VK_SHIFT;
    default:
      break;
  }
  const int k = e->key();
  if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z) ||
      k == Qt::Key_Space) {
    return static_cast<uint32_t>(k);
  }
  return 0;
}

// Windows' dialog keys: a radio group is one Tab stop, entered at its checked radio. The widget
// Tab moves to from FROM when a radio group is left or entered; null when no group is involved.
QWidget* radio_tab_target(QWidget* from, bool forward) {
  auto group_of = [](QWidget* w) {
    auto* radio = qobject_cast<QRadioButton*>(w);
    return radio != nullptr ? radio->group() : nullptr;
  };
  QButtonGroup* leaving = group_of(from);
  QWidget* top = from->window();
  // With radios A and B in one group followed by an edit E, Tab from A skips B, which is in the
  // group being left, and returns E. Tab from E to another edit involves no group and returns
  // null, which leaves the move to Qt.
  for (QWidget* w = from;;) {
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    // The focus chain is a ring, so meeting the start again means that there is no other stop.
    if (w == nullptr || w == from) return nullptr;
    // The chain also holds widgets that Tab cannot reach, and those that hand their focus to a
    // proxy; all of these are passed over.
    if (w->window() != top || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() ||
        !w->isVisibleTo(top) || w->focusProxy() != nullptr) {
      continue;
    }
    QButtonGroup* group = group_of(w);
    if (group != nullptr && group == leaving) continue;
    if (group == nullptr) return leaving != nullptr ? w : nullptr;
    // Its checked radio, or with none checked its first, from either side.
    QAbstractButton* checked = group->checkedButton();
    if (checked != nullptr && checked->isEnabled() && checked->isVisibleTo(top)) return checked;
    for (QAbstractButton* button : group->buttons()) {
      if (button->isEnabled() && button->isVisibleTo(top)) return button;
    }
    return w;
  }
}

}  // namespace

Qt::WindowFlags top_level_window_flags(uint32_t style) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  // WS_CAPTION is made of two style bits, so the whole mask is compared; one frame bit alone gives
  // no title bar.
  if ((style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

// Event filter on a dialog's window, client area and controls, which sees their events before they
// do. It is a child of the window and is deleted with it.
class DialogEvents : public QObject {
 public:
  explicit DialogEvents(Dialog* dialog) : dialog_(dialog) {}
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  Dialog* dialog_;
};

// What belongs to one built window. Qt's parent tree owns the widgets, not this struct, and only
// window is cleared by itself, so the other pointers are good only while window is not null.
struct DialogParts {
  QPointer<QWidget> window;
  QWidget* client = nullptr;
  QScrollBar* bar = nullptr;
  ScrollInfo scroll;
  std::vector<ControlEntry> controls;
  std::vector<QButtonGroup*> groups;  // by group range; null where the range has no radios
  DialogEvents* events = nullptr;
  QEventLoop* loop = nullptr;
  // 0 when the template marks no default button; handle_key() then falls back on IDOK.
  int default_button = 0;

  // IDC_STATIC is the id that static controls share, so it never matches. If another id occurs
  // twice, the first in template order wins.
  const ControlEntry* find(int id) const {
    if (!window || id == IDC_STATIC) return nullptr;
    for (const ControlEntry& c : controls) {
      if (c.id == id) return &c;
    }
    return nullptr;
  }
  // Null for the window and the client area, whose messages therefore carry control id 0.
  const ControlEntry* find(const QObject* widget) const {
    for (const ControlEntry& c : controls) {
      if (c.widget == widget) return &c;
    }
    return nullptr;
  }
  // The radio buttons of first_id's group from first_id on, in template order.
  std::vector<QRadioButton*> radios_from(int first_id) const {
    std::vector<QRadioButton*> out;
    const ControlEntry* first = find(first_id);
    if (first == nullptr || first->type != ControlType::Radio) return out;
    bool started = false;
    for (const ControlEntry& c : controls) {
      // For radios 10, 11 and 12 in one group, first_id 11 yields 11 and 12, so index 0 then means
      // 11.
      if (&c == first) started = true;
      if (started && c.group == first->group && c.type == ControlType::Radio) {
        out.push_back(static_cast<QRadioButton*>(c.widget));
      }
    }
    return out;
  }
  // Asks the handler for the control's colour; when it sets none, the text goes back to the client
  // area's colour.
  void apply_color(const ControlEntry& c, const std::function<void(int, ColorContext&)>& handler) {
    if (!handler) return;
    ColorContext ctx;
    handler(c.id, ctx);
    QPalette palette = c.widget->palette();
    const QColor wanted = ctx.is_set()
                              ? QColor(ctx.red(), ctx.green(), ctx.blue())
                              : client->palette().color(QPalette::Active, QPalette::WindowText);
    // This runs on each paint, and a new palette asks for another paint, so an unchanged colour
    // has to stop here or the control would repaint without end.
    if (palette.color(QPalette::Active, QPalette::WindowText) == wanted) return;
    // Disabled controls keep the greyed text, as they do under the colour handler elsewhere.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::WindowText, wanted);
      palette.setColor(group, QPalette::ButtonText, wanted);
    }
    c.widget->setPalette(palette);
  }
};

// Returns true when the event is finished with, the widget's own handling included, and false to
// let Qt deliver it as usual.
bool DialogEvents::eventFilter(QObject* obj, QEvent* e) {
  DialogParts* parts = dialog_->parts_.get();
  // Events can still arrive while the window is being torn down; they are left to Qt.
  if (parts == nullptr || !parts->window) return false;
  const ControlEntry* entry = parts->find(obj);
  switch (e->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(e);
      Message m;
      m.message = WM_KEYDOWN;
      m.wparam = virtual_key(key);
      m.control_id = entry != nullptr ? entry->id : 0;
      m.shift = (key->modifiers() & Qt::ShiftModifier) != 0 || key->key() == Qt::Key_Backtab;
      // Whatever happens, the key ends here accepted: Qt would otherwise hand an ignored key
      // to the parents, and their filters would translate it again.
      for (Dialog* d = dialog_; d != nullptr; d = d->parent_) {
        // The innermost dialog is asked first, then its parents outwards. The first to return true
        // takes the key, and neither the control nor the dialog keys see it.
        if (d->pre_translate_message(m)) {
          key->accept();
          return true;
        }
      }
      // Tab with Ctrl or Alt is no move between controls. Without a target the key goes on to the
      // widget below, where Qt's own Tab handling moves the focus.
      if (m.wparam == VK_TAB && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (QWidget* target = radio_tab_target(static_cast<QWidget*>(obj), !m.shift)) {
          target->setFocus(m.shift ? Qt::BacktabFocusReason : Qt::TabFocusReason);
          key->accept();
          return true;
        }
      }
      // The control's own handling first, then the dialog's keys. Enter in a multi-line edit
      // presses the default button unless the edit wants its returns.
      const bool dialog_enter = m.wparam == VK_RETURN && entry != nullptr &&
                                entry->type == ControlType::Edit && (entry->style & ES_MULTILINE) &&
                                !(entry->style & ES_WANTRETURN) &&
                                !(key->modifiers() & Qt::ControlModifier);
      // A widget shows that it did not use a key by ignoring it, so the flag must start out true
      // to mean anything afterwards. Calling event() directly does not run the filters again.
      key->setAccepted(true);
      const bool used = !dialog_enter && obj->event(e) && key->isAccepted();
      if (!used) dialog_->handle_key(m.control_id, m.wparam, m.shift, qobject_cast<QWidget*>(obj));
      key->accept();
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(e);
      auto* widget = static_cast<QWidget*>(obj);
      Message m;
      m.message = WM_MOUSEMOVE;
      m.control_id = entry != nullptr ? entry->id : 0;
      // The position is converted by way of the window, so handlers see client coordinates
      // whichever widget the mouse is over.
      m.pos = parts->client->mapFrom(parts->window,
                                     widget->mapTo(parts->window, mouse->position().toPoint()));
      // x goes into the low word and y into the high one: (10, 20) becomes 0x0014000A. A negative
      // coordinate keeps its 16-bit pattern and has to be read back as signed.
      m.lparam = static_cast<intptr_t>(
          make_wparam(static_cast<uint16_t>(m.pos.x()), static_cast<uint16_t>(m.pos.y())));
      bool consumed = false;
      for (Dialog* d = dialog_; d != nullptr && !consumed; d = d->parent_) {
        consumed = d->pre_translate_message(m);
      }
      if (!consumed) obj->event(e);
      mouse->accept();  // as with keys: the move is translated once, here
      return true;
    }
    case QEvent::Paint:
      // Asking before each paint lets a handler whose answer depends on the dialog's state take
      // effect at the next repaint.
      if (entry != nullptr) parts->apply_color(*entry, dialog_->ctl_color_);
      return false;
    case QEvent::FocusOut:
      // A context menu or a list's popup takes the focus only for a moment.
      if (entry != nullptr && entry->type == ControlType::Edit &&
          static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
        // Sent before the edit itself handles the loss of focus, since the event is delivered to
        // it only after this filter returns false.
        dialog_->send_message(WM_COMMAND,
                              make_wparam(static_cast<uint16_t>(entry->id), EN_KILLFOCUS), 0);
      }
      return false;
    default:
      return false;
  }
}

// alive_ guards closures that may run late, on the GUI thread or from a timer. They hold it
// weakly: during destruction they read false, and afterwards they can no longer lock it.
Dialog::Dialog(const resources::DialogTemplate& tmpl)
    : template_(tmpl), alive_(std::make_shared<bool>(true)) {}

Dialog::~Dialog() {
  *alive_ = false;
  kill_timers(this);
  // The window is deleted while parts_ still exists, because events sent during its destruction
  // reach eventFilter(), which reads parts_.
  if (parts_ && parts_->window) delete parts_->window.data();
}

// True whether the window is shown or hidden. A modeless dialog that has ended is only hidden, so
// it still counts as created and create() refuses to build it again.
bool Dialog::is_created() const { return parts_ && parts_->window; }
QWidget* Dialog::window() const { return is_created() ? parts_->window.data() : nullptr; }
QWidget* Dialog::client() const { return is_created() ? parts_->client : nullptr; }

// The order matters: create_window() makes the event filter installed below, the scroll bar's
// width is taken off the client area, and the controls need the client area as their parent.
// do_modal() passes no parent, since a modal dialog has only an owner.
void Dialog::build(Dialog* parent) {
  parent_ = parent;
  ended_ = false;
  result_ = 0;
  parts_ = std::make_unique<DialogParts>();
  create_window(parent);
  const QSize size(dlu_to_px(template_.cx), dlu_to_px(template_.cy));
  const int bar_width = add_scroll_bar(size);
  add_client_area(size, bar_width);
  parts_->window->resize(size);
  parts_->window->installEventFilter(parts_->events);
  parts_->client->installEventFilter(parts_->events);
  add_controls();
  parts_->window->setProperty("hwui_template", template_.id);
}

void Dialog::create_window(Dialog* parent) {
  DialogParts& p = *parts_;
  // A page, with both a parent and WS_CHILD, is placed in the parent's client area. Otherwise the
  // window is top-level, and the owner's window is just its Qt parent.
  const bool child = parent != nullptr && (template_.style & WS_CHILD) != 0;
  QWidget* parent_widget = nullptr;
  Qt::WindowFlags flags = Qt::Widget;
  if (child) {
    parent_widget = parent->client();
  } else {
    parent_widget = owner_ != nullptr ? owner_->window() : nullptr;
    flags = top_level_window_flags(template_.style);
  }
  auto* window = new DialogWindow(parent_widget, flags, [this] { send_message(WM_CLOSE); });
  // QDialog turns a window without a type into a dialog window; a page is a plain child.
  if (child) window->setWindowFlags(Qt::Widget);
  p.window = window;
  window->setFont(template_font(template_.font_face, template_.font_size));
  window->setWindowTitle(QString::fromUtf8(template_.caption != nullptr ? template_.caption : ""));
  // Without tracking, Qt reports moves only while a button is held, and WM_MOUSEMOVE would be
  // missing for a plain move.
  window->setMouseTracking(true);
  p.events = new DialogEvents(this);
  p.events->setParent(window);
}

// Returns the width to take off the client area, 0 without WS_VSCROLL. The range stays empty until
// set_scroll_info() gives one.
int Dialog::add_scroll_bar(const QSize& size) {
  if ((template_.style & WS_VSCROLL) == 0) return 0;
  DialogParts& p = *parts_;
  const int bar_width = p.window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  p.bar = new QScrollBar(Qt::Vertical, p.window);
  p.bar->setGeometry(size.width() - bar_width, 0, bar_width, size.height());
  p.bar->setRange(0, 0);
  QObject::connect(p.bar, &QAbstractSlider::actionTriggered, p.bar, [this](int action) {
    // Indexed by QAbstractSlider::SliderAction, so the order must match that enum:
    // SliderSingleStepAdd, 1, gives SB_LINEDOWN and SliderMove, 7, gives SB_THUMBTRACK.
    static constexpr uint16_t kCodes[] = {SB_ENDSCROLL, SB_LINEDOWN, SB_LINEUP, SB_PAGEDOWN,
                                          SB_PAGEUP,    SB_TOP,      SB_BOTTOM, SB_THUMBTRACK};
    if (action < 0 || action > 7) return;
    QScrollBar* bar = parts_->bar;
    uint16_t code = kCodes[action];
    // Only a drag changes track_pos. Qt emits actionTriggered after moving the slider position but
    // before taking it over as the value, so the reset below decides where the bar ends up.
    if (action == QAbstractSlider::SliderMove) parts_->scroll.track_pos = bar->sliderPosition();
    // The message has room for only the low 16 bits of the position; get_scroll_info() gives
    // track_pos in full.
    send_message(WM_VSCROLL, make_wparam(code, static_cast<uint16_t>(parts_->scroll.track_pos)), 0);
    // The bar moves only where the dialog puts it, as the framework's bars do.
    if (parts_ && parts_->bar) parts_->bar->setSliderPosition(parts_->scroll.pos);
  });
  // Letting go of the thumb reports the last tracked position, then the end of scrolling, as two
  // messages.
  QObject::connect(p.bar, &QAbstractSlider::sliderReleased, p.bar, [this] {
    send_message(WM_VSCROLL,
                 make_wparam(SB_THUMBPOSITION, static_cast<uint16_t>(parts_->scroll.track_pos)), 0);
    send_message(WM_VSCROLL, make_wparam(SB_ENDSCROLL, 0), 0);
  });
  return bar_width;
}

void Dialog::add_client_area(const QSize& size, int bar_width) {
  DialogParts& p = *parts_;
  p.client = new ClientArea(p.window, [this](QWheelEvent* e) {
    // A page without a wheel handler refuses the event, which then moves up to the client area of
    // the dialog around it.
    if (message_map_.count(WM_MOUSEWHEEL) == 0) return false;
    const int delta = e->angleDelta().y();
    const QPoint g = e->globalPosition().toPoint();
    // The delta travels in the high word: -120 becomes 0xFF88, which the handler must read as
    // signed. The other parameter holds the position on the screen.
    send_message(WM_MOUSEWHEEL, make_wparam(0, static_cast<uint16_t>(static_cast<int16_t>(delta))),
                 static_cast<intptr_t>(
                     make_wparam(static_cast<uint16_t>(g.x()), static_cast<uint16_t>(g.y()))));
    return true;
  });
  p.client->setGeometry(0, 0, size.width() - bar_width, size.height());
  p.client->setMouseTracking(true);
}

void Dialog::add_controls() {
  int group = 0;
  for (size_t i = 0; i < template_.control_count; ++i) {
    const resources::ControlTemplate& c = template_.controls[i];
    // A control with WS_GROUP starts a new range and those without it join the range before. On
    // the first control the flag changes nothing: flags 1, 0, 0, 1, 0 give ranges 0, 0, 0, 1, 1.
    if (i > 0 && (c.style & WS_GROUP)) ++group;
    add_control(c, group);
  }
}

void Dialog::add_control(const resources::ControlTemplate& c, int group) {
  DialogParts& p = *parts_;
  ControlEntry entry;
  entry.id = c.id;
  entry.type = classify(c);
  entry.style = c.style;
  entry.group = group;
  entry.widget = build_control(c, entry.type, p.client);
  entry.widget->installEventFilter(p.events);
  const int id = c.id;
  if (auto* button = qobject_cast<QAbstractButton*>(entry.widget)) {
    // clicked is not emitted by setChecked(), so set_check() and set_radio() send no command.
    QObject::connect(button, &QAbstractButton::clicked, button, [this, id] {
      send_message(WM_COMMAND, make_wparam(static_cast<uint16_t>(id), BN_CLICKED), 0);
    });
  }
  // If the template marks several default buttons, the last one wins.
  if (c.kind == resources::ControlKind::DefPushButton ||
      (c.kind == resources::ControlKind::Control && entry.type == ControlType::Button &&
       (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)) {
    p.default_button = id;
  }
  if (entry.type == ControlType::Radio) {
    // The index is the range number, so ranges without radios leave null entries. One QButtonGroup
    // per range makes its radios exclude each other, and radio_tab_target() uses it as the unit
    // for Tab.
    if (p.groups.size() <= static_cast<size_t>(group)) p.groups.resize(group + 1, nullptr);
    if (p.groups[group] == nullptr) {
      p.groups[group] = new QButtonGroup(p.window);
      p.groups[group]->setExclusive(true);
    }
    p.groups[group]->addButton(static_cast<QAbstractButton*>(entry.widget));
  }
  if (auto* combo = qobject_cast<QComboBox*>(entry.widget)) {
    // activated reports only a choice made by the user, so combo_select() sends no CBN_SELCHANGE.
    QObject::connect(combo, &QComboBox::activated, combo, [this, id] {
      send_message(WM_COMMAND, make_wparam(static_cast<uint16_t>(id), CBN_SELCHANGE), 0);
    });
  }
  if (auto* tree = qobject_cast<QTreeWidget*>(entry.widget)) {
    // This signal also comes when the program changes the current item, so tree_select() can send
    // TVN_SELCHANGED.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this, id] {
      send_message(WM_COMMAND, make_wparam(static_cast<uint16_t>(id), TVN_SELCHANGED), 0);
    });
  }
  // Template order is kept, as radios_from() and the search for the first focus in do_modal()
  // depend on it.
  p.controls.push_back(entry);
}

// Makes a modeless dialog or a page. False means that the window existed already or that
// on_init_dialog() destroyed it.
bool Dialog::create(Dialog* parent) {
  if (is_created()) return false;
  owner_ = parent;
  build(parent);
  QWidget* window = parts_->window;
  // Qt shows children along with their parent unless they were hidden explicitly, so this keeps a
  // page without WS_VISIBLE from appearing with its dialog.
  window->setVisible(false);
  on_init_dialog();
  if (!is_created()) return false;
  for (const ControlEntry& c : parts_->controls) parts_->apply_color(c, ctl_color_);
  if (template_.style & WS_VISIBLE) show_window(true);
  return true;
}

// Runs the dialog in a nested event loop and returns the value given to end_dialog(), or -1 if the
// window exists already. The window is gone on return, so what the user entered must be in the
// members by then, as on_ok() sees to.
intptr_t Dialog::do_modal(Dialog* parent) {
  if (is_created()) return -1;
  owner_ = parent != nullptr ? parent : (modal_stack().empty() ? nullptr : modal_stack().back());
  // Built without a parent, so parent_ stays null: the owner is not offered this dialog's keys,
  // and top_dialog() stops here.
  build(nullptr);
  auto* window = static_cast<QDialog*>(parts_->window.data());
  window->setWindowModality(Qt::ApplicationModal);
  if (template_.style & WS_VSCROLL) window->setFixedSize(window->size());
  const bool focus_first = on_init_dialog();
  for (const ControlEntry& c : parts_->controls) parts_->apply_color(c, ctl_color_);
  // on_init_dialog() may have called end_dialog(); the window is then not shown, and the result is
  // returned after the clean-up below.
  if (!ended_ && is_created()) {
    // Fixed after on_init_dialog(), so that a size set there by move_window() is kept, unless
    // WS_VSCROLL fixed the size earlier.
    window->setFixedSize(window->size());
    if (owner_ == nullptr) {
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        window->move(screen->availableGeometry().center() - window->rect().center());
      }
    }
    show_window(true);
    // When on_init_dialog() returns false, the focus is left as it stands.
    if (focus_first) {
      for (const ControlEntry& c : parts_->controls) {
        if ((c.widget->focusPolicy() & Qt::TabFocus) && c.widget->isEnabled() &&
            !c.widget->isHidden()) {
          c.widget->setFocus(Qt::TabFocusReason);
          break;
        }
      }
    }
    modal_stack().push_back(this);
    QEventLoop loop;
    parts_->loop = &loop;
    // A handler run by the steps above may have called end_dialog() before there was a loop to
    // stop. Entering the loop then would wait for an end that has already passed.
    if (!ended_) loop.exec(QEventLoop::DialogExec);
    // The loop lives in this call's stack frame, so its address must not stay behind.
    if (parts_) parts_->loop = nullptr;
    modal_stack().erase(std::find(modal_stack().begin(), modal_stack().end(), this));
  }
  // Called before the window is deleted, so the controls can still be read here.
  on_modal_end();
  kill_timers(this);
  if (parts_ && parts_->window) delete parts_->window.data();
  // With the parts gone, the same object can be run again; build() resets the result.
  parts_.reset();
  return result_;
}

void Dialog::end_dialog(intptr_t result) {
  if (!on_gui_thread()) {
    std::weak_ptr<bool> alive = alive_;
    // By the time the GUI thread gets to this, the dialog may be gone, so the flag is checked
    // before this is touched.
    call_on_gui_thread([this, alive, result]() -> intptr_t {
      auto a = alive.lock();
      if (a && *a) end_dialog(result);
      return 0;
    });
    return;
  }
  ended_ = true;
  result_ = result;
  if (!is_created()) return;
  // A modal window is only told to leave its loop and is deleted later by do_modal(), so the
  // handler that called this can go on using the controls. A modeless one is hidden and keeps its
  // window.
  if (parts_->loop != nullptr)
    parts_->loop->exit();
  else
    show_window(false);
}

// A later registration replaces an earlier one. A handler here also stands in for
// default_message(): with one for WM_CLOSE, the close box no longer calls on_cancel().
void Dialog::on_message(uint32_t message, MessageHandler handler) {
  message_map_[message] = std::move(handler);
}

// A command found here reaches neither a WM_COMMAND handler nor the defaults, so registering IDOK
// with BN_CLICKED replaces the call of on_ok().
void Dialog::on_command(int id, uint16_t code, std::function<void()> handler) {
  command_map_[{id, code}] = std::move(handler);
}

void Dialog::on_ctl_color(std::function<void(int, ColorContext&)> handler) {
  ctl_color_ = std::move(handler);
}

// Returns what the handler returned, or 0 if the dialog or its window is gone when the call is
// carried out.
intptr_t Dialog::send_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  std::weak_ptr<bool> alive = alive_;
  return call_on_gui_thread([this, alive, message, wparam, lparam]() -> intptr_t {
    auto a = alive.lock();
    if (!a || !*a || !is_created()) return 0;
    return dispatch(message, wparam, lparam);
  });
}

intptr_t Dialog::dispatch(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == WM_COMMAND) {
    // Packing cut the id to 16 bits. Reading it as signed restores negative ids: -1 travels as
    // 0xFFFF and is found again as -1.
    auto it = command_map_.find({static_cast<int16_t>(low_word(wparam)), high_word(wparam)});
    if (it != command_map_.end()) {
      auto handler = it->second;  // a handler may replace its own entry
      handler();
      return 0;
    }
  }
  auto it = message_map_.find(message);
  if (it != message_map_.end()) {
    auto handler = it->second;
    return handler(wparam, lparam);
  }
  return default_message(message, wparam, lparam);
}

// The template needs no OK or Cancel button for these, since handle_key() sends the same commands
// for Enter and Esc. The close box counts as Cancel.
intptr_t Dialog::default_message(uint32_t message, uintptr_t wparam, intptr_t) {
  if (message == WM_COMMAND && high_word(wparam) == BN_CLICKED) {
    if (low_word(wparam) == IDOK)
      on_ok();
    else if (low_word(wparam) == IDCANCEL)
      on_cancel();
  } else if (message == WM_CLOSE) {
    on_cancel();
  }
  return 0;
}

// When a number does not parse, the dialog stays open with the focus on that control.
void Dialog::on_ok() {
  if (update_data(true)) end_dialog(IDOK);
}

void Dialog::on_cancel() { end_dialog(IDCANCEL); }

// Follows parent_, which create() sets for a given parent whether or not the template has
// WS_CHILD.
Dialog* Dialog::top_dialog() {
  Dialog* d = this;
  while (d->parent_ != nullptr) d = d->parent_;
  return d;
}

// Handles Enter and Esc that the control left unused. They go to the outermost dialog, so Enter in
// a page presses the default button of the dialog around it.
void Dialog::handle_key(int, uint32_t vk, bool, QWidget* receiver) {
  Dialog* top = top_dialog();
  if (vk == VK_ESCAPE) {
    top->send_message(WM_COMMAND, make_wparam(IDCANCEL, BN_CLICKED), 0);
  } else if (vk == VK_RETURN) {
    // A push button that has the focus is pressed itself, in place of the default one.
    if (auto* button = qobject_cast<QPushButton*>(receiver)) {
      button->click();
      return;
    }
    const int id = top->default_button() != 0 ? top->default_button() : IDOK;
    // A disabled default button swallows Enter. An id without a control is sent all the same, so a
    // dialog with no OK button can still reach on_ok().
    if (top->has_control(id) && !top->is_enabled(id)) return;
    top->send_message(WM_COMMAND, make_wparam(static_cast<uint16_t>(id), BN_CLICKED), 0);
  }
}

// One pass through do_data_exchange(), into the members when save is true. False without a window
// or after a number that did not parse; the pass is not undone, so members read from the other
// controls keep their new values.
bool Dialog::update_data(bool save) {
  if (!is_created()) return false;
  DataExchange dx(*this, save);
  do_data_exchange(dx);
  return !dx.failed();
}

void Dialog::set_window_text(const std::string& text) {
  if (!on_gui_thread()) {
    // The capture by reference, here and in the text methods below, relies on the call returning
    // only after the closure has run.
    call_on_gui_thread([&]() -> intptr_t {
      set_window_text(text);
      return 0;
    });
    return;
  }
  if (is_created()) parts_->window->setWindowTitle(QString::fromStdString(text));
}

std::string Dialog::window_text() const {
  if (!on_gui_thread()) {
    std::string text;
    call_on_gui_thread([&]() -> intptr_t {
      text = window_text();
      return 0;
    });
    return text;
  }
  return is_created() ? parts_->window->windowTitle().toStdString() : std::string();
}

// WM_SHOWWINDOW goes out before the change, and only if there is one. isHidden() is the window's
// own flag, so a page that is shown inside a hidden dialog counts as shown.
void Dialog::show_window(bool show) {
  if (!is_created()) return;
  QWidget* w = parts_->window;
  if (w->isHidden() == !show) return;
  send_message(WM_SHOWWINDOW, show ? 1 : 0, 0);
  // The handler may have destroyed the window, so the earlier pointer is not used again.
  if (is_created()) parts_->window->setVisible(show);
}

bool Dialog::is_window_visible() const { return is_created() && !parts_->window->isHidden(); }

// The bar keeps its width at the right edge and the client area gets the rest: 300 pixels with a
// bar of 16 leave 284. The controls stay where they are.
void Dialog::move_window(const QRect& rect) {
  if (!is_created()) return;
  QWidget* w = parts_->window;
  w->setGeometry(rect);
  int bar_width = 0;
  if (parts_->bar != nullptr) {
    bar_width = parts_->bar->width();
    parts_->bar->setGeometry(rect.width() - bar_width, 0, bar_width, rect.height());
  }
  parts_->client->resize(rect.width() - bar_width, rect.height());
}

QRect Dialog::window_rect() const { return is_created() ? parts_->window->geometry() : QRect(); }

QRect Dialog::client_rect() const {
  return is_created() ? QRect(QPoint(0, 0), parts_->client->size()) : QRect();
}

bool Dialog::has_control(int id) const { return is_created() && parts_->find(id) != nullptr; }

QWidget* Dialog::control(int id) const {
  const ControlEntry* c = is_created() ? parts_->find(id) : nullptr;
  return c != nullptr ? c->widget : nullptr;
}

// An unknown id gives the same empty string as an empty control; has_control() tells them apart.
std::string Dialog::get_text(int id) const {
  if (!on_gui_thread()) {
    std::string text;
    call_on_gui_thread([&]() -> intptr_t {
      text = get_text(id);
      return 0;
    });
    return text;
  }
  const ControlEntry* c = is_created() ? parts_->find(id) : nullptr;
  return c != nullptr ? control_text(*c).toStdString() : std::string();
}

void Dialog::set_text(int id, const std::string& text) {
  if (!on_gui_thread()) {
    call_on_gui_thread([&]() -> intptr_t {
      set_text(id, text);
      return 0;
    });
    return;
  }
  if (const ControlEntry* c = is_created() ? parts_->find(id) : nullptr) {
    set_control_text(*c, QString::fromStdString(text));
  }
}

void Dialog::set_limit(int id, int bytes) {
  if (const ControlEntry* c = is_created() ? parts_->find(id) : nullptr) set_edit_limit(*c, bytes);
}

void Dialog::enable(int id, bool on) {
  if (QWidget* w = control(id)) w->setEnabled(on);
}

bool Dialog::is_enabled(int id) const {
  QWidget* w = control(id);
  // Asks for the control's own state; isEnabled() would also be false while the page or window
  // around it is disabled.
  return w != nullptr && w->isEnabledTo(w->parentWidget());
}

void Dialog::show(int id, bool on) {
  if (QWidget* w = control(id)) w->setVisible(on);
}

bool Dialog::is_shown(int id) const {
  QWidget* w = control(id);
  // isVisible() would be false until the window itself is shown, so on_init_dialog() could not
  // read back what show() had set.
  return w != nullptr && !w->isHidden();
}

void Dialog::set_check(int id, int state) {
  auto* button = qobject_cast<QAbstractButton*>(control(id));
  if (button == nullptr) return;
  QButtonGroup* group = button->group();
  const bool exclusive = group != nullptr && group->exclusive();
  if (exclusive && state == 0) group->setExclusive(false);  // lets the last one go
  // State 2 needs a check box with three states. The third state stays on afterwards, so the
  // user's clicks then pass through it too.
  if (auto* box = qobject_cast<QCheckBox*>(button); box != nullptr && state == 2) {
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
  } else {
    button->setChecked(state != 0);
  }
  if (exclusive && state == 0) group->setExclusive(true);
}

int Dialog::get_check(int id) const {
  if (auto* box = qobject_cast<QCheckBox*>(control(id))) {
    // isChecked() is also true for the partial state, so that state is tested first.
    return box->checkState() == Qt::PartiallyChecked ? 2 : box->isChecked() ? 1 : 0;
  }
  auto* button = qobject_cast<QAbstractButton*>(control(id));
  return button != nullptr && button->isChecked() ? 1 : 0;
}

// -1 when no radio is checked, and also when first_id is unknown or not a radio.
int Dialog::get_radio(int first_id) const {
  if (!is_created()) return -1;
  const auto radios = parts_->radios_from(first_id);
  for (size_t i = 0; i < radios.size(); ++i) {
    if (radios[i]->isChecked()) return static_cast<int>(i);
  }
  return -1;
}

void Dialog::set_radio(int first_id, int index) {
  if (!is_created()) return;
  const auto radios = parts_->radios_from(first_id);
  if (radios.empty()) return;
  QButtonGroup* group = radios.front()->group();
  // An exclusive group refuses to uncheck its checked radio, so index -1 could not clear it
  // without this.
  group->setExclusive(false);
  for (size_t i = 0; i < radios.size(); ++i) radios[i]->setChecked(static_cast<int>(i) == index);
  group->setExclusive(true);
}

void Dialog::move_control(int id, const QRect& rect) {
  if (QWidget* w = control(id)) w->setGeometry(rect);
}

QRect Dialog::control_rect(int id) const {
  QWidget* w = control(id);
  return w != nullptr ? w->geometry() : QRect();
}

void Dialog::set_focus(int id) {
  if (QWidget* w = control(id)) w->setFocus(Qt::OtherFocusReason);
}

int Dialog::focus_id() const {
  if (!is_created()) return 0;
  QWidget* focus = parts_->window->focusWidget();
  // The focus may sit on a widget inside a control, such as the line edit of a combo box, so the
  // search climbs until it meets a listed control.
  for (QWidget* w = focus; w != nullptr && w != parts_->client; w = w->parentWidget()) {
    if (const ControlEntry* c = parts_->find(w)) return c->id;
  }
  return 0;
}

int Dialog::combo_add(int id, const std::string& text) {
  auto* combo = qobject_cast<QComboBox*>(control(id));
  if (combo == nullptr) return -1;
  combo->addItem(QString::fromStdString(text));
  // Qt makes the first item added to an empty combo box the current one.
  if (combo->count() == 1) combo->setCurrentIndex(-1);  // a new list has no selection
  return combo->count() - 1;
}

void Dialog::combo_reset(int id) {
  if (auto* combo = qobject_cast<QComboBox*>(control(id))) combo->clear();
}

int Dialog::combo_count(int id) const {
  auto* combo = qobject_cast<QComboBox*>(control(id));
  return combo != nullptr ? combo->count() : 0;
}

std::string Dialog::combo_text(int id, int index) const {
  auto* combo = qobject_cast<QComboBox*>(control(id));
  return combo != nullptr ? combo->itemText(index).toStdString() : std::string();
}

int Dialog::combo_selection(int id) const {
  auto* combo = qobject_cast<QComboBox*>(control(id));
  return combo != nullptr ? combo->currentIndex() : -1;
}

void Dialog::combo_select(int id, int index) {
  auto* combo = qobject_cast<QComboBox*>(control(id));
  if (combo == nullptr) return;
  // An index out of range clears the selection: with three items, 3 becomes -1.
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// The tree owns the new item, so the pointer is good only until the item is deleted. With a parent
// given, the item goes under it, and id must still name a tree.
TreeItem Dialog::tree_insert(int id, const std::string& text, intptr_t data, TreeItem parent) {
  auto* tree = qobject_cast<QTreeWidget*>(control(id));
  if (tree == nullptr) return nullptr;
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  item->setText(0, QString::fromStdString(text));
  // Stored as a 64-bit number, the form that tree_item_data() reads back.
  item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(data));
  return item;
}

void Dialog::tree_select(int id, TreeItem item) {
  if (auto* tree = qobject_cast<QTreeWidget*>(control(id))) tree->setCurrentItem(item);
}

// The item knows its tree, so the id is not needed.
void Dialog::tree_expand(int, TreeItem item) {
  if (item != nullptr) item->setExpanded(true);
}

TreeItem Dialog::tree_selection(int id) const {
  auto* tree = qobject_cast<QTreeWidget*>(control(id));
  return tree != nullptr ? tree->currentItem() : nullptr;
}

intptr_t Dialog::tree_item_data(TreeItem item) {
  return item != nullptr ? static_cast<intptr_t>(item->data(0, Qt::UserRole).toLongLong()) : 0;
}

void Dialog::set_picture(int id, const QPixmap& pixmap) {
  if (auto* label = qobject_cast<QLabel*>(control(id))) label->setPixmap(pixmap);
}

// The list ends at the first 0, and a null list counts as empty.
void Dialog::enable_list(const int* ids, bool on) {
  for (; ids != nullptr && *ids != 0; ++ids) enable(*ids, on);
}

void Dialog::show_list(const int* ids, bool on) {
  for (; ids != nullptr && *ids != 0; ++ids) show(*ids, on);
}

int Dialog::default_button() const { return is_created() ? parts_->default_button : 0; }

void Dialog::set_timer(uint32_t id, uint32_t interval_ms) {
  std::weak_ptr<bool> alive = alive_;
  // The qualified name reaches the free function, which this method's own name hides. Timers are
  // kept per dialog and id, and the flag covers a tick that comes as the dialog dies.
  platform::ui::set_timer(this, id, interval_ms, [this, alive, id] {
    auto a = alive.lock();
    if (a && *a) send_message(WM_TIMER, id, 0);
  });
}

void Dialog::kill_timer(uint32_t id) { platform::ui::kill_timer(this, id); }

// Without a scroll bar, info is left untouched.
bool Dialog::get_scroll_info(ScrollInfo& info) const {
  if (!is_created() || parts_->bar == nullptr) return false;
  info = parts_->scroll;
  return true;
}

// Corrects the values before storing them and leaves track_pos alone, as only a drag sets it.
void Dialog::set_scroll_info(const ScrollInfo& info) {
  if (!is_created() || parts_->bar == nullptr) return;
  ScrollInfo& s = parts_->scroll;
  s.min = info.min;
  s.max = std::max(info.max, info.min);
  s.page = std::clamp(info.page, 0, s.max - s.min + 1);
  // The highest position shows the last page in full: range 0 to 99 with page 20 gives 99 - 19 =
  // 80, so a position of 95 becomes 80. A page of 100 gives 0, and the bar cannot move.
  const int top = s.max - std::max(s.page - 1, 0);
  s.pos = std::clamp(info.pos, s.min, std::max(top, s.min));
  QSignalBlocker block(parts_->bar);
  parts_->bar->setRange(s.min, std::max(top, s.min));
  parts_->bar->setPageStep(std::max(s.page, 1));
  parts_->bar->setValue(s.pos);
}

// A positive dy moves the controls down, so scrolling on by 20 pixels takes -20. The stored scroll
// position does not change; the caller sets it with set_scroll_info().
void Dialog::scroll_client(int dy) {
  if (!is_created() || dy == 0) return;
  // Moved one by one: Qt's own scrolling leaves the children of a hidden page where they were.
  for (QWidget* child : parts_->client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Only direct children are moved, as deeper widgets go along with their parents.
    child->move(child->pos() + QPoint(0, dy));
  }
  parts_->client->update();
}

}  // namespace platform::ui
