// The vertical scroll bar of tall pages: the framework's scroll-info rules, bar actions as
// scroll commands, scrolling that moves the children, and the mouse wheel.
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <vector>

#include "platform/ui/constants.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tests/sample_templates.h"
#include "platform/ui/tests/ui_fixture.h"

using namespace platform::ui;
using namespace sample;

namespace {

using ScrollTest = UiTest;

// A page that scrolls as the program's tall pages do: 150 px per line or page step.
class TallPage : public Dialog {
 public:
  TallPage() : Dialog(kPageEnglish) {
    // Each command is recorded first, even one that moves nothing. The handler then reads the bar,
    // turns the code into a distance, keeps the result in range and moves the bar and the children
    // by the same amount.
    on_message(WM_VSCROLL, [this](uintptr_t w, intptr_t) {
      codes.push_back(low_word(w));
      ScrollInfo info;
      get_scroll_info(info);
      // The last position the bar can take, by the same rule the framework applies: with max 207
      // and page 20 it is 188.
      const int limit = info.max - info.page + 1;
      int delta = 0;
      switch (low_word(w)) {
        case SB_LINEUP:
        case SB_PAGEUP:
          delta = -150;
          break;
        case SB_LINEDOWN:
        case SB_PAGEDOWN:
          delta = 150;
          break;
        case SB_THUMBTRACK:
          // The distance from the current position to the dragged one, so that adding it to the
          // old position below gives the track position itself.
          delta = info.track_pos - info.pos;
          break;
        case SB_TOP:
          delta = -info.pos;
          break;
        case SB_BOTTOM:
          delta = limit - info.pos;
          break;
        // Other scroll codes leave delta at 0, so they are recorded but move nothing.
        default:
          break;
      }
      const int old = info.pos;
      // A full step may overshoot: from 150 a line down asks for 300 and gets 188, and a line up
      // from 0 stays at 0.
      const int now = std::clamp(old + delta, 0, limit);
      if (now != old) {
        info.pos = now;
        set_scroll_info(info);
        // Children move against the scroll direction: going from 0 to 150 shifts them by -150. The
        // clamped positions are used, not delta, or the children would drift away from the bar at
        // either end.
        scroll_client(old - now);
      }
      return intptr_t{0};
    });
    on_message(WM_MOUSEWHEEL, [this](uintptr_t w, intptr_t) {
      // The wheel distance is a signed value in the high word; without the cast, -120 would read
      // as 65416 and never count as negative. Sending WM_VSCROLL reuses the handler above, so
      // wheel turns are clamped and recorded as well.
      send_message(WM_VSCROLL, static_cast<int16_t>(high_word(w)) < 0 ? SB_LINEDOWN : SB_LINEUP, 0);
      return intptr_t{0};
    });
  }
  // Low words of the WM_VSCROLL messages in order of arrival, those caused by the wheel included.
  // Nothing here clears it, so tests compare the whole history.
  std::vector<uint16_t> codes;
};

TEST_F(ScrollTest, ScrollInfoFollowsTheFrameworkRules) {
  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(nullptr));
  // Range 0 to 207 with a page of 20; the requested position 500 lies past the end and comes back
  // as 207 - 20 + 1 = 188.
  ScrollInfo info{0, 207, 20, 500, 0};
  page.set_scroll_info(info);
  ScrollInfo got;
  ASSERT_TRUE(page.get_scroll_info(got));
  EXPECT_EQ(got.max, 207);
  EXPECT_EQ(got.page, 20);
  EXPECT_EQ(got.pos, 188) << "position ends at max - page + 1";
  // The range 0 to 10 holds 11 positions, so a page of 50 is cut to 11. That leaves 10 - 11 + 1 =
  // 0 as the last position, which pulls the requested 5 down to 0.
  page.set_scroll_info({0, 10, 50, 5, 0});
  page.get_scroll_info(got);
  EXPECT_EQ(got.page, 11) << "page never exceeds the range";
  EXPECT_EQ(got.pos, 0);

  Dialog main(kMainEnglish);
  ASSERT_TRUE(main.create(nullptr));
  EXPECT_FALSE(main.get_scroll_info(got)) << "no scroll bar in the template";
}

