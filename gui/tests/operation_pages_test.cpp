// The root, system operation, control and miscellaneous pages from the tree to the simulated
// BMC and back, and the maintenance status dialog that the root page runs.
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "common/message_list.h"
#include "common/validate_misc.h"
#include "engine/boot_options.h"
#include "gui/config_workers.h"
#include "gui/desktop_facts.h"
#include "gui/init_reset_sel_status_dlg.h"
#include "gui/page_records.h"
#include "gui/tests/program_fixture.h"
#include "platform/ui/constants.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/screenshot.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

// The two boxes of an accepted Apply, in the order they come up. Tests queue both on the responder
// before calling Apply, because the boxes appear while Apply is still running.
const char* const kConfirmApply = "Apply Configuration?";
const char* const kCompleted = "Set of configurations has been completed.";
// More refusals than a request has attempts.
const std::vector<uint8_t> kRefusedEveryTime(30, 0xCC);

// The upper six bits of the first request byte hold the network function and the low two bits are
// ignored: 0x28 >> 2 gives 0x0A. The size test comes first so that a shorter entry is not indexed
// past its end.
bool IsRequest(const sim::JournalEntry& entry, uint8_t netfn, uint8_t cmd) {
  return entry.device == "IPMIDEV" && entry.request.size() >= 2 &&
         (entry.request[0] >> 2) == netfn && entry.request[1] == cmd;
}

// Sends press and release straight to the widget, whichever one has the focus. sendEvent handles
// each event before it returns and takes no ownership, so the events can live on the stack and
// callers can check the effect at once.
void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QCoreApplication::sendEvent(widget, &release);
}

// What the maintenance status dialog showed when its operation had ended. Esc is pressed
// first and must leave it open; then OK closes it.
struct StatusOutcome {
  std::string caption;
  std::string text;
  bool openAfterEsc = false;
  // Set once the finished dialog has been found. Tests assert it first, since the other fields
  // still hold their initial values until then.
  bool seen = false;
};

// Watches for the maintenance status dialog from inside its modal loop.
void CloseStatusDialogWhenDone(StatusOutcome& outcome) {
  // Arm this before the click or DoModal that opens the dialog: that call does not return until
  // the dialog closes, and the posted function runs inside its event loop. The outcome is captured
  // by reference, so it must outlive the dialog.
  post_to_gui_thread([&outcome] {
    QWidget* window = QApplication::activeModalWidget();
    // The question box can be the active modal window before the status dialog is. Any window
    // without the status dialog's template id leaves ok null, and the watch goes on.
    QPushButton* ok =
        window != nullptr && window->property("hwui_template").toInt() == IDD_INIT_RESET_SEL_STATUS
            ? window->findChild<QPushButton*>()
            : nullptr;
    // A disabled button means the operation is still running. Posting a new look instead of
    // looping here lets the event loop handle the dialog's own updates in between.
    if (ok == nullptr || !ok->isEnabled()) {
      CloseStatusDialogWhenDone(outcome);
      return;
    }
    outcome.seen = true;
    outcome.caption = window->windowTitle().toStdString();
    // Empty labels are skipped; if several have text, the last one found is kept.
    for (QLabel* label : window->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) outcome.text = label->text().toStdString();
    }
    // Order matters: Esc goes out and the visibility is read while the dialog is still up, and
    // only then does the click end it. A key the button ignores is passed on by Qt to its parent,
    // so Esc reaches the dialog too.
    PressKey(ok, Qt::Key_Escape);
    outcome.openAfterEsc = window->isVisible();
    ok->click();
  });
}

