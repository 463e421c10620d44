// The user account list and its add and edit sub-pages, from the tree to the simulated BMC:
// rows are changed in the program's record only, and Apply on the list writes all of them.
#include <QLineEdit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/message_list.h"
#include "common/validate_users.h"
#include "engine/engine_log.h"
#include "gui/gui_log.h"
#include "gui/page_records.h"
#include "gui/program_templates.h"
#include "gui/tests/program_fixture.h"
#include "platform/ui/constants.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

// The English wording of the boxes. The Japanese test at the end raises none, so these need no
// second language.
const char* const kConfirmApply = "Apply Configuration?";
const char* const kCompleted = "Set of configurations has been completed.";
const char* const kConfirmDelete = "Delete selected user?";

// Adds two views that the pages themselves cannot give: what the simulated BMC holds after a
// write, and what reached the files on disk.
class UserPagesTest : public PageTest {
 protected:
  // A member of user slot ROW (0-11) as the simulated BMC holds it.
  std::string Held(int row, const std::string& member) {
    // Rows count from 0 here and in g_bmcUsrAcctRec, while the sub-pages show them from 1, so row
    // 3 is "No.4". Strings come back with their quotes and booleans without, which is why the
    // tests compare with "\"alice\"" but with plain "true".
    return HeldIn(1, "USERACCOUNTCONFIG", "USERINFO[" + std::to_string(row) + "]." + member);
  }
  // TEXT as the data log writes bytes: "61 62 ".
  static std::string Hex(const std::string& text) {
    std::string hex;
    // As unsigned char, a byte from 0x80 up stays two digits; a negative char would be widened and
    // print eight. Two digits, the space and the closing zero just fill the four-byte buffer, and
    // "Pa5" becomes "50 61 35 ".
    for (unsigned char c : text) {
      char byte[4];
      std::snprintf(byte, sizeof byte, "%02X ", c);
      hex += byte;
    }
    return hex;
  }
  // The files of the sysroot that contain TEXT, the simulator's own state left aside.
  std::vector<std::string> FilesHolding(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
      // The simulator's state rightly holds the password once Apply has run, so searching it would
      // make the log checks fail. The test is on the whole path, so a folder with that name leaves
      // out what is below it too.
      if (!entry.is_regular_file() || entry.path().string().find("bmcsim") != std::string::npos) {
        continue;
      }
      std::ifstream file(entry.path(), std::ios::binary);
      std::stringstream content;
      content << file.rdbuf();
      if (content.str().find(text) != std::string::npos) found.push_back(entry.path().string());
    }
    return found;
  }
};

