// Controls by id: texts, states, radio groups, lists, trees, colours and data exchange.
#include <QComboBox>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <vector>

#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tests/sample_templates.h"
#include "platform/ui/tests/ui_fixture.h"

using namespace platform::ui;
using namespace sample;

namespace {

using ControlsTest = UiTest;

// Commands the page received, in order, as (id, code).
struct CommandLog {
  std::vector<std::pair<int, uint16_t>> seen;
  void watch(Dialog& d, int id, uint16_t code) {
    // The handler keeps a pointer to this log, so the log has to stay in place for as long as the
    // page can still send commands.
    d.on_command(id, code, [this, id, code] { seen.emplace_back(id, code); });
  }
};

// The page has two ranges: kEnable, kDisable and kAuto, then kStatic and kDynamic. get_radio
// counts from the id it is given, so with kAuto checked it is 2 from kEnable and 1 from kDisable,
// and a range with nothing checked gives -1.
TEST_F(ControlsTest, RadioGroupsAreExclusivePerRangeAndIndexedFromTheirFirstButton) {
  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(nullptr));
  page.show_window(true);
  CommandLog log;
  log.watch(page, kAuto, BN_CLICKED);

  EXPECT_EQ(page.get_radio(kEnable), -1);
  EXPECT_EQ(page.get_radio(kStatic), -1);
  QTest::mouseClick(page.control(kDisable), Qt::LeftButton);
  QTest::mouseClick(page.control(kDynamic), Qt::LeftButton);
  EXPECT_EQ(page.get_radio(kEnable), 1);
  EXPECT_EQ(page.get_radio(kStatic), 1) << "the second range keeps its own choice";

  QTest::mouseClick(page.control(kAuto), Qt::LeftButton);
  EXPECT_EQ(page.get_radio(kEnable), 2);
  EXPECT_EQ(page.get_check(kDisable), 0);
  EXPECT_EQ(page.get_radio(kDisable), 1) << "index counts from the button asked for";
  EXPECT_EQ(page.get_radio(kStatic), 1);
  // Only kAuto is watched, so the clicks on kDisable and kDynamic leave no entry; the list also
  // shows that one click sends BN_CLICKED once.
  EXPECT_EQ(log.seen, (std::vector<std::pair<int, uint16_t>>{{kAuto, BN_CLICKED}}));

  page.set_radio(kEnable, 0);
  EXPECT_EQ(page.get_check(kEnable), 1);
  EXPECT_EQ(page.get_check(kAuto), 0);
  // An exclusive group in Qt normally keeps its checked button checked, so going back to no choice
  // is tested by both routes: set_radio with -1 here, and set_check with 0 on the checked button
  // below.
  page.set_radio(kEnable, -1);
  EXPECT_EQ(page.get_radio(kEnable), -1);
  EXPECT_EQ(page.get_radio(kStatic), 1);
  page.set_check(kStatic, 1);
  EXPECT_EQ(page.get_radio(kStatic), 0);
  page.set_check(kStatic, 0);
  EXPECT_EQ(page.get_radio(kStatic), -1) << "a program may clear the last checked radio";
}

// Tab enters a radio group at its checked radio and leaves it at once, as on the original's
// platform; Space on the radio Tab lands on changes nothing.
TEST_F(ControlsTest, TabEntersARadioGroupAtItsCheckedRadio) {
  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(nullptr));
  page.show_window(true);
  page.set_radio(kEnable, 1);
  // The walk starts on the stop before the first range. kDisable is the checked one, so landing on
  // kEnable would mean that the group was entered at its first button instead.
  page.set_focus(kDhcp);
  QTest::keyClick(page.control(kDhcp), Qt::Key_Tab);
  EXPECT_EQ(page.focus_id(), kDisable);
  QTest::keyClick(page.control(kDisable), Qt::Key_Space);
  EXPECT_EQ(page.get_radio(kEnable), 1);
  QTest::keyClick(page.control(kDisable), Qt::Key_Tab);
  EXPECT_EQ(page.focus_id(), kStatic) << "out of the group; a group without a choice at its first";
  QTest::keyClick(page.control(kStatic), Qt::Key_Tab);
  EXPECT_EQ(page.focus_id(), kInterval);
  QTest::keyClick(page.control(kInterval), Qt::Key_Tab, Qt::ShiftModifier);
  // The second range still has no choice, so going backwards must also land on kStatic and not on
  // kDynamic.
  EXPECT_EQ(page.focus_id(), kStatic);
  QTest::keyClick(page.control(kStatic), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(page.focus_id(), kDisable) << "back into the group at its checked radio";
}

