// The System BIOS page on the simulated BMC's BIOS parameter area: load, edit, validate,
// confirm, store under the BIOS change guard; and its layout on machines without some items.
#include <cstring>

#include "common/message_list.h"
#include "common/validate_misc.h"
#include "gui/config_workers.h"
#include "gui/page_records.h"
#include "gui/tests/program_fixture.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

const char* const kConfirm = "Apply Configuration?";
// Asked in place of the usual question when the page is applied with fan control enabled.
const char* const kConfirmFan =
    "Some fans will be stopped for saving power consumption when Advanced Fan Control feature "
    "is enabled.\nApply configuration?";
const char* const kCompleted = "Set of configurations has been completed.";

// Runs each test on the "standard" machine unless the test starts another, and adds helpers that
// look at the stored bank, at the requests sent and at the combo boxes.
class BiosPageTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartOn("standard"));
  }
  // Bank 1 (after the next reboot) as the simulated BMC holds it once written.
  std::vector<uint8_t> Bank1(const std::string& profile = "standard") {
    // Gives an empty vector while the store has no such entry, so check the size before taking a
    // byte by index.
    return sim::StateStore(profile).bytes("bios.bank1").value_or(std::vector<uint8_t>{});
  }
  // Looks for a BIOS write among the journalled requests. The first byte, 0xF8, is the network
  // function 0x3E shifted left by two bits, and the second is the command; reads use 0x22 and do
  // not count. The size check keeps short requests from being indexed past their end.
  bool AnyBiosWrite() {
    for (const auto& entry : machine().journal()) {
      if (entry.request.size() > 1 && entry.request[0] == 0xF8 && entry.request[1] == 0x21) {
        return true;
      }
    }
    return false;
  }
  // Joins the chosen entries with "|", as in "3F8h|IRQ 4". A combo box without a choice returns a
  // negative index and is written as "-", which avoids asking for the text of an entry that does
  // not exist.
  static std::string Selections(Dialog& page, std::initializer_list<int> ids) {
    std::string out;
    for (int id : ids) {
      const int index = page.combo_selection(id);
      out += (out.empty() ? "" : "|") + (index >= 0 ? page.combo_text(id, index) : "-");
    }
    return out;
  }
};

// The Japanese page shows its list words and current values in Japanese; names and numbers
// stay as they are.
TEST_F(BiosPageTest, JapaneseListWordsAndValues) {
  // Chosen before the dialog is constructed, so that all the page builds and loads runs in
  // Japanese.
  UseLanguage(platform::resources::Language::Japanese);
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSystemBios& page = dlg.m_CSystemBios;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 130));
  EXPECT_EQ(Texts(page, {4053, 4055, 4063, 4065, 4067}), "無効|VT-100+|なし|なし|有効");
  // Reads list entries by index whether or not they are selected, so the words of the lists are
  // checked apart from the current values.
  EXPECT_EQ(
      page.combo_text(4009, 1) + "|" + page.combo_text(4014, 2) + "|" + page.combo_text(4015, 1),
      "シリアルポートA|奇数|ハードウェア(RTS/CTS)");
  EXPECT_EQ(page.get_text(4073), "高度なファン制御");
}

TEST_F(BiosPageTest, LoadsEveryBlockAndAppliesTheAfterRebootValuesUnderTheGuard) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSystemBios& page = dlg.m_CSystemBios;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 130));

  EXPECT_EQ(Texts(page, {4022, 4026, 4028, 4068, 4074}), "Enable|Halt|Enable|Enable|Enable");
  EXPECT_EQ(Texts(page, {4033, 4035, 4038, 4043, 4045, 4048}),
            "Enable|3F8h|IRQ 4|Enable|2F8h|IRQ 3");
  EXPECT_EQ(Texts(page, {4053, 4055, 4057, 4059, 4061, 4063, 4065, 4067}),
            "Disabled|VT-100+|9600|7|1|None|None|Enable");
  // The texts above show the current block, while the combo boxes and radio buttons show the block
  // for the next reboot, the one the user can edit.
  EXPECT_EQ(Selections(page, {4036, 4007, 4046, 4008, 4009, 4011}),
            "3F8h|IRQ 4|2F8h|IRQ 3|Disabled|9600");
  EXPECT_EQ(page.get_radio(4023), 0);
  EXPECT_EQ(page.get_radio(4003), 0);
  EXPECT_TRUE(page.is_enabled(4036));

  Click(page, 4076);  // fan control off: the usual question
  Click(page, 4024);
  page.combo_select(4036, 2);
  page.combo_select(4009, 2);
  page.combo_select(4011, 3);
  Click(page, 4017);
  boxes.expect(kConfirm, IDOK).expect(kCompleted);
  Apply(dlg);

  // Reads everything back from the simulated BMC, so the checks below do not merely see what the
  // page left in the records. Index 0 is the current block, 1 the one after the reboot and 2 the
  // defaults.
  ASSERT_EQ(GetConfigFunc(PK_SYSTEM_BIOS), 0);
  EXPECT_EQ(g_biosBasicRec[1].postErrorPause, 1u);
  // The switches count from the enabling choice: 0 is enabled and 1 disabled, so turning fan
  // control off stores 1.
  EXPECT_EQ(g_biosBasicRec[1].advancedFanControl, 1u);
  EXPECT_EQ(g_biosSrlPortRec[1].baseA, 2u);
  EXPECT_EQ(g_biosSrlPortRec[1].irqA, 1u);
  EXPECT_EQ(g_biosConsRedirRec[1].redirectionPort, 2u);
  EXPECT_EQ(g_biosConsRedirRec[1].baudRate, 3u);
  EXPECT_EQ(g_biosConsRedirRec[1].continueAfterPost, 1u);
  EXPECT_EQ(g_biosSrlPortRec[0].baseA, 0u) << "the current block is the BIOS's own";
  // The guard is released with the changed bit set and the being-changed bit clear.
  ASSERT_EQ(Bank1().size(), 16u);
  // The mask 0x06 picks bit 1, changed, and bit 2, being changed. The result 0x02 means that the
  // first is set and the second clear; other bits of the byte are not judged.
  EXPECT_EQ(Bank1()[2] & 0x06, 0x02);
}