class OperationPagesTest : public PageTest {
 protected:
  // The root node's id depends on the machine.
  void SelectRoot(CHalwickDlg& dlg) {
    // Creates the dialog itself, so callers must not create it first. The first of the three ids
    // found in the tree is selected. FAIL leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    dlg.create(nullptr);
    for (int node : {109, 1019, 110}) {
      if (QTreeWidgetItem* item = FindNode(dlg, node)) {
        dlg.tree_select(IDC_SETTINGS_TREE, item);
        return;
      }
    }
    FAIL() << "no root node";
  }
  // The System BIOS's standby power save reads as off on the next load.
  void StandbyPowerSaveOff() {
    // Call this before loading page 129, which takes the setting while it loads. Without it the
    // standard machine reports standby power save as on, and AC-LINK is fixed to Power On with a
    // warning box.
    machine().script(sim::Target::Bmc, {0x3E, 0x22, {0x01, 0x0A}},
                     {sim::Answer::reply({0x01, 0x08})});
  }
  // Values come back as text in which strings keep their quotes and numbers and booleans have
  // none: "\"DE\"" but "7000" and "false". Expected values must be written the same way.
  std::string Operation(const std::string& path) { return HeldIn(4, "OPERATIONCONFIG", path); }
  std::string Basic(const std::string& path) { return HeldIn(0, "BASICCONFIG", path); }
  // Counts over the whole journal, so a test that wants the requests of one action clears the
  // journal just before it.
  int Count(uint8_t netfn, uint8_t cmd) {
    int count = 0;
    for (const auto& entry : machine().journal()) count += IsRequest(entry, netfn, cmd) ? 1 : 0;
    return count;
  }
};

// ---- Root page and the maintenance status dialog ----

TEST_F(OperationPagesTest, RootButtonsAskFirstAndRunTheirOperationInTheStatusDialog) {
  struct Case {
    int button;
    const char* question;
    const char* caption;
    const char* outcome;
    uint8_t netfn, cmd;  // a request the operation sends
  };
  const Case cases[] = {
      {8002, "Do you really clear the system event log area?", "SEL Clear",
       "Finished clearing system event log area.", 0x0A, 0x47},
      {8001, "It will take a few minutes to restart BMC.\nDo you really reset?", "Reset",
       "Finished resetting BMC.", 0x06, 0x03},
      {8000,
       "BMC configuration parameters will be restored to the default settings.\nDo you really "
       "initialize the configurations?",
       "Initialize", "Finished initializing the configuration.", 0x3E, 0x05},
  };
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  ASSERT_NO_FATAL_FAILURE(SelectRoot(dlg));
  EXPECT_FALSE(dlg.is_shown(IDC_APPLY));
  CMeridexEngine& page = dlg.m_CMeridexEngine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    machine().clear_journal();
    // The journal was cleared just above, so any entry found after the cancelled click would come
    // from that click.
    boxes.expect(c.question, IDCANCEL);
    Click(page, c.button);
    EXPECT_TRUE(machine().journal().empty()) << "a cancelled question sends nothing";

    StatusOutcome outcome;
    // Armed before the second click because Click returns only after the status dialog has closed.
    // The question box that comes first is passed over by the template check.
    CloseStatusDialogWhenDone(outcome);
    boxes.expect(c.question, IDOK);
    Click(page, c.button);
    ASSERT_TRUE(outcome.seen);
    EXPECT_EQ(outcome.caption, c.caption);
    EXPECT_EQ(outcome.text, c.outcome);
    EXPECT_TRUE(outcome.openAfterEsc) << "Esc never closes it";
    // At least one, not exactly one, so an operation that repeats its request still passes.
    EXPECT_GE(Count(c.netfn, c.cmd), 1);
  }
  const auto asked = boxes.boxes();
  ASSERT_FALSE(asked.empty());
  // The first box is the cancelled SEL Clear question. With MB_OKCANCEL the second button is
  // Cancel, so MB_DEFBUTTON2 makes Cancel the default and Enter alone does not start the
  // operation.
  EXPECT_EQ(asked[0].flags, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST);
  EXPECT_EQ(asked[0].owner, &page);
}

TEST_F(OperationPagesTest, AFailedOperationShowsItsFailureText) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  ASSERT_NO_FATAL_FAILURE(SelectRoot(dlg));
  // 0x0A/0x47 is the request the SEL Clear case above looks for. It has to be refused on every
  // attempt; with fewer refusals a later try could succeed and the dialog would report success.
  machine().script_completion_codes(0x0A, 0x47, {}, kRefusedEveryTime);
  StatusOutcome outcome;
  CloseStatusDialogWhenDone(outcome);
  boxes.expect("Do you really clear the system event log area?", IDOK);
  Click(dlg.m_CMeridexEngine, 8002);
  ASSERT_TRUE(outcome.seen);
  EXPECT_EQ(outcome.text, "Failed to clear system event log area.");
}