// A read-only edit shows the dialog's face, an editable one the usual field colour.
TEST_F(ControlsTest, ReadOnlyEditsLookReadOnly) {
  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(nullptr));
  for (int id : {kReadOnly, kLog}) {
    // Base fills a field and Window fills the dialog's face. Comparing two roles of the control's
    // own palette keeps the test free of the colours a theme happens to use.
    const QPalette palette = page.control(id)->palette();
    EXPECT_EQ(palette.color(QPalette::Base), palette.color(QPalette::Window)) << id;
  }
  const QPalette editable = page.control(kHost)->palette();
  EXPECT_NE(editable.color(QPalette::Base), editable.color(QPalette::Window));
}

// A tree item shown only in part tells its whole text under the pointer; a whole one does not.
TEST_F(ControlsTest, ATreeItemCutByTheTreesEdgeShowsItsTextAsATip) {
  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(nullptr));
  page.show_window(true);
  const std::string long_text = "Battery Controller Configuration of the second battery unit";
  TreeItem whole = page.tree_insert(kPageTree, "Battery", 1);
  TreeItem cut = page.tree_insert(kPageTree, long_text, 2);
  auto* tree = static_cast<QTreeWidget*>(page.control(kPageTree));
  // Pending layout and paint events run first, so that visualItemRect gives settled places.
  QCoreApplication::processEvents();
  // Sends the tool-tip event straight to the viewport instead of resting the mouse there and
  // waiting for the hover delay. The event needs the point twice, in viewport and in screen
  // coordinates.
  auto hover = [&](TreeItem item) {
    const QPoint at = tree->visualItemRect(item).center();
    QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree->viewport(), &help);
  };
  hover(cut);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text().toStdString(), long_text);
  hover(whole);
  // Qt takes a tip down after a short delay, so the long item's tip may still be visible here;
  // only a tip with this item's own text would be wrong.
  EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text() == "Battery");
}

TEST_F(ControlsTest, OperationsById) {
  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(nullptr));

  struct TextCase {
    int id;
    std::string text;
  };
  // Each text must come back exactly as it was set. The last row is the hard one: Qt's plain text
  // edit hands back lines parted by \n alone, so the \r\n has to be restored on reading.
  for (const TextCase& c : std::vector<TextCase>{{kHost, "bmc-01"},
                                                 {kMacValue, "00:11:22:33:44:55"},
                                                 {kHostLabel, "<b>not markup</b>"},
                                                 {kNetworkGroup, "LAN"},
                                                 {kReset, "Reset all"},
                                                 {kDhcp, "DHCP"},
                                                 {kNotes, "line 1\r\nline 2"}}) {
    page.set_text(c.id, c.text);
    EXPECT_EQ(page.get_text(c.id), c.text) << c.id;
  }
  // A QLabel left to guess its format would draw the text in bold yet still return the same
  // string, so the round trip above cannot prove this.
  EXPECT_EQ(qobject_cast<QLabel*>(page.control(kHostLabel))->textFormat(), Qt::PlainText);
  EXPECT_EQ(page.get_text(4242), "");
  page.set_text(4242, "ignored");  // an unknown id changes nothing and does not crash

  page.enable(kHost, false);
  EXPECT_FALSE(page.is_enabled(kHost));
  page.show(kHost, false);
  EXPECT_FALSE(page.is_shown(kHost));
  page.set_check(kDhcp, 1);
  EXPECT_EQ(page.get_check(kDhcp), 1);

  // This test never calls show_window, yet focus_id() must give 0 before a choice and the chosen
  // id after it.
  EXPECT_EQ(page.focus_id(), 0);
  page.set_focus(kPort);
  EXPECT_EQ(page.focus_id(), kPort);

  page.move_control(kReset, QRect(10, 400, 90, 25));
  EXPECT_EQ(page.control_rect(kReset), QRect(10, 400, 90, 25));

  const int group[] = {kHost, kPort, kPassword, 0};
  page.enable_list(group, false);
  // kHost was hidden further up, so this call has to bring it back, and showing the three controls
  // must not enable them again.
  page.show_list(group, true);
  for (int id : {kHost, kPort, kPassword}) {
    EXPECT_FALSE(page.is_enabled(id));
    EXPECT_TRUE(page.is_shown(id));
  }
  EXPECT_TRUE(page.is_enabled(kReadOnly)) << "the list ends at its zero";
}