TEST_F(BiosPageTest, EnablingFanControlAsksTheFanQuestionAndCancelSendsNothing) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 130));
  machine().clear_journal();
  // No edit is needed: the page loads with fan control enabled, so Apply asks this question at
  // once. Tests that want the usual question click 4076 first.
  boxes.expect(kConfirmFan, IDCANCEL);
  Apply(dlg);
  EXPECT_TRUE(machine().journal().empty());
}

TEST_F(BiosPageTest, ADisabledPortKeepsItsSettingsAndCannotCarryTheRedirection) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSystemBios& page = dlg.m_CSystemBios;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 130));

  Click(page, 4000);
  EXPECT_FALSE(page.is_enabled(4036));
  EXPECT_FALSE(page.is_enabled(4007));
  EXPECT_TRUE(page.is_enabled(4046));
  page.combo_select(4036, 3);  // greyed: not taken
  // Moves the controls into the after-reboot records without sending them. The check further down
  // relies on this, because it needs serialA already stored as 1, disabled.
  ASSERT_EQ(page.send_message(WM_PAGE_STORE), 0);
  EXPECT_EQ(g_biosSrlPortRec[1].serialA, 1u);
  // Still the loaded index 0 and not the 3 tried above: a disabled port keeps its address for when
  // it is enabled again.
  EXPECT_EQ(g_biosSrlPortRec[1].baseA, 0u);

  page.combo_select(4009, 1);
  // Builds the same bad combination on a copy, redirection on port A while port A is off, and
  // takes the expected message from the validator itself. The test then does not depend on the
  // wording.
  BiosConsRedirRec redirection = g_biosConsRedirRec[1];
  redirection.redirectionPort = 1;
  MessageList expected = nullptr;
  ASSERT_EQ(check_BiosRedirectionInput(redirection, g_biosSrlPortRec[1], &expected), 1);
  boxes.expect(expected);
  free_MessageList(&expected);
  machine().clear_journal();
  Apply(dlg);
  // Only the refusal appears; the confirmation is not reached and, as the empty journal shows,
  // nothing is sent.
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONERROR | MB_TOPMOST);
  EXPECT_TRUE(machine().journal().empty());
}

TEST_F(BiosPageTest, DefaultTakesTheDefaultBlockAndLeavesTheCurrentTexts) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSystemBios& page = dlg.m_CSystemBios;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 130));
  // Makes the default block differ from the other two, since equal values could not show which
  // block the button takes.
  g_biosSrlPortRec[2].serialB = 1;
  g_biosConsRedirRec[2].terminalType = 2;
  g_biosBasicRec[2].memoryError = 1;
  dlg.send_message(WM_COMMAND, make_wparam(IDC_DEFAULT, BN_CLICKED), 0);
  EXPECT_EQ(page.get_radio(4004), 1);
  // Port B is disabled in the defaults, so its address list must be greyed along with the change
  // of the radio button.
  EXPECT_FALSE(page.is_enabled(4046));
  EXPECT_EQ(Selections(page, {4010}), "PC-ANSI");
  EXPECT_EQ(page.get_radio(4072), 1);
  // These texts belong to the current block and must not follow the defaults.
  EXPECT_EQ(Texts(page, {4043, 4055, 4026}), "Enable|VT-100+|Halt");
}

// A value the page does not offer shows no text and no choice, and storing keeps it.
TEST_F(BiosPageTest, ValuesOutsideTheChoicesAreShownAsNoneAndKept) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSystemBios& page = dlg.m_CSystemBios;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 130));
  // Both blocks need the odd value: the text at 4055 comes from block 0 and the selection at 4010
  // from block 1.
  g_biosConsRedirRec[0].terminalType = 7;
  g_biosConsRedirRec[1].terminalType = 7;
  g_biosBasicRec[1].cliSetup = 5;
  page.send_message(WM_PAGE_SHOW);
  EXPECT_EQ(page.get_text(4055), "");
  EXPECT_EQ(page.combo_selection(4010), -1);
  EXPECT_EQ(page.get_radio(4006), -1);
  // With no choice made, storing has no index to write. It must leave the 7 and the 5 alone and
  // not replace them with -1 or the first entry.
  ASSERT_EQ(page.send_message(WM_PAGE_STORE), 0);
  EXPECT_EQ(g_biosConsRedirRec[1].terminalType, 7u);
  EXPECT_EQ(g_biosBasicRec[1].cliSetup, 5u);
}