// The ECO group page's one action runs through the same dialog.
TEST_F(OperationPagesTest, EcoGroupPageInitialisesTheEcoConfigurationAfterTheQuestion) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);
  ASSERT_NO_FATAL_FAILURE(Select(dlg, 131));
  machine().clear_journal();
  StatusOutcome outcome;
  CloseStatusDialogWhenDone(outcome);
  boxes.expect(
      "ECO configuration parameters will be restored to the default settings.\nDo you really "
      "initialize?",
      IDOK);
  Click(dlg.m_CEco, 3000);
  ASSERT_TRUE(outcome.seen);
  EXPECT_EQ(outcome.caption, "Initialize");
  EXPECT_EQ(outcome.text, "Finished initializing the ECO configuration.");
  // Shows only that the action sent something; which requests were sent is not checked here.
  EXPECT_FALSE(machine().journal().empty());
}

TEST_F(OperationPagesTest, EcoInitialisationWithoutThePilotDeviceStopsWhenReceiveCannotBeEnabled) {
  StartOn("nopilot3");
  testing_support::MessageBoxResponder boxes;
  machine().clear_journal();
  // In IPMI, 0x06/0x32 enables receiving on a message channel and 0x06/0x34 is Send Message.
  // Refusing the first every time must end the operation before it sends the second, hence the
  // count of 0 below.
  machine().script_completion_codes(0x06, 0x32, {}, kRefusedEveryTime);
  StatusOutcome outcome;
  CloseStatusDialogWhenDone(outcome);
  // Runs the dialog directly, without a page or its question, so no message box is queued. DoModal
  // blocks until the watcher armed above clicks OK.
  CInitResetSelStatusDlg status(nullptr, STATUS_INIT_ECO);
  status.DoModal();
  ASSERT_TRUE(outcome.seen);
  EXPECT_EQ(outcome.caption, "Initialize");
  EXPECT_EQ(outcome.text, "Failed to initialize the ECO configurations.");
  EXPECT_EQ(Count(0x06, 0x34), 0) << "no request reaches the management engine";
}