TEST_F(ControlsTest, DropDownListStartsWithoutSelectionAndNotifiesUserChoices) {
  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(nullptr));
  CommandLog log;
  log.watch(page, kInterval, CBN_SELCHANGE);
  for (const char* item : {"Hourly", "Daily", "Weekly", "Monthly"}) page.combo_add(kInterval, item);
  EXPECT_EQ(page.combo_count(kInterval), 4);
  // A QComboBox selects its first item by itself when items are added to an empty list, so -1 has
  // to be kept on purpose.
  EXPECT_EQ(page.combo_selection(kInterval), -1);

  page.combo_select(kInterval, 2);
  EXPECT_EQ(page.combo_selection(kInterval), 2);
  EXPECT_EQ(page.get_text(kInterval), "Weekly");
  EXPECT_TRUE(log.seen.empty()) << "a program's selection is not a user's";
  // Four items have the indexes 0 to 3, so 9 matches none and clears the selection instead of
  // leaving it at 2.
  page.combo_select(kInterval, 9);
  EXPECT_EQ(page.combo_selection(kInterval), -1);

  auto* combo = qobject_cast<QComboBox*>(page.control(kInterval));
  // setCurrentIndex is the program's way to select and must stay silent; Qt emits activated only
  // for a user's choice. The single entry in the log therefore comes from the second call.
  combo->setCurrentIndex(0);
  emit combo->activated(1);  // what the list does when the user picks an item
  EXPECT_EQ(log.seen, (std::vector<std::pair<int, uint16_t>>{{kInterval, CBN_SELCHANGE}}));
  page.combo_reset(kInterval);
  EXPECT_EQ(page.combo_count(kInterval), 0);
}

TEST_F(ControlsTest, TreeItemsCarryDataAndSelectionChangesNotify) {
  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(nullptr));
  intptr_t selected_when_notified = 0;
  int notified = 0;
  // The handler reads the selection while it is being notified, which proves that the tree already
  // holds the new item by then: 111 for network, not the data of an earlier one.
  page.on_command(kPageTree, TVN_SELCHANGED, [&] {
    ++notified;
    selected_when_notified = Dialog::tree_item_data(page.tree_selection(kPageTree));
  });
  TreeItem root = page.tree_insert(kPageTree, "BMC", 110);
  TreeItem network = page.tree_insert(kPageTree, "Network", 111, root);
  page.tree_insert(kPageTree, "Property", 112, network);
  page.tree_expand(kPageTree, root);

  // A count of 1 after this call also shows that inserting the three items and expanding the root
  // sent no notification.
  page.tree_select(kPageTree, network);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(selected_when_notified, 111);
  page.tree_select(kPageTree, network);
  EXPECT_EQ(notified, 1) << "selecting the selected item changes nothing";
  page.tree_select(kPageTree, root);
  EXPECT_EQ(selected_when_notified, 110);
}

TEST_F(ControlsTest, KillFocusOfAnEditNotifies) {
  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(nullptr));
  CommandLog log;
  log.watch(page, kHost, EN_KILLFOCUS);
  log.watch(page, kDhcp, EN_KILLFOCUS);
  // The events are sent by hand, so the test does not depend on the window being active. Both
  // controls are watched and both lose focus, but only the edit may answer with EN_KILLFOCUS; the
  // check box leaves no entry.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(page.control(kHost), &out);
  QCoreApplication::sendEvent(page.control(kDhcp), &out);
  EXPECT_EQ(log.seen, (std::vector<std::pair<int, uint16_t>>{{kHost, EN_KILLFOCUS}}));
}

