// The main dialog's page protocol on the standard machine: loads, Default, Apply with its
// confirmations, the keys that must not close it, and its pictures in both languages.
#include <QImage>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "engine/initialize.h"
#include "gui/config_workers.h"
#include "gui/desktop_facts.h"
#include "gui/page_helpers.h"
#include "gui/page_records.h"
#include "gui/tests/program_fixture.h"
#include "platform/ui/constants.h"
#include "platform/ui/screenshot.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

// A miscellaneous record as a load leaves it: management off, power stays off, and no
// standby power save in the BIOS, so the page neither warns nor refuses.
int LoadNeutralMisc() {
  // The record is global, so it is reset as a whole before the fields are set; otherwise values
  // from an earlier load would remain.
  g_bmcMiscRec = BmcMiscRec{};
  g_bmcMiscRec.valid = 1;
  g_bmcMiscRec.standbyPwSv = -2;
  return 0;
}

class MainDialogTest : public PageTest {
 protected:
  // Replaced workers outlive the test body, and some capture its locals by reference, so they must
  // be taken out before another test can call them. A test that replaces a further kind has to add
  // it to this list.
  void TearDown() override {
    for (int kind : {PK_MISC, PK_NET_SERVICE, PK_ECO_CONFIG}) {
      ReplaceGetWorker(kind, {});
      ReplaceSetWorker(kind, {});
    }
    PageTest::TearDown();
  }
  void Click(CHalwickDlg& dlg, int id) {
    dlg.send_message(WM_COMMAND, make_wparam(static_cast<uint16_t>(id), BN_CLICKED), 0);
  }
};

TEST_F(MainDialogTest, AFailedLoadDisablesThePageAndItsButtonsUntilALoadSucceeds) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);
  // Starts at -1, which differs from both values the message can carry, so a message that never
  // arrives is not taken for a disable or an enable.
  int pageEnable = -1;
  dlg.m_CMiscellaneous.on_message(WM_PAGE_ENABLE, [&](uintptr_t w, intptr_t) -> intptr_t {
    pageEnable = static_cast<int>(w);
    return 0;
  });

  ReplaceGetWorker(PK_MISC, [] { return -1; });
  boxes.expect("Failed to get configuration.");
  Select(dlg, 129);
  EXPECT_EQ(dlg.LastGetResult(), -1);
  EXPECT_FALSE(dlg.is_enabled(IDC_DEFAULT));
  EXPECT_FALSE(dlg.is_enabled(IDC_APPLY));
  EXPECT_EQ(pageEnable, 0);
  EXPECT_EQ(dlg.CurrentPage(), &dlg.m_CMiscellaneous);

  // A node that loads nothing starts the last load result afresh.
  Select(dlg, 110);
  EXPECT_EQ(dlg.LastGetResult(), 0);

  ReplaceGetWorker(PK_MISC, LoadNeutralMisc);
  Select(dlg, 128);
  Select(dlg, 129);
  EXPECT_EQ(dlg.LastGetResult(), 0);
  EXPECT_TRUE(dlg.is_enabled(IDC_DEFAULT));
  EXPECT_TRUE(dlg.is_enabled(IDC_APPLY));
  EXPECT_EQ(pageEnable, 1);
}