TEST_F(OperationPagesTest, RootTextsFollowTheMachineClass) {
  struct Case {
    const char* profile;
    const char* initLine;  // beside "Configuration Initialization"
    const char* line5;     // 8092
    const char* line6;     // 8094
    bool alertShown;
    const char* question;
  };
  const Case cases[] = {
      {"standard", "All of BMC configuration parameters will be restored to the default settings.",
       "Control", "Miscellaneous", true,
       "BMC configuration parameters will be restored to the default settings.\nDo you really "
       "initialize the configurations?"},
      {"highend", "All of BMC configuration parameters will be restored to the default settings.",
       "Miscellaneous", "Extended Functionality", true, nullptr},
      {"nopilot3",
       "All of BMC/Battery configuration parameters will be restored to the default settings.",
       nullptr, nullptr, false,
       "BMC/Battery configuration parameters will be restored to the default settings.\nDo you "
       "really initialize the configurations?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    // The machine is started before the dialog is created in each round, so that the root page is
    // built for that machine class.
    StartOn(c.profile);
    testing_support::MessageBoxResponder boxes;
    CHalwickDlg dlg;
    dlg.create(nullptr);
    CMeridexEngine& page = dlg.m_CMeridexEngine;
    EXPECT_EQ(page.get_text(8083), c.initLine);
    EXPECT_EQ(page.is_shown(8088), c.alertShown);
    EXPECT_EQ(page.is_shown(8095), c.alertShown);
    if (c.line5 != nullptr) {
      EXPECT_EQ(page.get_text(8092), c.line5);
      EXPECT_EQ(page.get_text(8094), c.line6);
    } else {
      EXPECT_EQ(page.get_text(8084), "Network");
      EXPECT_EQ(page.get_text(8086),
                "Displays and configures the setting of the network environment with BMC.");
      EXPECT_EQ(page.get_text(8085), "Alert");
      EXPECT_EQ(page.get_text(8089),
                "Displays and configures the setting of the alert according to the SNMP from BMC.");
    }
    if (c.question != nullptr) {
      // Cancelling is enough here: the wording is checked without running the operation, so no
      // status dialog has to be watched.
      boxes.expect(c.question, IDCANCEL);
      Click(page, 8000);
    }
  }
}

// ---- System operation ----

TEST_F(OperationPagesTest, SystemOperationLoadsDerivesMediaPortsAndAppliesToTheBmc) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSystemOperation& page = dlg.m_CSystemOperation;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 127));
  EXPECT_EQ(page.get_text(8043), "5900");
  EXPECT_EQ(page.get_text(8047), "5901");
  // get_radio takes the first button of a group and gives the zero-based place of the chosen one,
  // so 1 is the second button of the group that starts at 8039.
  EXPECT_EQ(page.get_radio(8039), 1);
  EXPECT_EQ(page.get_radio(8050), 0);
  EXPECT_EQ(page.get_radio(8053), 1);
  EXPECT_EQ(page.combo_selection(8057), 1);
  EXPECT_EQ(page.get_text(8066) + " " + page.get_text(8068) + " " + page.get_text(8070),
            "5120 5122 5123");
  EXPECT_EQ(page.get_text(8071) + " " + page.get_text(8075) + " " + page.get_text(8077),
            "5124 5126 5127");

  // Leaving a CD/DVD port derives its row's USB memory and FD ports, or empties them.
  const std::pair<const char*, const char*> derived[] = {
      {"5200", "5202 5203"}, {"65532", "65534 65535"}, {"65533", " "}, {"1023", " "}, {"", " "}};
  // 5200 gives 5200+2 and 5200+3. 65532 still fits, with 65535 as the highest port, but 65533
  // would need 65536, so both fields are emptied. 1023 is refused as too low and an empty text has
  // no number. The expected " " is two empty texts joined by the space.
  for (const auto& [typed, shown] : derived) {
    page.set_text(8066, typed);
    // Setting the text does not move the focus, so the lost-focus notification that triggers the
    // derivation is sent by hand.
    page.send_message(WM_COMMAND, make_wparam(8066, EN_KILLFOCUS), 0);
    EXPECT_EQ(page.get_text(8068) + " " + page.get_text(8070), shown) << typed;
  }
  page.set_text(8071, "6000");
  page.send_message(WM_COMMAND, make_wparam(8071, EN_KILLFOCUS), 0);
  EXPECT_EQ(page.get_text(8075) + " " + page.get_text(8077), "6002 6003");

  // The last round of the loop left this port empty, so it needs a valid value again before Apply.
  // The second row keeps the 6000 typed above, which is the PORTENC expected at the end.
  page.set_text(8066, "5200");
  page.set_text(8043, "7000");
  Click(page, 8040);
  Click(page, 8051);
  Click(page, 8053);
  page.combo_select(8057, 3);
  Click(page, 8059);
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(Operation("REMOTEKVM.PORT"), "7000");
  // Not edited in this test: it must come back as loaded, which shows that Apply keeps untouched
  // fields.
  EXPECT_EQ(Operation("REMOTEKVM.PORTENC"), "5901");
  EXPECT_EQ(Operation("REMOTEKVM.ENCRYPT"), "false");
  EXPECT_EQ(Operation("REMOTEKVM.CURSORMODE"), "\"DOUBLE\"");
  EXPECT_EQ(Operation("REMOTEKVM.COORDINATEMODE"), "\"RELATIVE\"");
  EXPECT_EQ(Operation("REMOTEKVM.KBTYPE"), "\"DE\"");
  EXPECT_EQ(Operation("REMOTEMEDIA.ENCRYPT"), "true");
  EXPECT_EQ(Operation("REMOTEMEDIA.PORT"), "5200");
  EXPECT_EQ(Operation("REMOTEMEDIA.PORTENC"), "6000");
}