TEST_F(BiosPageTest, AnotherProgramChangingTheBiosOrAnUnusableAreaStopsThePage) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 130));
  Click(dlg.m_CSystemBios, 4076);

  // Bank 1's progress byte says another program is changing the settings, whenever read.
  const sim::Match progress{0x3E, 0x22, {0x01, 0x02}};
  // 0x05 has bit 2 (0x04) set, the being-changed bit that the guard looks at. The answer is
  // scripted three times so that repeated reads see the same state.
  machine().script(sim::Target::Bmc, progress,
                   {sim::Answer::reply({1, 0x05}), sim::Answer::reply({1, 0x05}),
                    sim::Answer::reply({1, 0x05})});
  machine().clear_journal();
  boxes.expect(kConfirm, IDOK)
      .expect("Other software is changing System BIOS Configuration. Please wait a minute.");
  Apply(dlg);
  EXPECT_EQ(boxes.boxes().back().flags, MB_OK | MB_ICONWARNING | MB_TOPMOST);
  // An empty journal would be too strict here, because the guard has to read the bank to find out
  // that it is busy.
  EXPECT_FALSE(AnyBiosWrite());

  // A bank without its signature: the BIOS area is not usable.
  machine().script(sim::Target::Bmc, {0x3E, 0x22, {0x00, 0x00}}, {sim::Answer::reply({1, 0x00})});
  boxes.expect("Failed to initialize BIOS. Please reboot this server to initialize again.");
  // Going to another page and back makes this page load again, this time against the scripted
  // answer.
  Select(dlg, 143);
  Select(dlg, 130);
  // Result 4 is the one that carries the message about initializing the BIOS. After it the page
  // stays disabled and Apply is greyed.
  EXPECT_EQ(dlg.LastGetResult(), 4);
  EXPECT_FALSE(dlg.m_CSystemBios.is_enabled(4023));
  EXPECT_FALSE(dlg.is_enabled(IDC_APPLY));
}

// Without the basic items the serial port A group takes the basic group's place; without
// standby power saving that row goes and what is below closes up.
TEST_F(BiosPageTest, RowsAMachineDoesNotHaveAreHiddenAndTheGroupsBelowMoveUp) {
  testing_support::MessageBoxResponder boxes;
  QRect basicBox, serialBox, standbyRow;
  int row = 0;
  {
    CHalwickDlg dlg;
    // Created but not loaded, so the rectangles are the designed positions before any row is
    // hidden. They are the reference for both machines below.
    dlg.create(nullptr);
    basicBox = dlg.m_CSystemBios.control_rect(4018);
    serialBox = dlg.m_CSystemBios.control_rect(4029);
    standbyRow = dlg.m_CSystemBios.control_rect(4071);
    // The distance between the tops of two rows, used as the height that closes up when one row
    // goes.
    row = dlg.m_CSystemBios.control_rect(4025).top() - dlg.m_CSystemBios.control_rect(4021).top();
  }

  ASSERT_NO_FATAL_FAILURE(StartOn("highend"));
  {
    CHalwickDlg dlg;
    CSystemBios& page = dlg.m_CSystemBios;
    ASSERT_NO_FATAL_FAILURE(Load(dlg, 130));
    EXPECT_EQ(dlg.Kind(), PK_SYSTEM_BIOS_NOBASIC);
    EXPECT_FALSE(page.is_shown(4018));
    EXPECT_FALSE(page.is_shown(4023));
    // With the whole basic group hidden, the serial group starts exactly where that group started.
    EXPECT_EQ(page.control_rect(4029).top(), basicBox.top());
    EXPECT_EQ(page.get_text(4033), "Enable");
    EXPECT_EQ(page.get_text(4022), "") << "the basic rows are never filled";
  }

  // A blade has fan control but no standby power saving.
  ASSERT_NO_FATAL_FAILURE(StartOn("blade"));
  {
    CHalwickDlg dlg;
    CSystemBios& page = dlg.m_CSystemBios;
    ASSERT_NO_FATAL_FAILURE(Load(dlg, 130));
    EXPECT_TRUE(page.is_shown(4023));
    EXPECT_FALSE(page.is_shown(4071));
    EXPECT_TRUE(page.is_shown(4075));
    // Fan control moves into the place of the hidden standby row. The group's box therefore loses
    // one row in height, and the serial group below rises by the same amount.
    EXPECT_EQ(page.control_rect(4075).top(), standbyRow.top());
    EXPECT_EQ(page.get_text(4068), "") << "the hidden row is never filled";
    EXPECT_EQ(page.control_rect(4018).height(), basicBox.height() - row);
    EXPECT_EQ(page.control_rect(4029).top(), serialBox.top() - row);
  }
}

}  // namespace
}  // namespace gui_testing
