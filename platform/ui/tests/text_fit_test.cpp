// Texts measured against their controls with the template's font: what fits passes, and each
// kind of control that cuts its text is named with what it needs.
#include <QApplication>
#include <QFontMetrics>

#include "platform/ui/constants.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/tests/sample_templates.h"
#include "platform/ui/tests/ui_fixture.h"
#include "platform/ui/text_fit.h"

using namespace platform::ui;
using platform::resources::ControlKind;
using platform::resources::ControlTemplate;
using platform::resources::DialogTemplate;

namespace {

using TextFitTest = UiTest;

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

std::vector<int> ids(const std::vector<TextOverflow>& overflows) {
  std::vector<int> out;
  for (const TextOverflow& o : overflows) out.push_back(o.id);
  return out;
}

TEST_F(TextFitTest, TheSamplePagesFitInBothLanguages) {
  for (const DialogTemplate* page : {&sample::kPageEnglish, &sample::kPageJapanese}) {
    for (const TextOverflow& o : text_overflows(*page)) ADD_FAILURE() << describe(o);
  }
}

TEST_F(TextFitTest, EachKindOfControlThatCutsItsTextIsNamed) {
  const char* note =
      "A note long enough to need three lines in a control as narrow as this one, and then some.";
  const ControlTemplate controls[] = {
      {ControlKind::LText, 1, "Fits", "", kChild, 0, 5, 5, 60, 8, 0},
      {ControlKind::LText, 2, "Allowed Addresses", "", kChild, 0, 5, 15, 40, 8, 0},
      {ControlKind::LText, 3, note, "", kChild, 0, 5, 25, 100, 16, 0},
      {ControlKind::LText, 4, note, "", kChild, 0, 5, 45, 100, 24, 0},
      {ControlKind::LText, 5, "Unbreakableword", "", kChild, 0, 5, 75, 30, 24, 0},
      {ControlKind::AutoCheckBox, 6, "Platform Event Filter", "", kChild, 0, 5, 100, 60, 10, 0},
      {ControlKind::AutoCheckBox, 7, "Enable", "", kChild, 0, 5, 112, 60, 10, 0},
      {ControlKind::AutoRadioButton, 8, "プラットフォームイベント", "", kChild, 0, 5, 124, 60, 10,
       0},
      {ControlKind::PushButton, 9, "Delete", "", kChild, 0, 5, 136, 20, 14, 0},
      {ControlKind::PushButton, 10, "&OK", "", kChild, 0, 30, 136, 30, 14, 0},
      {ControlKind::GroupBox, 11, "Safe Power Capping", "", kChild, 0, 5, 160, 50, 30, 0},
      {ControlKind::GroupBox, 12, "Group", "", kChild, 0, 60, 160, 80, 30, 0},
      {ControlKind::LText, -1, "", "", kChild, 0, 5, 200, 1, 1, 0},
  };
  const DialogTemplate tmpl{1, WS_CHILD, 0,   "",  "MS Sans Serif", 8,
                            0, 0,        200, 220, controls,        std::size(controls)};
  const auto overflows = text_overflows(tmpl);
  EXPECT_EQ(ids(overflows), (std::vector<int>{2, 3, 5, 6, 8, 9, 11}));
  ASSERT_EQ(overflows.size(), 7u);
  const TextOverflow& note3 = overflows[1];
  EXPECT_LE(note3.needed_width, note3.width) << "wrapped, only too short";
  EXPECT_GT(note3.needed_height, note3.height);
  EXPECT_EQ(describe(overflows[0]).rfind("id 2 \"Allowed Addresses\" needs ", 0), 0u)
      << describe(overflows[0]);
}

// A Japanese label may wrap only where a word ends; a sentence wraps anywhere. A text that
// fits its own control may still run into the control beside it.
TEST_F(TextFitTest, LabelsThatBreakAWordOrRunIntoTheirNeighbourAreNamed) {
  const ControlTemplate controls[] = {
      {ControlKind::LText, 1, "IPv6プレフィックス長", "", kChild, 0, 5, 5, 66, 16, 0},
      {ControlKind::LText, 2, "IPv6プレフィックス長", "", kChild, 0, 5, 25, 100, 8, 0},
      {ControlKind::LText, 3, "IPv6ゲートウェイ\nアドレス", "", kChild, 0, 5, 35, 66, 16, 0},
      {ControlKind::LText, 4, "IPアドレスの区切りにはカンマを使用してください。", "", kChild, 0, 5,
       55, 100, 16, 0},
      {ControlKind::LText, 5, "サブネットマスク長", "", kChild, 0, 5, 75, 80, 8, 0},
      {ControlKind::LText, 6, "[必須]", "", kChild, 0, 60, 75, 30, 8, 0},
      {ControlKind::EditText, 7, "", "", kChild, 0, 95, 75, 40, 12, 0},
      {ControlKind::AutoCheckBox, 8, "有効にする", "", kChild, 0, 5, 90, 60, 10, 0},
      {ControlKind::LText, 9, "秒", "", kChild, 0, 50, 91, 20, 8, 0},
  };
  const DialogTemplate tmpl{1, WS_CHILD, 0,   "",  "MS UI Gothic", 9,
                            0, 0,        200, 120, controls,       std::size(controls)};
  const auto overflows = text_overflows(tmpl);
  EXPECT_EQ(ids(overflows), (std::vector<int>{1, 5, 8}));
  for (const TextOverflow& o : overflows) {
    if (o.id == 1) {
      EXPECT_TRUE(o.breaks_word);
    } else if (o.id == 5) {
      EXPECT_EQ(describe(o), "id 5 \"サブネットマスク長\" runs into id 6");
    } else {
      EXPECT_EQ(o.other, 9);
    }
  }
}

// A text stays inside the frame of the group box it starts in, and keeps a few pixels clear of
// the control beside it: a note drawn across a group's bottom line, or a label 3 px before its
// edit, reads as a fault.
TEST_F(TextFitTest, TextsAcrossAGroupBorderOrCrowdingTheirNeighbourAreNamed) {
  const QFontMetrics fm(template_font("MS Sans Serif", 8));
  // The edit of each row stands this many pixels after the end of its label's text.
  auto edit_after = [&](const char* text, int gap_px) -> int16_t {
    int dlu = 0;
    while (dlu_to_px(5 + dlu) < dlu_to_px(5) + fm.horizontalAdvance(text) + gap_px) ++dlu;
    return static_cast<int16_t>(5 + dlu);
  };
  const ControlTemplate controls[] = {
      {ControlKind::GroupBox, 1, "Access", "", kChild, 0, 2, 2, 150, 40, 0},
      {ControlKind::LText, 2, "Inside the frame", "", kChild, 0, 10, 15, 100, 8, 0},
      {ControlKind::LText, 3, "Over the bottom line", "", kChild, 0, 10, 37, 100, 8, 0},
      {ControlKind::LText, 4, "Port", "", kChild, 0, 5, 60, 40, 8, 0},
      {ControlKind::EditText, 5, "", "", kChild, 0, edit_after("Port", 3), 60, 30, 12, 0},
      {ControlKind::LText, 6, "Host", "", kChild, 0, 5, 80, 40, 8, 0},
      {ControlKind::EditText, 7, "", "", kChild, 0, edit_after("Host", 10), 80, 30, 12, 0},
  };
  const DialogTemplate tmpl{1, WS_CHILD, 0,   "",  "MS Sans Serif", 8,
                            0, 0,        200, 100, controls,        std::size(controls)};
  const auto overflows = text_overflows(tmpl);
  ASSERT_EQ(ids(overflows), (std::vector<int>{3, 4}));
  EXPECT_EQ(describe(overflows[0]),
            "id 3 \"Over the bottom line\" crosses the border of group id 1");
  EXPECT_EQ(describe(overflows[1]), "id 4 \"Port\" runs into id 5");
}

}  // namespace
