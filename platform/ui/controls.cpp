/*
 * Turns the control templates of a dialog into Qt widgets, and reads and writes their texts
 * afterwards. classify picks a ControlType from the template's kind or, for a generic control,
 * from its window class and style bits; build_control then makes the matching widget, places it
 * and sets its state. The type chosen there has to travel with the widget in its ControlEntry,
 * because the text functions cast by it. Small subclasses and event filters supply what the plain
 * Qt widgets lack: limits on what a user types, wheel turns passed on to the page, drawn tree
 * branches and tips for cut-off items. The image loader is state shared by the process, and must
 * be set before the first picture is built.
 */
#include "platform/ui/controls.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHelpEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/ui/constants.h"
#include "platform/ui/dialog_units.h"

namespace platform::ui {
namespace {

using resources::ControlKind;
using resources::ControlTemplate;

// Made on first use, so a loader can be set during static initialisation too. It is empty until
// then, which is why make_widget tests it before calling it.
ImageLoader& image_loader() {
  static ImageLoader loader;
  return loader;
}

// A null class name matches nothing, so a generic control without one falls through classify to
// Label.
bool same_class(const char* a, const char* b) {
  if (a == nullptr) return false;
  std::string x(a), y(b);
  if (x.size() != y.size()) return false;
  return std::equal(x.begin(), x.end(), y.begin(),
                    [](char p, char q) { return std::tolower(p) == std::tolower(q); });
}

// Windows edits hand out and take multi-line text with CR LF line ends.
QString to_display(const QString& text) {
  // Only whole CR LF pairs change; a lone LF stays. control_text puts the CR back for multi-line
  // edits, so a text set with CR LF ends reads back the same.
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

// A one-line edit that applies its rule to the user's changes only. Qt emits textEdited for those
// and not for setText, so text set by the program is never clipped, and the setText in the handler
// does not call the handler again.
class LimitedLineEdit : public QLineEdit {
 public:
  LimitedLineEdit(QWidget* parent, EditRule rule) : QLineEdit(parent), rule_(rule) {
    // Reads text() and not the signal's argument: when the handler below has clipped an edit, the
    // outer textChanged still carries the unclipped text, and last_ must end up as what the widget
    // really holds.
    connect(this, &QLineEdit::textChanged, this, [this] { last_ = text(); });
    // Qt emits textEdited before textChanged, so last_ is still the text from before this edit,
    // which clip_user_edit compares with the new one.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& now) {
      const ClippedEdit clipped = clip_user_edit(last_, now, rule_);
      if (!clipped.changed) return;
      setText(clipped.text);
      // setText leaves the cursor at the end of the line; without this, a clipped edit in the
      // middle would throw the user there.
      setCursorPosition(clipped.cursor);
    });
  }
  // Public because set_edit_limit changes the byte limit after the widget is built.
  EditRule rule_;

 private:
  QString last_;
};

// The multi-line counterpart. QPlainTextEdit has no signal for user edits alone, so programmatic_
// marks the program's own changes and the textChanged handler skips them.
class LimitedTextEdit : public QPlainTextEdit {
 public:
  LimitedTextEdit(QWidget* parent, EditRule rule) : QPlainTextEdit(parent), rule_(rule) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
      if (programmatic_) return;
      const ClippedEdit clipped = clip_user_edit(last_, toPlainText(), rule_);
      if (clipped.changed) {
        set_program_text(clipped.text);
        // Replacing the whole text sends the cursor back to the start, so it is put where the
        // clipped edit ended.
        QTextCursor cursor = textCursor();
        cursor.setPosition(clipped.cursor);
        setTextCursor(cursor);
      }
      last_ = toPlainText();
    });
  }
  // The only way the program should set this widget's text: a bare setPlainText would be taken for
  // typing and clipped. The signal arrives inside setPlainText, so the flag must be up before it,
  // and last_ is brought up to date here because the handler returned early.
  void set_program_text(const QString& text) {
    programmatic_ = true;
    setPlainText(text);
    last_ = toPlainText();
    programmatic_ = false;
  }
  EditRule rule_;

 private:
  QString last_;
  bool programmatic_ = false;
};