TEST_F(ControlsTest, ColourHandlerSetsTextColoursPerControl) {
  Dialog page(kPageEnglish);
  int blue = 192;
  // Set before create(), so that the colours can be read from the palettes right after it. The
  // handler captures blue by reference, which lets the test change its answer later on.
  page.on_ctl_color([&](int id, ColorContext& dc) {
    if (id == kNetworkGroup || id == kOptionsGroup) dc.set_text_color(0, 0, blue);
    if (id == kHostLabel) dc.set_text_color(224, 0, 0);
  });
  ASSERT_TRUE(page.create(nullptr));
  EXPECT_EQ(page.control(kNetworkGroup)->palette().color(QPalette::WindowText), QColor(0, 0, 192));
  EXPECT_EQ(page.control(kHostLabel)->palette().color(QPalette::WindowText), QColor(224, 0, 0));
  // The handler leaves this label alone, so it must keep the colour of the client area around it.
  EXPECT_EQ(page.control(kPortLabel)->palette().color(QPalette::WindowText),
            page.client()->palette().color(QPalette::WindowText));

  page.enable(kNetworkGroup, false);
  EXPECT_NE(page.control(kNetworkGroup)->palette().color(QPalette::Disabled, QPalette::WindowText),
            QColor(0, 0, 192))
      << "a disabled caption stays greyed";

  // The handler is asked again whenever a control paints.
  blue = 128;
  // grab() paints the whole window into a pixmap, which makes the controls ask for their colours
  // again. The check uses kOptionsGroup because kNetworkGroup has been disabled by now.
  page.window()->grab();
  EXPECT_EQ(page.control(kOptionsGroup)->palette().color(QPalette::WindowText), QColor(0, 0, 128));
}

// Binds five members to controls of the page. Their starting values differ from what an untouched
// control holds, so a control that the exchange skips shows up in the test.
class BoundPage : public Dialog {
 public:
  BoundPage() : Dialog(kPageEnglish) {}
  std::string host = "bmc-01";
  int port = 623;
  int dhcp = 1;
  int enable = 1;
  int interval = 3;

 protected:
  bool on_init_dialog() override {
    // The items must be there before update_data(false) runs, since interval starts at 3 and needs
    // a fourth item to select.
    for (const char* item : {"Hourly", "Daily", "Weekly", "Monthly"}) combo_add(kInterval, item);
    return true;
  }
  // The same list serves both directions: update_data(false) copies members to controls,
  // update_data(true) copies controls to members.
  void do_data_exchange(DataExchange& dx) override {
    dx.text(kHost, host);
    dx.number(kPort, port);
    dx.check(kDhcp, dhcp);
    dx.radio(kEnable, enable);
    dx.combo_index(kInterval, interval);
  }
};

TEST_F(ControlsTest, DataExchangeRunsBothWays) {
  BoundPage page;
  ASSERT_TRUE(page.create(nullptr));
  ASSERT_TRUE(page.update_data(false));
  EXPECT_EQ(page.get_text(kHost), "bmc-01");
  EXPECT_EQ(page.get_text(kPort), "623");
  EXPECT_EQ(page.get_check(kDhcp), 1);
  EXPECT_EQ(page.get_radio(kEnable), 1);
  EXPECT_EQ(page.combo_selection(kInterval), 3);

  page.set_text(kHost, "bmc-02");
  // Blanks around a number are accepted, so this text reads back as 8080.
  page.set_text(kPort, " 8080 ");
  page.set_check(kDhcp, 0);
  page.set_radio(kEnable, -1);
  page.combo_select(kInterval, 0);
  ASSERT_TRUE(page.update_data(true));
  EXPECT_EQ(page.host, "bmc-02");
  EXPECT_EQ(page.port, 8080);
  EXPECT_EQ(page.dhcp, 0);
  EXPECT_EQ(page.enable, -1);
  EXPECT_EQ(page.interval, 0);

  // The whole text must be a number: the leading 80 is not taken, update_data reports failure and
  // port stays at 8080.
  page.set_text(kPort, "80a");
  EXPECT_FALSE(page.update_data(true));
  EXPECT_EQ(page.port, 8080) << "a failed number leaves its member alone";
}

}  // namespace