TEST_F(OperationPagesTest, AKvmPortOutOfRangeIsReportedAloneAndNothingIsSent) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSystemOperation& page = dlg.m_CSystemOperation;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 127));

  // The KVM range message only: the conflict test does not run, so the equal ports of KVM
  // and media below are not reported.
  page.set_text(8043, "1000");
  // 5120 is in range, but it is also the media port the page loaded, which makes the conflict.
  page.set_text(8047, "5120");
  // A copy of the loaded record, given the same texts as the page, lets the validators produce the
  // expected words. Page and copy must be changed together, or the two messages drift apart.
  BmcOprtKvmRec kvm = g_bmcOprtKvmRec;
  std::strcpy(kvm.port, "1000");
  std::strcpy(kvm.portEnc, "5120");
  // What the two port validators say, the conflict test asked for as given.
  auto refusal = [&](int conflict) {
    // Both validators add to the same list, which stays null when neither objects. The text is
    // copied out before the list is freed.
    MessageList list = nullptr;
    check_RemoteKvmPortInput(kvm, g_bmcOprtMdiaRec, &list, 0);
    check_RemoteMediaPortInput(kvm, g_bmcOprtMdiaRec, &list, conflict);
    std::string text = list != nullptr ? list : "";
    free_MessageList(&list);
    return text;
  };
  const std::string rangeOnly = refusal(0);
  ASSERT_FALSE(rangeOnly.empty());
  // Guards for the check that follows: no line break means a single message, and a different text
  // with the conflict test on proves that a conflict was there to leave out.
  ASSERT_EQ(rangeOnly.find('\n'), std::string::npos) << rangeOnly;
  ASSERT_NE(refusal(1), rangeOnly) << "the conflict is there to be found";
  ExpectRefusedApply(dlg, boxes, rangeOnly);

  // With every port in range the conflict is found.
  page.set_text(8043, "5900");
  // Only the first port is corrected. The encrypted one is still 5120, so the conflict with the
  // media port is what remains.
  std::strcpy(kvm.port, "5900");
  const std::string conflict = refusal(1);
  ASSERT_FALSE(conflict.empty());
  ExpectRefusedApply(dlg, boxes, conflict);
}

TEST_F(OperationPagesTest, SystemOperationDefaultsAndScrolling) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSystemOperation& page = dlg.m_CSystemOperation;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 127));
  // A value unlike the default, so that the check for 5120 below shows that Default rewrote the
  // field and its derived ports.
  page.set_text(8066, "9999");
  page.send_message(WM_PAGE_DEFAULT);
  EXPECT_EQ(page.get_text(8043) + " " + page.get_text(8047), "7578 7582");
  EXPECT_EQ(page.get_radio(8039), 0);
  EXPECT_EQ(page.get_radio(8050), 1);
  EXPECT_EQ(page.get_radio(8053), 1);
  EXPECT_EQ(page.combo_selection(8057), 1) << "English(US) outside Japan";
  EXPECT_EQ(page.get_text(8066) + " " + page.get_text(8068) + " " + page.get_text(8070),
            "5120 5122 5123");
  EXPECT_EQ(page.get_text(8071) + " " + page.get_text(8075) + " " + page.get_text(8077),
            "5124 5126 5127");
  // 1041 is the Windows locale id for Japanese (Japan). The second Default picks it up without a
  // new dialog, so the list choice is worked out when the message arrives.
  g_lcid = 1041;
  page.send_message(WM_PAGE_DEFAULT);
  EXPECT_EQ(page.combo_selection(8057), 0) << "Japanese(JP) on a Japanese desktop";

  auto position = [&] {
    ScrollInfo info;
    page.get_scroll_info(info);
    return info;
  };
  ASSERT_GT(position().max, 0);
  page.set_focus(8057);
  PressKey(page.control(8057), Qt::Key_Tab);
  // The last reachable position is max - page + 1, because the thumb covers a page of the range:
  // with max 499 and page 200 the bottom is 300.
  EXPECT_EQ(position().pos, position().max - position().page + 1) << "Tab off the list: bottom";
  page.set_focus(8059);
  PressKey(page.control(8059), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(position().pos, 0) << "Shift+Tab off the media encryption: top";

  // Moves away from the top first; otherwise the position of 0 after showing would prove nothing.
  page.send_message(WM_VSCROLL, SB_BOTTOM, 0);
  ASSERT_GT(position().pos, 0);
  page.send_message(WM_PAGE_SHOW);
  EXPECT_EQ(position().pos, 0) << "showing starts at the top";
}