// Drop-down lists and lists take the wheel only when they have the focus; otherwise the wheel
// goes on to the page under them, which scrolls, and no setting changes under the pointer.
class WheelWhenFocused : public QObject {
 public:
  WheelWhenFocused(QObject* parent, QWidget* control) : QObject(parent), control_(control) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Wheel) return false;
    // The focus its window keeps for it (an editable list's focus is its line's).
    const QWidget* focus = control_->window()->focusWidget();
    // With no focus widget in the window both tests fail, and the wheel goes to the page.
    if (focus == control_ || control_->isAncestorOf(focus)) return false;
    QWidget* page = control_->parentWidget();
    auto* wheel = static_cast<QWheelEvent*>(e);
    // A wheel event's position is relative to its receiver, so it is mapped anew for the page.
    const QPointF at = page->mapFromGlobal(wheel->globalPosition());
    QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                       wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted());
    QCoreApplication::sendEvent(page, &passed);
    // Qt offers an unaccepted wheel event to the parent even when a filter took it; without this
    // the page could scroll twice for one turn.
    e->accept();
    return true;
  }

 private:
  // The control whose focus counts, which is not always the filtered widget: a list's filter also
  // sits on its viewport.
  QWidget* control_;
};

// The filter is a child of the receiver and is deleted with it. The control needs a parent widget,
// to which unwanted turns are sent.
void take_wheel_when_focused(QWidget* control, QWidget* receiver) {
  receiver->installEventFilter(new WheelWhenFocused(receiver, control));
}

// A read-only edit shows the dialog's face behind its text, as it does on the original's
// platform, so nobody takes it for a field to type in.
void look_read_only(QWidget* edit) {
  QPalette palette = edit->palette();
  // Each colour group is changed, so the look stays when the window loses the focus or the control
  // is disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Window));
  }
  edit->setPalette(palette);
}

// A tree's branches as the template asks for them: dotted lines to each item and on to its
// next sibling, and boxed plus and minus signs on the items that have children.
class TreeBranchStyle : public QProxyStyle {
 public:
  TreeBranchStyle(bool lines, bool buttons) : lines_(lines), buttons_(buttons) {}

  // Qt asks for a branch once per indentation level of a row. State_Item marks the cell next to
  // the item itself; the cells further left belong to its ancestors.
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_IndicatorBranch) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const QRect r = option->rect;
    const QPoint c = r.center();
    painter->save();
    if (lines_) {
      painter->setPen(QPen(option->palette.color(QPalette::Dark), 1, Qt::DotLine));
      if (option->state & State_Item) {
        painter->drawLine(c.x(), c.y(), r.right(), c.y());
        // The line runs down to the next sibling, or stops at the centre for the last one, which
        // gives the corner shape.
        painter->drawLine(c.x(), r.top(), c.x(),
                          (option->state & State_Sibling) ? r.bottom() : c.y());
      } else if (option->state & State_Sibling) {
        // An ancestor's cell: the line passes straight through while that ancestor has a later
        // sibling.
        painter->drawLine(c.x(), r.top(), c.x(), r.bottom());
      }
    }
    if (buttons_ && (option->state & State_Children)) {
      // Drawn with a one-pixel pen, an 8 by 8 rectangle spans 9 pixels, from c - 4 to c + 4, so
      // the signs sit exactly in the middle. The fill hides the dotted lines behind the box.
      const QRect box(c.x() - 4, c.y() - 4, 8, 8);
      painter->fillRect(box, option->palette.color(QPalette::Base));
      painter->setPen(option->palette.color(QPalette::Dark));
      painter->drawRect(box);
      painter->setPen(option->palette.color(QPalette::Text));
      painter->drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
      // The horizontal stroke alone is the minus of an open item; a closed one gets the upright
      // stroke as well.
      if (!(option->state & State_Open)) painter->drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
    }
    painter->restore();
  }

 private:
  bool lines_;
  bool buttons_;
};

