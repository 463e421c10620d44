// Timers and tooltips on the test clock, and the shell hooks.
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <vector>

#include "platform/ui/constants.h"
#include "platform/ui/dialog.h"
#include "platform/ui/shell_hooks.h"
#include "platform/ui/timers.h"
#include "platform/ui/tooltip.h"
#include "platform/ui/tests/sample_templates.h"
#include "platform/ui/tests/ui_fixture.h"

using namespace platform::ui;
using namespace sample;

namespace {

using TimersTest = UiTest;

TEST_F(TimersTest, TimersFireOnTheTestClockOncePerPumpAndStopWhenKilled) {
  Dialog page(kPageEnglish);
  std::vector<uintptr_t> fired;
  page.on_message(WM_TIMER, [&](uintptr_t id, intptr_t) {
    fired.push_back(id);
    return intptr_t{0};
  });
  ASSERT_TRUE(page.create(nullptr));
  // Two timers on one page, told apart by the id in the first message parameter: 30 seconds for 1
  // and one second for 1001.
  page.set_timer(1, 30000);
  page.set_timer(1001, 1000);

  // One millisecond short of the shorter interval, so nothing may be due yet; the next step
  // reaches exactly 1000.
  clock_.advance_ms(999);
  EXPECT_EQ(pump_timers(), 0);
  clock_.advance_ms(1);
  pump_timers();
  EXPECT_EQ(fired, std::vector<uintptr_t>{1001});

  fired.clear();
  clock_.advance_ms(29000);  // 29 intervals of the blink timer late: it fires once
  pump_timers();
  // The clock now stands at 30000, where timer 1 is due for the first time. The order of the two
  // ids is part of the check.
  EXPECT_EQ(fired, (std::vector<uintptr_t>{1, 1001}));

  fired.clear();
  // Timer 1 is due again at 60000 and must still fire, so killing one timer leaves the other
  // running.
  page.kill_timer(1001);
  clock_.advance_ms(30000);
  pump_timers();
  EXPECT_EQ(fired, std::vector<uintptr_t>{1});
}

// A page that refreshes itself while it is shown, as the program's information page does.
TEST_F(TimersTest, ShowAndHideNotificationsStartAndStopAPagesTimer) {
  Dialog main(kMainEnglish);
  ASSERT_TRUE(main.create(nullptr));
  Dialog page(kPageEnglish);
  std::vector<uintptr_t> shows;
  int refreshes = 0;
  // The first parameter is 1 on show and 0 on hide; the timer lives only between the two.
  page.on_message(WM_SHOWWINDOW, [&](uintptr_t shown, intptr_t) {
    shows.push_back(shown);
    if (shown)
      page.set_timer(1, 30000);
    else
      page.kill_timer(1);
    return intptr_t{0};
  });
  // The count is also the message's result, which this test does not look at.
  page.on_message(WM_TIMER, [&](uintptr_t, intptr_t) { return intptr_t{++refreshes}; });
  ASSERT_TRUE(page.create(&main));
  EXPECT_TRUE(shows.empty()) << "a page is created hidden";

  page.show_window(true);
  page.show_window(true);  // no change, no notification
  clock_.advance_ms(30000);
  pump_timers();
  // Hiding kills the timer before the clock moves on by two more intervals, so refreshes stays at
  // 1.
  page.show_window(false);
  clock_.advance_ms(60000);
  pump_timers();
  EXPECT_EQ(shows, (std::vector<uintptr_t>{1, 0}));
  EXPECT_EQ(refreshes, 1);
}

TEST_F(TimersTest, TimersOfADestroyedDialogNeverFire) {
  // Declared outside the block because the handler holds a reference to it and it is read after
  // the page is gone.
  int fired = 0;
  {
    Dialog page(kPageEnglish);
    page.on_message(WM_TIMER, [&](uintptr_t, intptr_t) { return intptr_t{++fired}; });
    ASSERT_TRUE(page.create(nullptr));
    // Never killed by hand: the end of the block destroys the page with its timer still running,
    // well before the 100 ms are up.
    page.set_timer(1, 100);
  }
  clock_.advance_ms(1000);
  EXPECT_EQ(pump_timers(), 0);
  EXPECT_EQ(fired, 0);
}

// A page that relays every mouse move to its tooltip and consumes it, as the program's pages
// with help icons do.
class TipPage : public Dialog {
 public:
  // As a member, the tip is built after the Dialog base and destroyed before it, so the dialog
  // passed to it exists for the tip's whole life.
  TipPage() : Dialog(kPageEnglish), tip(*this) {}
  Tooltip tip;