// ---- Control ----

TEST_F(OperationPagesTest, ControlAppliesTheOneTimeBootDevice) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CControl& page = dlg.m_CControl;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 128));
  ASSERT_EQ(page.combo_count(8016), 8);
  EXPECT_EQ(page.combo_text(8016, 6), "Remote USB Memory");
  EXPECT_EQ(page.combo_selection(8016), 0);

  page.combo_select(8016, 3);
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(getBoot_Device(), 3);

  // A choice not applied is lost when the page is loaded again.
  page.combo_select(8016, 5);
  // Leaving for another node and coming back makes the page load again, so it shows the applied 3
  // and not the 5 chosen last.
  ASSERT_NO_FATAL_FAILURE(Select(dlg, 127));
  ASSERT_NO_FATAL_FAILURE(Select(dlg, 128));
  EXPECT_EQ(page.combo_selection(8016), 3);

  // Default changes the page alone; the BMC's boot device goes back to 0 with the Apply that
  // follows.
  dlg.send_message(WM_COMMAND, make_wparam(IDC_DEFAULT, BN_CLICKED), 0);
  EXPECT_EQ(page.combo_selection(8016), 0);
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(getBoot_Device(), 0);
}

// ---- Miscellaneous ----

TEST_F(OperationPagesTest, MiscellaneousLoadsAppliesAndKeepsTheKeyWhileManagementIsOff) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CMiscellaneous& page = dlg.m_CMiscellaneous;
  StandbyPowerSaveOff();
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 129));
  EXPECT_EQ(page.get_radio(8009), 2);
  EXPECT_EQ(page.get_radio(8003), 2) << "as the machine holds it";
  EXPECT_EQ(page.get_text(8006), "45");
  EXPECT_EQ(page.get_check(8036), 0);
  // The lower limit comes from the loaded record, not from a constant. The same delayTime is what
  // Default puts into the delay field.
  EXPECT_EQ(page.get_text(8032), "(" + std::to_string(g_bmcMiscRec.delayTime) + " - 600)");
  EXPECT_EQ(page.get_radio(8007), 1);
  EXPECT_FALSE(page.is_enabled(8028)) << "management off: its details are off";

  // Typed while management is off. The text must not reach the record when the page is stored, so
  // the password stays empty after Apply.
  page.set_text(8028, "typed");
  Click(page, 8010);
  page.set_text(8006, "120");
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_STREQ(g_bmcMiscRec.password, "") << "management off keeps the loaded key";
  EXPECT_EQ(Basic("SEL.FULLBEHAVIOR"), "\"CLEAR\"");
  EXPECT_EQ(Basic("POWEROPTION.DELAYTIME"), "120");
  EXPECT_EQ(Basic("MANAGEMENT.VALID"), "false");

  // 8007 is the first button of its group and switches management on. The same key field now
  // counts, and its text is stored.
  Click(page, 8007);
  EXPECT_TRUE(page.is_enabled(8028));
  page.set_text(8028, "Key42");
  Click(page, 8031);
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(Basic("MANAGEMENT.VALID"), "true");
  EXPECT_EQ(Basic("MANAGEMENT.PASSWORD"), "\"Key42\"");
  EXPECT_EQ(Basic("MANAGEMENT.REDIRVALID"), "false");

  // A delay out of range and a key with a blank are refused with the validator's words.
  page.set_text(8006, "700");
  page.set_text(8028, "a b");
  // 700 is above the 600 limit. The copy gets the same two bad values as the page, so the
  // validator's own words serve as the expected refusal.
  BmcMiscRec rec = g_bmcMiscRec;
  std::strcpy(rec.delay, "700");
  std::strcpy(rec.password, "a b");
  ExpectRefusedApply(dlg, boxes, Refusal(check_MiscellaneousInput, rec));
}