// An item the tree shows only in part tells its whole text when the pointer rests on it, as a
// tree view without TVS_NOTOOLTIPS does.
class TreeItemTips : public QObject {
 public:
  explicit TreeItemTips(QTreeWidget* tree) : QObject(tree), tree_(tree) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::ToolTip) return false;
    auto* help = static_cast<QHelpEvent*>(e);
    // The filter is installed on the viewport, so the event's position is already in the
    // coordinates itemAt expects.
    QTreeWidgetItem* item = tree_->itemAt(help->pos());
    const QRect rect = item != nullptr ? tree_->visualItemRect(item) : QRect();
    const int right =
        rect.left() +
        QFontMetrics(tree_->font()).horizontalAdvance(item ? item->text(0) : QString());
    // Cut off on the left when scrolled, or on the right when the text runs past the viewport: an
    // item starting at 40 with a text 200 wide ends at 240, and gets a tip in a viewport of 220.
    if (item != nullptr && (rect.left() < 0 || right > tree_->viewport()->width())) {
      QToolTip::showText(help->globalPos(), item->text(0), tree_->viewport(), rect);
    } else {
      QToolTip::hideText();
    }
    // Taken in both cases, so the view does not go on to show a tip of its own.
    return true;
  }

 private:
  QTreeWidget* tree_;
};