// Follows a new account through its stages: the free fourth row, the add sub-page, the record
// after OK, and the BMC after Apply. It ends by searching the files on disk for the password.
TEST_F(UserPagesTest, AddingAUserChangesTheRecordOnlyUntilApplyWritesItToTheBmc) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CUserAccount& list = dlg.m_CUserAccount;
  // The program's log and the BMC access log, where the program keeps them.
  InitGuiLog();
  // Both logs are set up before Load, because the selection of node 115 is looked for in the
  // program's log at the end.
  setLogFilePath(root.file("logs/BMC_Access.txt").c_str());
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 115));
  ASSERT_EQ(dlg.CurrentPage(), &list);
  // A row's control is the first id of its kind plus the row: names from 6032, privileges from
  // 6044, Edit buttons from 6056 and Delete buttons from 6068. So 6033 and 6045 are the name and
  // privilege of row 1, and 6071 is the Delete of row 3.
  EXPECT_EQ(list.get_text(6032) + "/" + list.get_text(6044), "Administrator/Administrator");
  EXPECT_EQ(list.get_text(6033) + "/" + list.get_text(6045), "operator1/Operator");
  EXPECT_EQ(list.get_text(6034) + "/" + list.get_text(6046), "guest/User");
  EXPECT_FALSE(list.is_enabled(6034)) << "a disabled account is greyed";
  EXPECT_TRUE(list.is_enabled(6033));
  EXPECT_TRUE(list.is_enabled(6068));
  EXPECT_FALSE(list.is_enabled(6071)) << "a free row has nothing to delete";
  EXPECT_TRUE(list.is_enabled(6059));
  EXPECT_TRUE(dlg.is_shown(IDC_APPLY));
  EXPECT_FALSE(dlg.is_shown(IDC_DEFAULT));

  // 6059 is the Edit button of row 3 (6056 + 3). The row has no name, so the click opens the add
  // sub-page and not the edit one.
  Click(list, 6059);
  CUserAccountAdd* add = list.AddPage();
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(list.EditPage(), nullptr);
  EXPECT_TRUE(add->is_window_visible());
  EXPECT_FALSE(list.is_window_visible());
  EXPECT_FALSE(dlg.is_shown(IDC_APPLY)) << "a half-edited row cannot be applied";
  EXPECT_EQ(add->window_rect(), list.window_rect());
  EXPECT_EQ(add->get_text(6252), "No.4");
  EXPECT_EQ(add->combo_selection(6091), 0);
  for (int id : {6085, 6088}) {
    // The cast gives null for a control of another kind, so the assertion has to stand before the
    // echo mode is read.
    auto* edit = qobject_cast<QLineEdit*>(add->control(id));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << id;
  }

  // Empties the journal after loading, so that the check after OK speaks only of what the sub-page
  // did.
  machine().clear_journal();
  add->set_text(6084, "alice");
  add->set_text(6085, "Pa55word");
  add->set_text(6088, "Pa55word");
  add->combo_select(6091, 1);
  Click(*add, 6002);
  EXPECT_FALSE(add->is_window_visible());
  EXPECT_TRUE(list.is_window_visible());
  EXPECT_TRUE(dlg.is_shown(IDC_APPLY));
  EXPECT_EQ(list.get_text(6035) + "/" + list.get_text(6047), "alice/Operator");
  EXPECT_TRUE(list.is_enabled(6071));
  EXPECT_TRUE(machine().journal().empty()) << "nothing reaches the BMC before Apply";

  // Apply raises two boxes in this order: the question, answered with OK, and then the report of
  // completion.
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(Held(3, "USERNAME"), "\"alice\"");
  EXPECT_EQ(Held(3, "PRIVILEGE"), "\"OPERATOR\"");
  EXPECT_EQ(Held(3, "VALID"), "true");
  EXPECT_EQ(Held(3, "PASSWORD"), "\"Pa55word\"");
  // Apply writes the neighbouring rows as well, so an account that nobody touched must come out as
  // it was.
  EXPECT_EQ(Held(1, "USERNAME"), "\"operator1\"");
  // These two assertions give the password searches below their meaning: unless both logs were
  // written and can be found, finding no password in them would prove nothing.
  ASSERT_EQ(FilesHolding("tree select id : [115]").size(), 1u) << "the program's log";
  ASSERT_EQ(FilesHolding("Input size").size(), 1u) << "the access log with its data lines";
  // Comparing with an empty list, and not just its size, makes a failure print the paths
  // concerned.
  EXPECT_EQ(FilesHolding("Pa55word"), std::vector<std::string>{}) << "no log holds the password";
  // Nor any piece of it in the data log's hexadecimal bytes.
  for (size_t at = 0; at + 3 <= std::strlen("Pa55word"); ++at) {
    // Six overlapping pieces of three bytes, from "Pa5" to "ord". A password broken over two data
    // lines is still found, since one of its two parts has at least four of the eight characters.
    const std::string piece = Hex(std::string("Pa55word").substr(at, 3));
    EXPECT_EQ(FilesHolding(piece), std::vector<std::string>{}) << piece;
  }
}

// The add page must report both faults in one box, stay open with its input, and leave row 4 of
// the record empty.
TEST_F(UserPagesTest, ARefusedRowKeepsTheSubPageOpenAndTheRecordUnchanged) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CUserAccount& list = dlg.m_CUserAccount;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 115));
  Click(list, 6060);
  CUserAccountAdd* add = list.AddPage();
  ASSERT_NE(add, nullptr);

  // A name that another row holds, and a confirmation that differs.
  BmcUsrAcctRec candidate{};
  // The same input as is typed below goes straight to the validator first, so the expected text
  // comes from the validator and not from a copy kept in the test.
  std::strcpy(candidate.name, "operator1");
  std::strcpy(candidate.password, "Pa55word");
  std::strcpy(candidate.confirm, "Pa55wort");
  MessageList expected = nullptr;
  ASSERT_EQ(check_UserAccountInput(candidate, g_bmcUsrAcctRec, 4, &expected), 1);
  // Copied before the list is freed, because the pointer is no longer valid after that.
  const std::string text = expected;
  free_MessageList(&expected);
  // A line break shows that both complaints are in the text, the name in use and the differing
  // confirmation.
  ASSERT_NE(text.find('\n'), std::string::npos) << text;

  add->set_text(6084, "operator1");
  add->set_text(6085, "Pa55word");
  add->set_text(6088, "Pa55wort");
  boxes.expect(text);
  Click(*add, 6002);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  // The sub-page owns the box, not the main dialog or the list hidden behind it.
  EXPECT_EQ(boxes.boxes()[0].owner, add);
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONERROR | MB_TOPMOST);
  EXPECT_TRUE(add->is_window_visible());
  EXPECT_EQ(add->get_text(6084), "operator1") << "the entered values stay";
  EXPECT_STREQ(g_bmcUsrAcctRec[4].name, "");

  // Cancel goes back to the list with nothing changed.
  Click(*add, 6004);
  EXPECT_FALSE(add->is_window_visible());
  EXPECT_TRUE(list.is_window_visible());
  EXPECT_TRUE(dlg.is_shown(IDC_APPLY));
  EXPECT_EQ(list.get_text(6036), "");
}

