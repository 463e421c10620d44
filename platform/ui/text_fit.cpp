#include "platform/ui/text_fit.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextLayout>
#include <QWidget>
#include <memory>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_units.h"

namespace platform::ui {
namespace {

// Pixels a text keeps clear of the control to its right: a hair's gap reads as one run of text.
constexpr int kGap = 6;

// A button's text as it is drawn: "&&" is one ampersand, a single one marks the mnemonic.
QString drawn_text(const QString& text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// A label (not a sentence) that wraps between two letters of one word: a Japanese phrase wraps
// wherever it must, so only the places where its lines end show a word cut in two.
bool breaks_inside_a_word(const QString& text, const QFont& font, int width) {
  if (text.contains(u'\u3002')) return false;  // a sentence wraps anywhere
  QString laid = text;
  laid.replace(u'\n', QChar::LineSeparator);
  QTextLayout layout(laid, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  bool inside = false;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    const int end = line.textStart() + line.textLength();
    if (end >= laid.size() || end == 0) continue;
    const QChar last = laid[end - 1];
    if (last != u' ' && last != QChar::LineSeparator && last != u'-' && last != u'/') inside = true;
  }
  layout.endLayout();
  return inside;
}

// Where the style puts a part of a group box (its title, the inside of its frame), in the box's
// own coordinates.
QRect group_part(QGroupBox* box, QStyle::SubControl part) {
  QStyleOptionGroupBox opt;
  opt.initFrom(box);
  opt.text = box->title();
  opt.textAlignment = box->alignment();
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  return box->style()->subControlRect(QStyle::CC_GroupBox, &opt, part, box);
}

// What the text needs, or nothing (width 0) when it fits; `drawn` is where the text lies
// (parent coordinates) for the controls whose text may run into a neighbour.
TextOverflow measure(const resources::ControlTemplate& c, ControlType type, QWidget* w,
                     QRect& drawn) {
  TextOverflow out;
  out.id = c.id;
  out.width = w->width();
  out.height = w->height();
  const QFontMetrics fm(w->font());
  QStyle* style = w->style();
  switch (type) {
    case ControlType::Label:
    case ControlType::ValueLabel: {
      auto* label = static_cast<QLabel*>(w);
      out.text = label->text().toStdString();
      // As the label lays its text out: inside its frame, indented half an 'x' when framed.
      QRect area = label->contentsRect();
      if (label->frameWidth() > 0) {
        const int indent = fm.horizontalAdvance(u'x') / 2;
        area.adjust(indent, 0, -indent, 0);
      }
      const QRect need =
          fm.boundingRect(QRect(0, 0, area.width(), 1 << 20),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label->text());
      out.width = area.width();
      out.height = area.height();
      out.needed_width = need.width();
      out.needed_height = need.height();
      if (need.width() > area.width() || need.height() > area.height()) return out;
      if (breaks_inside_a_word(label->text(), label->font(), area.width())) {
        out.breaks_word = true;
        return out;
      }
      const Qt::Alignment align = label->alignment();
      int left = area.left();
      if (align & Qt::AlignRight)
        left = area.right() + 1 - need.width();
      else if (align & Qt::AlignHCenter)
        left = area.left() + (area.width() - need.width()) / 2;
      drawn = QRect(w->pos() + QPoint(left, area.top()), need.size());
      break;
    }
    case ControlType::CheckBox:
    case ControlType::Radio: {
      auto* button = static_cast<QAbstractButton*>(w);
      const QString text = drawn_text(button->text());
      out.text = button->text().toStdString();
      QStyleOptionButton opt;
      opt.initFrom(button);
      opt.text = button->text();
      const QRect contents = style->subElementRect(
          type == ControlType::Radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
          &opt, button);
      out.needed_width = contents.left() + fm.horizontalAdvance(text);
      if (out.needed_width > out.width) return out;
      drawn = QRect(w->pos(), QSize(out.needed_width, w->height()));
      break;
    }
    case ControlType::Button: {
      auto* button = static_cast<QAbstractButton*>(w);
      out.text = button->text().toStdString();
      // The text and the bevel's margins, as the style sizes a push button.
      out.needed_width = fm.horizontalAdvance(drawn_text(button->text())) +
                         style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                         2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
      if (out.needed_width > out.width) return out;
      break;
    }
    case ControlType::GroupBox: {
      auto* box = static_cast<QGroupBox*>(w);
      out.text = box->title().toStdString();
      if (box->title().isEmpty()) break;
      const QRect label = group_part(box, QStyle::SC_GroupBoxLabel);
      // The title keeps the frame's margin on its right as on its left.
      out.needed_width =
          label.left() + fm.horizontalAdvance(drawn_text(box->title())) + label.left();
      if (out.needed_width > out.width) return out;
      break;
    }
    default:
      break;
  }
  return TextOverflow{};
}

// The inside of a group box's frame, below its title, in its parent's coordinates.
QRect group_inside(QGroupBox* box) {
  return group_part(box, QStyle::SC_GroupBoxContents).translated(box->pos());
}

struct Built {
  const resources::ControlTemplate* c;
  ControlType type;
  QWidget* w;
};

// The text a control shows now.
std::string shown_text(const Built& b) {
  if (auto* label = qobject_cast<QLabel*>(b.w)) return label->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(b.w)) return button->text().toStdString();
  if (auto* box = qobject_cast<QGroupBox*>(b.w)) return box->title().toStdString();
  return b.c->text != nullptr ? b.c->text : "";
}

std::vector<TextOverflow> overflows_of(const std::vector<Built>& built) {
  std::vector<TextOverflow> out;
  // Where each text lies; the other controls (edits, lists, pictures) cover their whole rect.
  std::vector<QRect> drawn(built.size());
  for (size_t i = 0; i < built.size(); ++i) {
    const Built& b = built[i];
    TextOverflow overflow = measure(*b.c, b.type, b.w, drawn[i]);
    if (overflow.needed_width > 0 && !overflow.text.empty()) out.push_back(overflow);
  }
  // Text i, which fits its own control, clashes with control `other`.
  auto clash = [&](size_t i, int other) {
    TextOverflow o;
    o.id = built[i].c->id;
    o.text = shown_text(built[i]);
    o.width = drawn[i].width();
    o.height = drawn[i].height();
    o.other = other;
    return o;
  };
  for (size_t i = 0; i < built.size(); ++i) {
    if (drawn[i].isEmpty() || built[i].w->isHidden()) continue;
    // A text that starts inside a group box stays inside its frame.
    for (const Built& group : built) {
      if (group.type != ControlType::GroupBox || group.w->isHidden() ||
          !group.w->geometry().contains(drawn[i].topLeft()) ||
          group_inside(static_cast<QGroupBox*>(group.w)).contains(drawn[i])) {
        continue;
      }
      out.push_back(clash(i, group.c->id));
      out.back().crosses_group = true;
      break;
    }
    // Group boxes and lines frame other controls; only what stands beside the text counts.
    for (size_t j = 0; j < built.size(); ++j) {
      const Built& other = built[j];
      if (j == i || other.w->isHidden() || other.type == ControlType::GroupBox ||
          other.type == ControlType::Line) {
        continue;
      }
      const bool has_text = other.type == ControlType::Label ||
                            other.type == ControlType::CheckBox || other.type == ControlType::Radio;
      const QRect area = has_text ? drawn[j] : other.w->geometry();
      // Each pair once: the text on the left runs into the one on its right.
      if (area.left() < drawn[i].left() || !area.intersects(drawn[i].adjusted(0, 0, kGap, 0)))
        continue;
      out.push_back(clash(i, other.c->id));
      out.back().runs_into = true;
      break;
    }
  }
  return out;
}

}  // namespace

std::vector<TextOverflow> text_overflows(const resources::DialogTemplate& tmpl) {
  auto parent = std::make_unique<QWidget>();
  parent->setFont(template_font(tmpl.font_face, tmpl.font_size));
  std::vector<Built> built;
  for (size_t i = 0; i < tmpl.control_count; ++i) {
    const resources::ControlTemplate& c = tmpl.controls[i];
    const ControlType type = classify(c);
    built.push_back({&c, type, build_control(c, type, parent.get())});
  }
  return overflows_of(built);
}

std::vector<TextOverflow> text_overflows(const Dialog& dialog) {
  const resources::DialogTemplate& tmpl = dialog.dialog_template();
  std::vector<Built> built;
  for (size_t i = 0; i < tmpl.control_count; ++i) {
    const resources::ControlTemplate& c = tmpl.controls[i];
    // Unnamed statics keep their template text, which the template check measures.
    QWidget* w = c.id == -1 ? nullptr : dialog.control(c.id);
    if (w != nullptr && !w->isHidden()) built.push_back({&c, classify(c), w});
  }
  return overflows_of(built);
}

std::string describe(const TextOverflow& o) {
  if (o.breaks_word) {
    return "id " + std::to_string(o.id) + " \"" + o.text + "\" wraps inside a word at " +
           std::to_string(o.width) + " px";
  }
  if (o.crosses_group) {
    return "id " + std::to_string(o.id) + " \"" + o.text + "\" crosses the border of group id " +
           std::to_string(o.other);
  }
  if (o.runs_into) {
    return "id " + std::to_string(o.id) + " \"" + o.text + "\" runs into id " +
           std::to_string(o.other);
  }
  std::string out =
      "id " + std::to_string(o.id) + " \"" + o.text + "\" needs " + std::to_string(o.needed_width);
  if (o.needed_height > 0) out += " x " + std::to_string(o.needed_height);
  out += " px, has " + std::to_string(o.width);
  if (o.needed_height > 0) out += " x " + std::to_string(o.height);
  return out + " px";
}

}  // namespace platform::ui