TEST_F(ScrollTest, BarActionsArriveAsScrollCommandsAndTheBarGoesWhereThePageSaysOnly) {
  Dialog page(kPageEnglish);
  std::vector<uint16_t> codes;
  // This handler only records and never calls set_scroll_info, so any movement of the bar would
  // come from the bar itself.
  page.on_message(WM_VSCROLL, [&](uintptr_t w, intptr_t) {
    codes.push_back(low_word(w));
    return intptr_t{0};
  });
  ASSERT_TRUE(page.create(nullptr));
  // The last position is 400 - 40 + 1 = 361, so 100 leaves room both ways and a bar that moved on
  // its own would show for each action.
  page.set_scroll_info({0, 400, 40, 100, 0});
  auto* bar = page.window()->findChild<QScrollBar*>();
  ASSERT_NE(bar, nullptr);
  const std::pair<QAbstractSlider::SliderAction, uint16_t> actions[] = {
      {QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
      {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
      {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
      {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
      {QAbstractSlider::SliderToMinimum, SB_TOP},
      {QAbstractSlider::SliderToMaximum, SB_BOTTOM},
  };
  for (const auto& [action, code] : actions) {
    // Cleared for each action, so the comparison also proves that one action sends exactly one
    // command.
    codes.clear();
    bar->triggerAction(action);
    EXPECT_EQ(codes, std::vector<uint16_t>{code});
    EXPECT_EQ(bar->value(), 100) << "a page that ignores the command keeps its bar";
  }

  // Dragging the thumb: the track position travels in the high word and in the scroll info.
  uintptr_t wparam = 0;
  // Starts outside the range, so a handler that was never called cannot pass for a track position.
  int track = -1;
  page.on_message(WM_VSCROLL, [&](uintptr_t w, intptr_t) {
    wparam = w;
    ScrollInfo info;
    page.get_scroll_info(info);
    track = info.track_pos;
    return intptr_t{0};
  });
  // The slider position changes while the value stays: the handler reads 250 from both places but
  // sets nothing, so the bar is still at 100.
  bar->setSliderPosition(250);
  EXPECT_EQ(low_word(wparam), SB_THUMBTRACK);
  EXPECT_EQ(high_word(wparam), 250);
  EXPECT_EQ(track, 250);
  EXPECT_EQ(bar->value(), 100);
}

TEST_F(ScrollTest, ScrollingMovesThePagesChildrenByTheScrolledAmount) {
  Dialog main(kMainEnglish);
  ASSERT_TRUE(main.create(nullptr));
  TallPage page;
  ASSERT_TRUE(page.create(&main));
  page.move_window(QRect(240, 45, 485, 430));
  // Designed 607 px high in a 430 px area: 177 px hidden, plus a margin of 30.
  page.set_scroll_info({0, 207, 20, 0, 0});
  // Both rectangles are taken at position 0, and the later checks compare with them rather than
  // with the previous step, so errors that add up would show.
  const QRect end_before = page.control_rect(kEnd);
  const QRect host_before = page.control_rect(kHost);

  page.send_message(WM_VSCROLL, SB_LINEDOWN, 0);
  ScrollInfo info;
  page.get_scroll_info(info);
  EXPECT_EQ(info.pos, 150);
  EXPECT_EQ(page.control_rect(kEnd), end_before.translated(0, -150));
  EXPECT_EQ(page.control_rect(kHost), host_before.translated(0, -150));

  // From 150 only 38 px are left to the end at 188, yet the total shift from the start must be
  // exactly 188.
  page.send_message(WM_VSCROLL, SB_BOTTOM, 0);
  page.get_scroll_info(info);
  EXPECT_EQ(info.pos, 188);
  EXPECT_EQ(page.control_rect(kEnd), end_before.translated(0, -188));
  EXPECT_LE(page.control_rect(kEnd).bottom(), page.client_rect().bottom())
      << "the last line comes into view";

  page.send_message(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(page.control_rect(kEnd), end_before);
}

TEST_F(ScrollTest, WheelTurnedTowardsTheUserScrollsThePageDown) {
  Dialog main(kMainEnglish);
  ASSERT_TRUE(main.create(nullptr));
  TallPage page;
  ASSERT_TRUE(page.create(&main));
  page.move_window(QRect(240, 45, 485, 430));
  page.set_scroll_info({0, 207, 20, 0, 0});
  QWidget* area = page.client();
  // An angle of -120 is one wheel notch towards the user. The event goes straight to the client
  // area, so no real pointer is needed.
  QWheelEvent towards_user(QPointF(5, 5), area->mapToGlobal(QPointF(5, 5)), QPoint(),
                           QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(area, &towards_user);
  EXPECT_EQ(page.codes, std::vector<uint16_t>{SB_LINEDOWN});
  QWheelEvent away(QPointF(5, 5), area->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // The first notch left the page at 150, so this one has room to scroll back; its code is added
  // to the first.
  QCoreApplication::sendEvent(area, &away);
  EXPECT_EQ(page.codes, (std::vector<uint16_t>{SB_LINEDOWN, SB_LINEUP}));
}

// A wheel turn over a drop-down list the user has not picked scrolls the page and leaves the
// list's value; once the list has the focus the wheel is its own.
TEST_F(ScrollTest, AnUnfocusedDropDownPassesTheWheelToThePage) {
  Dialog main(kMainEnglish);
  ASSERT_TRUE(main.create(nullptr));
  // Both dialogs are shown because the test depends on keyboard focus, which Qt gives to visible
  // widgets only.
  main.show_window(true);
  TallPage page;
  ASSERT_TRUE(page.create(&main));
  page.move_window(QRect(240, 45, 485, 430));
  page.show_window(true);
  page.set_scroll_info({0, 207, 20, 0, 0});
  for (const char* item : {"1 min", "5 min", "10 min"}) page.combo_add(kInterval, item);
  // With the first item selected, a downward notch has a next item to go to, so a list that
  // wrongly took the wheel would change.
  page.combo_select(kInterval, 0);
  page.set_focus(kHost);
  QWidget* combo = page.control(kInterval);
  // Sends the notch to the list itself in both cases, so only the focus decides who uses it.
  auto turn = [&] {
    QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(combo, &wheel);
  };
  turn();
  EXPECT_EQ(page.combo_selection(kInterval), 0);
  EXPECT_EQ(page.codes, std::vector<uint16_t>{SB_LINEDOWN});
  EXPECT_EQ(page.focus_id(), kHost) << "the wheel gives no focus";

  // The same notch now moves the selection from 0 to 1, and codes still holds just the entry from
  // the first turn.
  page.set_focus(kInterval);
  turn();
  EXPECT_EQ(page.combo_selection(kInterval), 1);
  EXPECT_EQ(page.codes, std::vector<uint16_t>{SB_LINEDOWN}) << "the page stays";
}

}  // namespace