TEST_F(OperationPagesTest, MiscellaneousDelayRowFollowsAcLinkAndRandom) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CMiscellaneous& page = dlg.m_CMiscellaneous;
  StandbyPowerSaveOff();
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 129));
  // One letter per control in this fixed order, E for enabled. "EE----" means that the first
  // control and the random check box can be used while the delay edit and the three controls after
  // it cannot.
  auto row = [&] {
    std::string s;
    for (int id : {8021, 8036, 8006, 8022, 8032, 8034}) s += page.is_enabled(id) ? "E" : "-";
    return s;
  };
  EXPECT_EQ(row(), "EEEEEE");
  Click(page, 8003);
  EXPECT_EQ(row(), "------") << "Stay Off";
  Click(page, 8004);
  EXPECT_EQ(row(), "EEEEEE");
  Click(page, 8036);
  EXPECT_EQ(row(), "EE----") << "a random delay has no delay to type";
  // Stay Off and then Power On: the random choice survives the detour, so the row returns to
  // "EE----" and not to "EEEEEE".
  Click(page, 8003);
  Click(page, 8005);
  EXPECT_EQ(row(), "EE----");

  // A random delay is stored as such and leaves the typed delay alone.
  page.set_text(8006, "7");
  ASSERT_EQ(page.send_message(WM_PAGE_STORE), 0);
  // Mind the value: with the random box ticked the record holds 0, so 0 does not mean that random
  // delay is off.
  EXPECT_EQ(g_bmcMiscRec.randomDelay, 0);
  EXPECT_STREQ(g_bmcMiscRec.delay, "45");

  // Default: overwrite oldest, last state, PEF and redirection on, management as loaded, and
  // no key.
  page.send_message(WM_PAGE_DEFAULT);
  EXPECT_EQ(page.get_radio(8009), 2);
  EXPECT_EQ(page.get_radio(8003), 1);
  EXPECT_EQ(page.get_check(8036), 0);
  EXPECT_EQ(page.get_text(8006), std::to_string(g_bmcMiscRec.delayTime));
  EXPECT_EQ(page.get_radio(8012), 0);
  EXPECT_EQ(page.get_radio(8030), 0);
  EXPECT_EQ(page.get_radio(8007), 1);
  EXPECT_EQ(page.get_text(8028), "");
}

TEST_F(OperationPagesTest, StandbyPowerSaveFixesAcLinkToPowerOn) {
  const char* const fixed =
      "AC-LINK configuration is fixed to 'Power On' because the System BIOS's 'Standby Power "
      "Save' configuration is set to enable.";
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CMiscellaneous& page = dlg.m_CMiscellaneous;
  // Queued before Load because the warning comes up while the page loads.
  boxes.expect(fixed);  // this machine's BIOS saves standby power
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 129));
  EXPECT_EQ(boxes.boxes().back().flags, MB_OK | MB_ICONWARNING | MB_TOPMOST);
  EXPECT_EQ(page.get_radio(8003), 2);
  EXPECT_FALSE(page.is_enabled(8003));
  EXPECT_FALSE(page.is_enabled(8004));
  EXPECT_TRUE(page.is_enabled(8009)) << "the rest stays editable";
  page.send_message(WM_PAGE_DEFAULT);
  EXPECT_EQ(page.get_radio(8003), 2) << "Default keeps Power On";
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(Basic("POWEROPTION.ACLINK"), "\"POWERON\"");

  // A BIOS whose settings cannot be read still lets the page load; AC-LINK shows what the
  // BMC holds and stays disabled.
  machine().script(sim::Target::Bmc, {0x3E, 0x22, {}}, {sim::Answer::reply({0x01, 0x00})});
  // The page has already been loaded, so the new answer takes effect only after leaving for
  // another node and loading again.
  ASSERT_NO_FATAL_FAILURE(Select(dlg, 127));
  boxes.expect(
      "Cannot modify AC-LINK configuration because of the failure to get System BIOS "
      "configuration. Please reboot this system to try again.");
  ASSERT_NO_FATAL_FAILURE(Select(dlg, 129));
  EXPECT_EQ(dlg.LastGetResult(), 0);
  // -1 marks a setting that could not be read. The load result stays 0 all the same, so the page
  // remains usable and Apply enabled.
  EXPECT_EQ(g_bmcMiscRec.standbyPwSv, -1);
  EXPECT_EQ(page.get_radio(8003), 2) << "as applied above";
  EXPECT_FALSE(page.is_enabled(8005));
  EXPECT_TRUE(dlg.is_enabled(IDC_APPLY));
}