// Apply goes through a fixed order: the page stores its values, the question is asked, the set
// worker runs on OK, and the completion box follows. The counter shows how far each Apply got.
TEST_F(MainDialogTest, ApplyConfirmsWithTheTextOfTheDataSetAndStoresOnlyOnOk) {
  ReplaceGetWorker(PK_NET_SERVICE, [] { return 0; });
  ReplaceGetWorker(PK_MISC, LoadNeutralMisc);
  int stores = 0;
  // The comma expression counts the call and then returns 0, which the dialog takes as success.
  ReplaceSetWorker(PK_NET_SERVICE, [&] { return ++stores, 0; });
  ReplaceSetWorker(PK_MISC, [&] { return ++stores, 0; });
  ReplaceSetWorker(PK_ECO_CONFIG, [&] { return ++stores, 0; });
  const std::string network =
      "If the network property configuration is changed, the connection to the BMC may be cut "
      "off.\nIn addition, the change of the BMC Setting takes a few minutes.\nAre you sure you "
      "want to execute?";
  const std::string threshold =
      "The server may not boot correctly if you configure too low value to the Power "
      "Threshold(Pa) and enable the Shutdown System option of the Exception Action. Apply "
      "Configuration?";
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);

  // The replaced get worker reads nothing, so the record is filled by hand, and before Select,
  // which shows it on the page.
  g_bmcNetSrvcRec = BmcNetSrvcRec{"80", "443", "22", 0, 0, 0};
  Select(dlg, 113);
  boxes.expect(network, IDCANCEL);
  Click(dlg, IDC_APPLY);
  EXPECT_EQ(stores, 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  // With MB_OKCANCEL the second button is Cancel, so MB_DEFBUTTON2 makes a hasty Enter leave the
  // BMC as it is.
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST);
  EXPECT_EQ(boxes.boxes()[0].owner, &dlg);

  Select(dlg, 129);
  boxes.expect("Apply Configuration?", IDOK).expect("Set of configurations has been completed.");
  Click(dlg, IDC_APPLY);
  EXPECT_EQ(stores, 1);

  Select(dlg, 133);
  // Power action on (paOff 0) together with shutdown selects the longer threshold question. Both
  // are set after Select, because its load may write the same record.
  g_nodeManagerPowerRec.paOff = 0;
  g_nodeManagerPowerRec.paShutdown = 1;
  boxes.expect(threshold, IDOK).expect("Set of configurations has been completed.");
  Click(dlg, IDC_APPLY);
  EXPECT_EQ(stores, 2);

  // A page that refuses its values stops Apply before any question.
  dlg.m_CEcoConfig.on_message(WM_PAGE_STORE, [](uintptr_t, intptr_t) -> intptr_t { return 1; });
  // No box is queued for this click and the count stays at 2, so the nonzero answer from the page
  // ends Apply at its first step.
  Click(dlg, IDC_APPLY);
  EXPECT_EQ(stores, 2);
}

TEST_F(MainDialogTest, DefaultGoesToThePageAndButtonsFollowTheRow) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);
  int defaults = 0;
  dlg.m_CEcoConfig.on_message(WM_PAGE_DEFAULT,
                              [&](uintptr_t, intptr_t) -> intptr_t { return ++defaults, 0; });
  Select(dlg, 133);
  Click(dlg, IDC_DEFAULT);
  EXPECT_EQ(defaults, 1);
  EXPECT_EQ(dlg.get_text(IDC_APPLY), "Apply");

  Select(dlg, 141);  // backup: Execute, no load, no Default
  EXPECT_EQ(dlg.get_text(IDC_APPLY), "Execute");
  EXPECT_TRUE(dlg.is_shown(IDC_APPLY));
  EXPECT_FALSE(dlg.is_shown(IDC_DEFAULT));
  // The helper is given the page, yet the button it disables belongs to the dialog around it.
  EnableApplyButton(&dlg.m_CBackup, 0);
  EXPECT_FALSE(dlg.is_enabled(IDC_APPLY));

  Select(dlg, 143);
  EXPECT_FALSE(dlg.is_shown(IDC_APPLY));
  EXPECT_FALSE(dlg.is_shown(IDC_DEFAULT));
}