TEST_F(UserPagesTest, EditingKeepsTheStoredPasswordAndDisablingKeepsTheRestOfTheAccount) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CUserAccount& list = dlg.m_CUserAccount;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 115));
  // Written straight into the record, and before the click, because the edit page copies the row
  // when it opens.
  std::strcpy(g_bmcUsrAcctRec[1].password, "Old-pass1");

  Click(list, 6057);
  CUserAccountEdit* edit = list.EditPage();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(list.AddPage(), nullptr);
  EXPECT_EQ(edit->get_text(6251), "No.2");
  // The radio index equals the record's disabled flag: 0 is the Enable button (6005) and 1 the
  // Disable button (6006).
  EXPECT_EQ(edit->get_radio(6005), 0);
  EXPECT_EQ(edit->get_text(6261), "operator1");
  EXPECT_EQ(edit->get_text(6262), "Old-pass1");
  EXPECT_EQ(edit->get_text(6263), "Old-pass1") << "OK untouched passes the confirmation";
  EXPECT_EQ(edit->combo_selection(6264), 1);
  for (int id : {6262, 6263}) {
    EXPECT_EQ(qobject_cast<QLineEdit*>(edit->control(id))->echoMode(), QLineEdit::Password);
  }
  Click(*edit, 6014);
  EXPECT_FALSE(edit->is_window_visible());
  EXPECT_STREQ(g_bmcUsrAcctRec[1].password, "Old-pass1");

  // Disabled, the account keeps its stored name, password and privilege.
  Click(list, 6057);
  // Fetched again because the second click on Edit builds a new page and destroys the one the old
  // pointer referred to.
  edit = list.EditPage();
  // Both changes are made while the account is still enabled. Disabling it afterwards must make OK
  // drop them, as the record checks below show.
  edit->set_text(6261, "renamed");
  edit->combo_select(6264, 2);
  Click(*edit, 6006);
  EXPECT_FALSE(edit->is_enabled(6261));
  EXPECT_FALSE(edit->is_enabled(6264));
  Click(*edit, 6014);
  EXPECT_EQ(g_bmcUsrAcctRec[1].disabled, 1u);
  EXPECT_STREQ(g_bmcUsrAcctRec[1].name, "operator1");
  EXPECT_EQ(g_bmcUsrAcctRec[1].privilege, 1u);
  EXPECT_FALSE(list.is_enabled(6033)) << "the row is greyed";
  EXPECT_TRUE(list.is_enabled(6069));

  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(Held(1, "VALID"), "false");
  EXPECT_EQ(Held(1, "USERNAME"), "\"operator1\"");
  EXPECT_EQ(Held(1, "PRIVILEGE"), "\"OPERATOR\"");

  // Default on the edit sub-page: an enabled, empty administrator.
  Click(list, 6057);
  // Row 1 still has its name, so its Edit opens the edit page even though the account is disabled.
  edit = list.EditPage();
  Click(*edit, 6013);
  EXPECT_EQ(edit->get_radio(6005), 0);
  EXPECT_TRUE(edit->is_enabled(6261));
  // The joined text is empty only when the name, the password and the confirmation all are.
  EXPECT_EQ(edit->get_text(6261) + edit->get_text(6262) + edit->get_text(6263), "");
  EXPECT_EQ(edit->combo_selection(6264), 0);
}