TEST_F(OperationPagesTest, MiscellaneousDelayRowByMachineClass) {
  {
    // Each machine has its own block, so that the dialog and the responder are gone before the
    // next StartOn.
    StartOn("blade");
    testing_support::MessageBoxResponder boxes;
    CHalwickDlg dlg;
    CMiscellaneous& page = dlg.m_CMiscellaneous;
    ASSERT_NO_FATAL_FAILURE(Load(dlg, 129));
    EXPECT_FALSE(page.is_shown(8006));
    EXPECT_FALSE(page.is_shown(8036));
    // The record before the store. Text put into the hidden edit must not change it, and the store
    // must still report success.
    const BmcMiscRec before = g_bmcMiscRec;
    page.set_text(8006, "99");
    ASSERT_EQ(page.send_message(WM_PAGE_STORE), 0);
    EXPECT_STREQ(g_bmcMiscRec.delay, before.delay);
    EXPECT_EQ(g_bmcMiscRec.randomDelay, before.randomDelay);
  }
  {
    // Without random delay the edit takes the check box's place.
    StartOn("highend");
    testing_support::MessageBoxResponder boxes;
    CHalwickDlg dlg;
    dlg.create(nullptr);
    CMiscellaneous& page = dlg.m_CMiscellaneous;
    EXPECT_FALSE(page.is_shown(8036));
    EXPECT_TRUE(page.is_shown(8006));
    EXPECT_EQ(page.control_rect(8006).left(), page.control_rect(8036).left());
    // right() is the last pixel inside the control, as in QRect, so + 1 gives the first one
    // outside and 10 is the gap. A control at 100 that is 40 wide ends at 139, and the next starts
    // at 150.
    EXPECT_EQ(page.control_rect(8022).left(), page.control_rect(8006).right() + 1 + 10);
    EXPECT_EQ(page.control_rect(8032).left(), page.control_rect(8022).right() + 1 + 5);
    page.send_message(WM_PAGE_DEFAULT);
    EXPECT_EQ(page.get_radio(8009), 0) << "a high-end server stops logging";
  }
}

// Both languages carry the same controls and their own list items; the pictures are kept for
// review.
TEST_F(OperationPagesTest, TemplatesInEnglishAndJapanese) {
  // The folder must exist before the pictures are saved; one that is already there is no error.
  std::filesystem::create_directories(HALWICK_ARTIFACT_DIR);
  ForBothLanguages({801, 802, 800, 803, IDD_INIT_RESET_SEL_STATUS}, [](bool japanese) {
    testing_support::MessageBoxResponder boxes;
    // Created anew for each language, so that the templates and list items are built in the
    // language now in force.
    CHalwickDlg dlg;
    dlg.create(nullptr);
    EXPECT_EQ(dlg.m_CSystemOperation.combo_text(8057, 0), japanese ? "日本語(JP)" : "Japanese(JP)");
    EXPECT_EQ(dlg.m_CControl.combo_text(8016, 0), japanese ? "変更しない" : "No Change");
    const std::vector<CSettingsPage*> pages = {&dlg.m_CMeridexEngine, &dlg.m_CSystemOperation,
                                               &dlg.m_CControl, &dlg.m_CMiscellaneous};
    for (CSettingsPage* page : pages) {
      // The language suffix keeps the second pass from overwriting the pictures of the first.
      const std::string path = HALWICK_ARTIFACT_DIR "/page-" + std::to_string(page->template_id()) +
                               (japanese ? "-ja.png" : "-en.png");
      EXPECT_TRUE(save_dialog_png(*page, path)) << path;
    }
  });
}

}  // namespace
}  // namespace gui_testing