TEST_F(MainDialogTest, EnterAndEscapeDoNotCloseTheProgramExitDoes) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  // DoModal blocks until the dialog ends, so the clicks are queued beforehand and run from its
  // event loop. Sent directly at this point, they would come before the modal run.
  QTimer::singleShot(0, [&] {
    dlg.send_message(WM_COMMAND, make_wparam(IDCANCEL, BN_CLICKED), 0);
    dlg.send_message(WM_COMMAND, make_wparam(IDOK, BN_CLICKED), 0);
    Click(dlg, IDC_EXIT);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(MainDialogTest, TallPagesScrollByFixedStepsWithinTheirRange) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);
  CSettingsPage& page = dlg.m_CSystemOperation;
  const int designed = 607;  // 347 dialog units
  // The range is the designed height less the visible height plus the extra 30. With 337 pixels
  // visible, for example, max is 607 - 337 + 30 = 300 and the page size is 30.
  SetTallPageRange(&page, designed, 30);
  ScrollInfo info;
  ASSERT_TRUE(page.get_scroll_info(info));
  EXPECT_EQ(info.max, designed - page.client_rect().height() + 30);
  EXPECT_EQ(info.page, info.max / 10);

  // As with a Windows scroll bar, the last position that can be reached is max - page + 1, so 300
  // and 30 give 271, not 300.
  const int limit = info.max - info.page + 1;
  EXPECT_TRUE(ScrollPage(&page, SB_VERT, SB_BOTTOM));
  page.get_scroll_info(info);
  EXPECT_EQ(info.pos, limit);
  EXPECT_TRUE(ScrollPage(&page, SB_VERT, SB_LINEDOWN));  // at the limit: understood, no move
  page.get_scroll_info(info);
  EXPECT_EQ(info.pos, limit);
  EXPECT_FALSE(ScrollPage(&page, SB_VERT, SB_ENDSCROLL));
  // One notch away from the user is +120 and scrolls up by 150: from 271 to 121. Where the limit
  // is below 150 the position stops at 0.
  page.send_message(WM_MOUSEWHEEL, make_wparam(0, static_cast<uint16_t>(120)), 0);
  page.get_scroll_info(info);
  EXPECT_EQ(info.pos, limit - 150 < 0 ? 0 : limit - 150);
  EXPECT_FALSE(ScrollPage(&dlg.m_CNetwork, SB_VERT, SB_LINEDOWN));  // no scroll bar

  // The list of ids ends with 0, so a control after the 0 would not be moved.
  const int ids[] = {IDC_APPLY, IDC_EXIT, 0};
  const QRect apply = dlg.control_rect(IDC_APPLY), exit = dlg.control_rect(IDC_EXIT);
  // The last argument is the new top of Apply, not a distance. Exit moves by the same 20 pixels,
  // which keeps the two in line.
  MoveControlsUp(&dlg, ids, apply.top() - 20);
  EXPECT_EQ(dlg.control_rect(IDC_APPLY).top(), apply.top() - 20);
  EXPECT_EQ(dlg.control_rect(IDC_EXIT).top(), exit.top() - 20);
  EXPECT_EQ(dlg.control_rect(IDC_EXIT).size(), exit.size());
}

// The template asks for a minimise box only, and for lines in the tree: the dotted line from
// "Network" down to its sibling "User Management" runs past Network's children.
TEST_F(MainDialogTest, TheWindowHasNoMaximiseBoxAndTheTreeDrawsItsLines) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);
  const Qt::WindowFlags flags = dlg.window()->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

  auto* tree = static_cast<QTreeWidget*>(dlg.control(IDC_SETTINGS_TREE));
  const QRect network = tree->visualItemRect(FindNode(dlg, 111));
  const QRect users = tree->visualItemRect(FindNode(dlg, 114));
  // Were Network collapsed, User Management would follow it directly and there would be no rows to
  // look for the line in. Stopping here keeps that case apart from a missing line.
  ASSERT_GT(users.top(), network.bottom() + network.height()) << "Network is expanded";
  const QImage image = tree->viewport()->grab().toImage();
  const QRgb background = tree->palette().color(QPalette::Base).rgb();
  // The middle of Network's branch cell, the indentation left of its text.
  const int x = QRect(network.left() - tree->indentation(), 0, tree->indentation(), 1).center().x();
  int line = 0;
  // QRect::bottom() is the last pixel row inside the rectangle, so the scan begins one below it,
  // and it ends before the row of User Management.
  for (int y = network.bottom() + 1; y < users.top(); ++y) line += image.pixel(x, y) != background;
  // A dotted line colours about every second pixel. Over 90 rows that is about 45, well above the
  // 30 required, while a few stray pixels stay below it.
  EXPECT_GT(line, (users.top() - network.bottom()) / 3);
}

// Reviewers look at these pictures: the build keeps them in its artifacts folder.
TEST_F(MainDialogTest, ScreenshotsInEnglishAndJapanese) {
  // The folder has to exist before the pictures are saved; the call does nothing if it is already
  // there.
  std::filesystem::create_directories(HALWICK_ARTIFACT_DIR);
  for (auto language :
       {platform::resources::Language::English, platform::resources::Language::Japanese}) {
    // The language is set before the dialog is constructed, and a new dialog is made for each
    // language, so no text is carried over from the one before.
    UseLanguage(language);
    const bool japanese = language == platform::resources::Language::Japanese;
    testing_support::MessageBoxResponder boxes;
    CHalwickDlg dlg;
    dlg.create(nullptr);
    dlg.tree_expand(IDC_SETTINGS_TREE, FindNode(dlg, 131));
    Select(dlg, 133);
    EXPECT_EQ(dlg.get_text(IDC_APPLY), japanese ? "適用" : "Apply");
    const std::string path =
        std::string(HALWICK_ARTIFACT_DIR "/main-dialog-").append(japanese ? "ja.png" : "en.png");
    ASSERT_TRUE(save_dialog_png(dlg, path));
  }
}

}  // namespace
}  // namespace gui_testing