TEST_F(UserPagesTest, DeletingAsksFirstAndFreesTheRow) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CUserAccount& list = dlg.m_CUserAccount;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 115));

  // The first round answers Cancel, after which the record and the row's text must be as before.
  boxes.expect(kConfirmDelete, IDCANCEL);
  Click(list, 6069);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  // MB_DEFBUTTON2 makes Cancel the default button, so a hasty Return does not delete the account.
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST);
  EXPECT_STREQ(g_bmcUsrAcctRec[1].name, "operator1");
  EXPECT_EQ(list.get_text(6033), "operator1");

  boxes.expect(kConfirmDelete, IDOK);
  Click(list, 6069);
  EXPECT_STREQ(g_bmcUsrAcctRec[1].name, "");
  EXPECT_EQ(g_bmcUsrAcctRec[1].privilege, 0u);
  EXPECT_EQ(list.get_text(6033) + list.get_text(6045), "");
  EXPECT_FALSE(list.is_enabled(6069));

  // The free row's Edit adds.
  Click(list, 6057);
  EXPECT_NE(list.AddPage(), nullptr);
  EXPECT_EQ(list.EditPage(), nullptr);
  // Leaves through Cancel, which brings the Apply button back for the next step.
  Click(*list.AddPage(), 6004);

  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  // A freed row is written like the others, as an empty name with VALID false, and this is what
  // removes the account from the BMC.
  EXPECT_EQ(Held(1, "USERNAME"), "\"\"");
  EXPECT_EQ(Held(1, "VALID"), "false");
}

// Leaving the node while a sub-page is open must drop the page and its half-typed name, and must
// show Apply again, which the open sub-page had hidden.
TEST_F(UserPagesTest, ChangingTheTreeNodeDestroysAnOpenSubPageAndItsInput) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CUserAccount& list = dlg.m_CUserAccount;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 115));
  Click(list, 6060);
  ASSERT_NE(list.AddPage(), nullptr);
  list.AddPage()->set_text(6084, "half");
  ASSERT_FALSE(dlg.is_shown(IDC_APPLY));

  Select(dlg, 112);
  EXPECT_EQ(list.AddPage(), nullptr);
  EXPECT_TRUE(dlg.is_shown(IDC_APPLY));
  Select(dlg, 115);
  EXPECT_TRUE(list.is_window_visible());
  EXPECT_EQ(list.get_text(6036), "");
  EXPECT_STREQ(g_bmcUsrAcctRec[4].name, "");
}

// The Japanese templates of these pages are the English ones with other texts: the same
// controls, kinds, styles and places, so every page works alike in both languages.
TEST_F(UserPagesTest, JapaneseTemplatesMatchTheEnglishOnesAndThePagesSpeakJapanese) {
  using platform::resources::Language;
  // Puts a template into one comparable string. A control's text shrinks to a "T" when there is
  // one, so a translation makes no difference but a missing text does.
  auto layout = [](Language language, int id) {
    // ProgramTemplate takes only an id, so the language has to be forced before the lookup.
    platform::force_ui_language(language);
    const platform::resources::DialogTemplate& tmpl = ProgramTemplate(id);
    std::ostringstream out;
    out << tmpl.style << " " << tmpl.cx << "x" << tmpl.cy << ";";
    for (size_t i = 0; i < tmpl.control_count; ++i) {
      const auto& c = tmpl.controls[i];
      out << static_cast<int>(c.kind) << ":" << c.id << ":" << c.style << "@" << c.x << "," << c.y
          << "," << c.cx << "," << c.cy << (c.text[0] != '\0' ? "T" : "") << ";";
    }
    return out.str();
  };
  for (int id : {11000, 11001, 12500, 613, 600, 606, 608}) {
    const std::string english = layout(Language::English, id);
    // Two empty templates would compare equal, so the English one must first show some content.
    EXPECT_GT(english.size(), 40u) << id;
    EXPECT_EQ(layout(Language::Japanese, id), english) << id;
  }

  // Set before the dialog is built, so that its pages are made in Japanese.
  UseLanguage(Language::Japanese);
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CUserAccount& list = dlg.m_CUserAccount;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 115));
  EXPECT_EQ(list.get_text(6044) + "/" + list.get_text(6045) + "/" + list.get_text(6046),
            "管理者/オペレータ/ユーザ");
  Click(list, 6059);
  ASSERT_NE(list.AddPage(), nullptr);
  EXPECT_EQ(list.AddPage()->get_text(6252), "No.4");
  // The drop-down list keeps its order in both languages: index 2 is the plain user, and the
  // stored number means the same.
  EXPECT_EQ(list.AddPage()->combo_text(6091, 2), "ユーザ");
}

}  // namespace
}  // namespace gui_testing