// RText and CText carry their alignment in the kind; a generic control carries it in the style's
// type bits, which are one number and so are compared whole.
Qt::Alignment static_alignment(const ControlTemplate& c) {
  if (c.kind == ControlKind::RText) return Qt::AlignRight | Qt::AlignTop;
  if (c.kind == ControlKind::CText) return Qt::AlignHCenter | Qt::AlignTop;
  if (c.kind == ControlKind::Control) {
    const uint32_t type = c.style & SS_TYPEMASK;
    if (type == SS_RIGHT) return Qt::AlignRight | Qt::AlignTop;
    if (type == SS_CENTER) return Qt::AlignHCenter | Qt::AlignTop;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

QWidget* make_widget(const ControlTemplate& c, ControlType type, QWidget* parent) {
  const QString text = QString::fromUtf8(c.text != nullptr ? c.text : "");
  switch (type) {
    case ControlType::Label:
    case ControlType::ValueLabel: {
      auto* w = new QLabel(parent);
      w->setTextFormat(Qt::PlainText);  // texts from the BMC or the user are never markup
      w->setText(text);
      w->setAlignment(static_alignment(c));
      w->setWordWrap(true);
      if (type == ControlType::ValueLabel) {
        w->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        w->setLineWidth(1);
      }
      return w;
    }
    case ControlType::Line: {
      auto* w = new QFrame(parent);
      w->setFrameStyle(QFrame::HLine | QFrame::Sunken);
      return w;
    }
    case ControlType::GroupBox:
      return new QGroupBox(text, parent);
    case ControlType::Edit: {
      EditRule rule;
      rule.digits_only = (c.style & ES_NUMBER) != 0;
      rule.multi_line = (c.style & ES_MULTILINE) != 0;
      if (rule.multi_line) {
        auto* w = new LimitedTextEdit(parent, rule);
        // The bar is there or not as the template says, never depending on the text's length.
        w->setVerticalScrollBarPolicy((c.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                             : Qt::ScrollBarAlwaysOff);
        w->setReadOnly((c.style & ES_READONLY) != 0);
        // Tab moves on to the next control instead of being typed into the text.
        w->setTabChangesFocus(true);
        if (c.style & ES_READONLY) look_read_only(w);
        return w;
      }
      auto* w = new LimitedLineEdit(parent, rule);
      if (c.style & ES_PASSWORD) w->setEchoMode(QLineEdit::Password);
      w->setReadOnly((c.style & ES_READONLY) != 0);
      if (c.style & ES_READONLY) look_read_only(w);
      if (c.style & ES_RIGHT)
        w->setAlignment(Qt::AlignRight);
      else if (c.style & ES_CENTER)
        w->setAlignment(Qt::AlignHCenter);
      return w;
    }
    case ControlType::CheckBox:
      return new QCheckBox(text, parent);
    case ControlType::Radio: {
      auto* w = new QRadioButton(text, parent);
      w->setAutoExclusive(false);  // exclusivity goes by the template's group ranges
      return w;
    }
    case ControlType::Combo: {
      auto* w = new QComboBox(parent);
      // The low two bits are one number, not flags: CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is 3,
      // so a plain bit test would make fixed lists editable too.
      w->setEditable((c.style & 3) == CBS_DROPDOWN);
      w->setFocusPolicy(Qt::StrongFocus);  // a wheel turn never takes the focus
      take_wheel_when_focused(w, w);
      return w;
    }
    case ControlType::List: {
      auto* w = new QListWidget(parent);
      w->setFocusPolicy(Qt::StrongFocus);
      take_wheel_when_focused(w, w);
      take_wheel_when_focused(w, w->viewport());  // the rows get the wheel first
      return w;
    }
    case ControlType::Button: {
      auto* w = new QPushButton(text, parent);
      // In a QDialog, Qt would otherwise make a push button the default one, pressed by Enter, as
      // soon as it has the focus.
      w->setAutoDefault(false);
      return w;
    }
    case ControlType::Picture: {
      auto* w = new QLabel(parent);
      if (image_loader() && (!text.isEmpty() || c.image_id != 0)) {
        w->setPixmap(image_loader()(text.toStdString(), c.image_id));
      }
      return w;
    }
    case ControlType::Tree: {
      auto* w = new QTreeWidget(parent);
      w->setHeaderHidden(true);
      w->setColumnCount(1);
      w->setRootIsDecorated((c.style & TVS_LINESATROOT) != 0);
      auto* style =
          new TreeBranchStyle((c.style & TVS_HASLINES) != 0, (c.style & TVS_HASBUTTONS) != 0);
      // setStyle does not take ownership, so the tree is made the style's parent and deletes it.
      style->setParent(w);
      w->setStyle(style);
      // An item wider than the tree is scrolled to, never cut short with an ellipsis.
      w->setTextElideMode(Qt::ElideNone);
      // A stretched last section would tie the only column to the tree's width; sized to its
      // contents it can grow past it, and the scroll bar appears.
      w->header()->setStretchLastSection(false);
      w->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
      w->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      if (!(c.style & TVS_NOTOOLTIPS)) w->viewport()->installEventFilter(new TreeItemTips(w));
      return w;
    }
  }
  return new QLabel(text, parent);
}

}  // namespace

// Specific kinds map directly; only ControlKind::Control goes on to the class name, where an
// unknown class becomes a Label.
ControlType classify(const ControlTemplate& c) {
  const bool sunken = (c.style & SS_SUNKEN) != 0;
  switch (c.kind) {
    case ControlKind::LText:
    case ControlKind::RText:
    case ControlKind::CText:
      return sunken ? ControlType::ValueLabel : ControlType::Label;
    case ControlKind::GroupBox:
      return ControlType::GroupBox;
    case ControlKind::EditText:
      return ControlType::Edit;
    case ControlKind::ComboBox:
      return ControlType::Combo;
    case ControlKind::ListBox:
      return ControlType::List;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
      return ControlType::Button;
    case ControlKind::AutoRadioButton:
      return ControlType::Radio;
    case ControlKind::AutoCheckBox:
      return ControlType::CheckBox;
    case ControlKind::Icon:
      return ControlType::Picture;
    case ControlKind::Control:
      break;
  }
  if (same_class(c.class_name, "Static")) {
    const uint32_t type = c.style & SS_TYPEMASK;
    if (type == SS_BITMAP || type == SS_ICON) return ControlType::Picture;
    if (type >= 0x10 && type <= 0x12) return ControlType::Line;  // etched lines and frames
    return sunken ? ControlType::ValueLabel : ControlType::Label;
  }
  if (same_class(c.class_name, "Button")) {
    // The button type is a number under the mask, and types not listed, push buttons among them,
    // become Button.
    switch (c.style & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case 5:  // three-state
      case 6:
        return ControlType::CheckBox;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return ControlType::Radio;
      case BS_GROUPBOX:
        return ControlType::GroupBox;
      default:
        return ControlType::Button;
    }
  }
  if (same_class(c.class_name, "Edit")) return ControlType::Edit;
  if (same_class(c.class_name, "ComboBox")) return ControlType::Combo;
  if (same_class(c.class_name, "ListBox")) return ControlType::List;
  if (same_class(c.class_name, "SysTreeView32")) return ControlType::Tree;
  return ControlType::Label;
}

// The widget belongs to the parent. The type should be the one classify gave for this template,
// since make_widget reads the style bits according to it.
QWidget* build_control(const ControlTemplate& c, ControlType type, QWidget* parent) {
  QWidget* w = make_widget(c, type, parent);
  QRect r = dlu_rect_to_px(c.x, c.y, c.cx, c.cy);
  // A drop-down list's template height includes its open list; the closed box is one line.
  if (type == ControlType::Combo) r.setHeight(std::min(r.height(), w->sizeHint().height()));
  w->setGeometry(r);
  w->setEnabled((c.style & WS_DISABLED) == 0);
  // Set explicitly either way: a child hidden by name stays hidden when its dialog is shown later.
  w->setVisible((c.style & WS_VISIBLE) != 0);
  // Mouse moves over the control are then reported with no button held down.
  w->setMouseTracking(true);
  return w;
}

// Pictures already built keep the image they have.
void set_image_loader(ImageLoader loader) { image_loader() = std::move(loader); }

// The static casts rely on the entry's type being the one its widget was built with. Edit alone is
// checked at run time, as it stands for two widget classes.
QString control_text(const ControlEntry& c) {
  QWidget* w = c.widget;
  switch (c.type) {
    case ControlType::Label:
    case ControlType::ValueLabel:
      return static_cast<QLabel*>(w)->text();
    case ControlType::GroupBox:
      return static_cast<QGroupBox*>(w)->title();
    case ControlType::Edit:
      if (auto* m = dynamic_cast<QPlainTextEdit*>(w)) {
        QString text = m->toPlainText();
        // The widget's text has LF ends, so each gains a CR: "a\nb" comes back as four characters,
        // not three.
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return text;
      }
      return static_cast<QLineEdit*>(w)->text();
    case ControlType::CheckBox:
    case ControlType::Radio:
    case ControlType::Button:
      return static_cast<QAbstractButton*>(w)->text();
    case ControlType::Combo:
      return static_cast<QComboBox*>(w)->currentText();
    default:
      // Pictures, lists, trees and lines have no text of their own here; the window title, not
      // shown on a child widget, keeps what set_control_text stored and is empty until then.
      return w->windowTitle();
  }
}

// Text set here is not held to the edit's rule, so it may be longer than the byte limit.
void set_control_text(const ControlEntry& c, const QString& text) {
  QWidget* w = c.widget;
  switch (c.type) {
    case ControlType::Label:
    case ControlType::ValueLabel:
      static_cast<QLabel*>(w)->setText(to_display(text));
      break;
    case ControlType::GroupBox:
      static_cast<QGroupBox*>(w)->setTitle(text);
      break;
    case ControlType::Edit:
      if (auto* m = dynamic_cast<LimitedTextEdit*>(w)) {
        m->set_program_text(to_display(text));
      } else {
        static_cast<QLineEdit*>(w)->setText(text);
      }
      break;
    case ControlType::CheckBox:
    case ControlType::Radio:
    case ControlType::Button:
      static_cast<QAbstractButton*>(w)->setText(text);
      break;
    case ControlType::Combo: {
      auto* combo = static_cast<QComboBox*>(w);
      // An editable list takes any text. A fixed one selects the exact, case-sensitive match; when
      // there is none, findText gives -1 and the selection is cleared.
      if (combo->isEditable())
        combo->setEditText(text);
      else
        combo->setCurrentIndex(combo->findText(text));
      break;
    }
    default:
      w->setWindowTitle(text);
      break;
  }
}

// Does not shorten text already there; the new limit counts from the user's next edit. Controls
// that are not edits are left alone.
void set_edit_limit(const ControlEntry& c, int bytes) {
  if (auto* e = dynamic_cast<LimitedLineEdit*>(c.widget)) e->rule_.byte_limit = bytes;
  if (auto* e = dynamic_cast<LimitedTextEdit*>(c.widget)) e->rule_.byte_limit = bytes;
}

int edit_limit(const ControlEntry& c) {
  if (auto* e = dynamic_cast<LimitedLineEdit*>(c.widget)) return e->rule_.byte_limit;
  if (auto* e = dynamic_cast<LimitedTextEdit*>(c.widget)) return e->rule_.byte_limit;
  // Not an edit, so there is no limit to report.
  return 0;
}

}  // namespace platform::ui