 protected:
  bool on_init_dialog() override {
    tip.set_max_width(400);
    // The wait before the tip shows, then the time it stays, in milliseconds; the tooltip test
    // steps its clock by these two values.
    tip.set_delays(100, 30000);
    tip.add_tool(kLed, "Power capping state.\r\nGreen while capping works.");
    return true;
  }
  bool pre_translate_message(const Message& m) override {
    if (m.message != WM_MOUSEMOVE) return false;
    tip.relay_mouse_move(m.pos);
    return true;
  }
};

// Delivers a move with no button pressed directly to the widget. The point is in the widget's own
// coordinates and is mapped to the screen for the event's global position.
void move_mouse(QWidget* w, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
}

TEST_F(TimersTest, TooltipShowsAfterItsDelayAndHidesAfterItsTimeOrWhenTheMouseLeaves) {
  TipPage page;
  ASSERT_TRUE(page.create(nullptr));
  page.show_window(true);
  move_mouse(page.control(kLed), QPoint(3, 3));
  EXPECT_FALSE(page.tip.is_shown());
  clock_.advance_ms(100);
  pump_timers();
  ASSERT_TRUE(page.tip.is_shown());
  // The line break given as \r\n comes back as a plain \n.
  EXPECT_EQ(page.tip.shown_text(), "Power capping state.\nGreen while capping works.");
  EXPECT_LE(page.tip.tip_window()->width(), 400);

  clock_.advance_ms(30000);
  pump_timers();
  EXPECT_FALSE(page.tip.is_shown());
  move_mouse(page.control(kLed), QPoint(4, 4));
  clock_.advance_ms(100);
  pump_timers();
  EXPECT_FALSE(page.tip.is_shown()) << "a timed-out tip stays away until the mouse leaves";

  // This point lies off the LED, so the tip is armed again; coming back still has to wait the full
  // 100 ms.
  move_mouse(page.client(), QPoint(300, 500));
  move_mouse(page.control(kLed), QPoint(3, 3));
  clock_.advance_ms(100);
  pump_timers();
  EXPECT_TRUE(page.tip.is_shown());
  // Moving on to another control hides the tip at once, without a clock step or a pump.
  move_mouse(page.control(kHostLabel), QPoint(1, 1));
  EXPECT_FALSE(page.tip.is_shown());
}

TEST_F(TimersTest, FolderBrowserAndHelpGoThroughTheirHooks) {
  FolderRequest asked;
  // The hook answers in place of a real folder chooser: it keeps a copy of the request for the
  // checks below, and its path becomes the result of the call.
  set_folder_hook([&](const FolderRequest& r) -> std::optional<std::string> {
    asked = r;
    return sysroot_.path();
  });
  const auto picked =
      browse_for_folder({nullptr, "Please select a folder.", "/tmp", BIF_NEWDIALOGSTYLE});
  EXPECT_EQ(picked, sysroot_.path());
  EXPECT_EQ(asked.title, "Please select a folder.");
  EXPECT_EQ(asked.initial, "/tmp");
  EXPECT_EQ(asked.flags, BIF_NEWDIALOGSTYLE);
  // The hook refers to local variables of this test, so it must be removed before they go out of
  // scope; the same holds for the help hook below.
  set_folder_hook(nullptr);

  std::vector<std::string> opened;
  set_help_hook([&](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  // A missing file goes to the viewer like any other; no path opens nothing.
  EXPECT_TRUE(open_help(sysroot_.file("help/en/missing.html")));
  EXPECT_FALSE(open_help(""));
  // A single entry proves that the empty path was refused before it reached the hook.
  EXPECT_EQ(opened, std::vector<std::string>{sysroot_.file("help/en/missing.html")});
  set_help_hook(nullptr);
}

}  // namespace
