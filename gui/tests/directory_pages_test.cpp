// The Active Directory and LDAP pages from the tree to the simulated BMC and back: load, edit,
// validate, confirm, store; the group lists with their edit sub-pages.
#include <QLineEdit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

#include "common/message_list.h"
#include "common/validate_users.h"
#include "gui/config_workers.h"
#include "gui/desktop_facts.h"
#include "gui/page_records.h"
#include "gui/tests/program_fixture.h"
#include "platform/ui/constants.h"
#include "platform/ui/screenshot.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

// The box texts below are queued on the MessageBoxResponder before the action that raises them.
// They are the English texts, so the tests using them need the program in English.
const char* const kConfirmApply = "Apply Configuration?";
const char* const kCompleted = "Set of configurations has been completed.";
const char* const kAdDisabled =
    "Active Directory Authentication is disabled. Please enable it in the property "
    "configuration page.";
const char* const kLdapDisabled =
    "LDAP Authentication is disabled. Please enable it in the property configuration page.";
// TemplatesInEnglishAndJapanese also compares this text with the program's string 622, so the two
// must change together.
const char* const kDeleteGroup = "Delete selected group?";

// Tree nodes handed to Load and Select. A group page works only while the BMC has authentication
// on, which is what its property page sets.
constexpr int kAdPropertyNode = 117, kAdGroupNode = 118;
constexpr int kLdapPropertyNode = 120, kLdapGroupNode = 121;

// Authentication fields of the Active Directory property page, check boxes included.
constexpr int kAdFields[] = {6001, 6003, 6137, 6140, 6142, 6143, 6144, 6148, 6149, 6150};
// The order counts here and in kAdFields: letter i of an Enabled() result stands for element i of
// the array.
constexpr int kLdapFields[] = {6116, 6119, 6123, 6126, 6129};

// Adds no state to PageTest. What the tests share is the simulated BMC and the global g_bmcUsr...
// records, which a load fills and the pages edit.
class DirectoryPagesTest : public PageTest {
 protected:
  // Turns directory authentication on in the BMC, as an earlier Apply on a property page would.
  static void EnableOnBmc() {
    // Reading first fills the whole record, so the write below changes only the switch and sends
    // the other values back as they were.
    ASSERT_EQ(GetConfigFunc(PK_AD_PROP), 0);
    // The record's switch is inverted against the BMC's document: valid 0 means authentication is
    // on and is held there as VALID true.
    g_bmcUsrActdPropRec.valid = 0;
    ASSERT_EQ(SetConfigFunc(PK_AD_PROP), 0);
    ASSERT_EQ(GetConfigFunc(PK_LDAP_PROP), 0);
    g_bmcUsrLdapPropRec.valid = 0;
    // A known password in the BMC lets LdapGroupsReachTheBmcOnApply show that applying groups does
    // not lose it.
    std::strcpy(g_bmcUsrLdapPropRec.bindPassword, "bind-pass");
    ASSERT_EQ(SetConfigFunc(PK_LDAP_PROP), 0);
  }
  // Gives one letter per control, E for enabled and - for disabled, so a whole page compares as
  // one string. Ids 6148, 6149 and 6150 with only the first enabled give "E--".
  static std::string Enabled(Dialog& page, const int* ids, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += page.is_enabled(ids[i]) ? 'E' : '-';
    return out;
  }

  // A member of the user-account document that the simulated BMC holds, by dotted path below
  // USERACCOUNTCONFIG, as JSON text.
  std::string Held(const std::string& path) { return HeldIn(1, "USERACCOUNTCONFIG", path); }
  // The values are JSON text, so a string needs its own quotes ("\"60\"") while a number or a
  // boolean has none ("60", "true"). A mismatch is not fatal: the remaining pairs are still
  // checked, and the path names the one that failed.
  void ExpectHeld(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [path, value] : values) EXPECT_EQ(Held(path), value) << path;
  }
  // Apply, confirmed, and its completion.
  void ApplyConfirmed(CHalwickDlg& dlg, testing_support::MessageBoxResponder& boxes) {
    // Both boxes are queued before Apply because they come up while it runs: the question first,
    // answered with OK, then the completion.
    boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
    Apply(dlg);
  }

  // Files of the machine the program writes (logs included), the simulated BMC's own left out.
  std::string FileHolding(const std::string& secret) {
    // Returns the path of the first file that contains the secret, so that a failed comparison
    // with "" names the file. An empty result means no searched file has it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
      if (!entry.is_regular_file()) continue;
      // The simulated BMC has to hold the password, since ExpectHeld reads it back from there, so
      // its files would match every time.
      if (entry.path().string().find("/bmcsim/") != std::string::npos) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      // The whole file is read before the search, so a match does not depend on where lines or
      // read blocks end.
      text << in.rdbuf();
      if (text.str().find(secret) != std::string::npos) return entry.path().string();
    }
    return "";
  }
};

// Follows one edit all the way: the loaded values, the enabling rules, the JSON the BMC holds
// after Apply, and the record left behind.
TEST_F(DirectoryPagesTest, AdPropertyLoadsEditsAndAppliesAfterConfirmation) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CActiveDirectoryProperty& page = dlg.m_CActiveDirectoryProperty;
  // A fatal assertion inside a helper returns only from that helper. The macro ends the test too,
  // so that it does not go on with a page that was not loaded.
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kAdPropertyNode));
  EXPECT_EQ(page.get_radio(6133), 1);
  EXPECT_EQ(page.get_text(6137), "corp.example.com");
  EXPECT_EQ(page.get_text(6140), "120");
  EXPECT_EQ(page.get_text(6148), "192.0.2.41");
  EXPECT_EQ(page.get_check(6142), 1);
  EXPECT_EQ(page.get_check(6143), 0);
  // With authentication off, all ten fields are closed, even the address of the checked first
  // controller.
  EXPECT_EQ(Enabled(page, kAdFields, std::size(kAdFields)), "----------");

  // Enabling opens the fields; a controller's address follows its check box.
  Click(page, 6133);
  // The two dashes are 6149 and 6150, the addresses of the second and third controllers, whose
  // boxes 6143 and 6144 are not checked.
  EXPECT_EQ(Enabled(page, kAdFields, std::size(kAdFields)), "EEEEEEEE--");
  // Each click toggles, so these two swap the controllers: the second is switched on and the
  // first, loaded as checked, is switched off.
  Click(page, 6143);
  Click(page, 6142);
  EXPECT_FALSE(page.is_enabled(6148));
  EXPECT_FALSE(page.is_enabled(6145));
  EXPECT_TRUE(page.is_enabled(6149));
  page.set_text(6001, "bmcauth");
  page.set_text(6003, "Secr3t-ad");
  page.set_text(6149, "192.0.2.42");
  page.set_text(6140, "60");

  ApplyConfirmed(dlg, boxes);
  ExpectHeld({
      {"ACTIVEDIRECTORY.PROPERTY.VALID", "true"},
      {"ACTIVEDIRECTORY.PROPERTY.USERNAME", "\"bmcauth\""},
      {"ACTIVEDIRECTORY.PROPERTY.PASSWORD", "\"Secr3t-ad\""},
      {"ACTIVEDIRECTORY.PROPERTY.TIMEOUT", "60"},
      {"ACTIVEDIRECTORY.PROPERTY.DOMAINCONTROLLER[0].ADDR", "\"\""},  // unchecked
      {"ACTIVEDIRECTORY.PROPERTY.DOMAINCONTROLLER[1].ADDR", "\"192.0.2.42\""},
  });
  // The unchecked controller keeps its address text in the record.
  EXPECT_EQ(g_bmcUsrActdPropRec.dcEmpty[0], 1u);
  EXPECT_STREQ(g_bmcUsrActdPropRec.dc[0], "192.0.2.41");
  // This runs after Apply, when the password has passed through the page, the record and the
  // store, so a copy left by any of these steps would be found.
  EXPECT_EQ(FileHolding("Secr3t-ad"), "") << "the password is written nowhere else";
  EXPECT_EQ(static_cast<QLineEdit*>(page.control(6003))->echoMode(), QLineEdit::Password);
}

TEST_F(DirectoryPagesTest, AdDefaultLeavesAuthenticationDisabledWithOneController) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CActiveDirectoryProperty& page = dlg.m_CActiveDirectoryProperty;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kAdPropertyNode));
  // Enabling and typing first gives Default something to undo; on the page as loaded, several of
  // the checks below would pass without it.
  Click(page, 6133);
  page.set_text(6001, "someone");
  dlg.send_message(WM_COMMAND, make_wparam(IDC_DEFAULT, BN_CLICKED), 0);
  EXPECT_EQ(page.get_radio(6133), 1);
  // Joining with | checks three fields in one comparison: "||" comes out only when all three are
  // empty.
  EXPECT_EQ(page.get_text(6001) + "|" + page.get_text(6003) + "|" + page.get_text(6137), "||");
  EXPECT_EQ(page.get_text(6140), "120");
  // Packs the three check boxes into decimal digits: 1, 0 and 0 give 100, meaning only the first
  // controller is checked.
  EXPECT_EQ(page.get_check(6142) * 100 + page.get_check(6143) * 10 + page.get_check(6144), 100);
  for (int id : {6148, 6149, 6150}) EXPECT_EQ(page.get_text(id), "0.0.0.0") << id;
  EXPECT_EQ(Enabled(page, kAdFields, std::size(kAdFields)), "----------");

  Click(page, 6133);
  // After Default only 6148 opens among the addresses, because the first controller is the only
  // one checked.
  EXPECT_EQ(Enabled(page, kAdFields, std::size(kAdFields)), "EEEEEEEE--");
}

TEST_F(DirectoryPagesTest, AdValidationFailureShowsTheValidatorsMessagesAndSendsNothing) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CActiveDirectoryProperty& page = dlg.m_CActiveDirectoryProperty;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kAdPropertyNode));

  // The expected text comes from running the validator on a copy of the loaded record with the
  // same edits as are made on the page below. The test therefore follows the validator's wording,
  // but the two sets of edits must stay alike.
  BmcUsrActdPropRec rec = g_bmcUsrActdPropRec;
  rec.valid = 0;
  std::strcpy(rec.timeout, "5");
  std::strcpy(rec.user, "only-user");
  const std::string text = Refusal(check_ActiveDirectoryInput, rec);
  // A line break separates the messages. Without one, only a single field was refused and the test
  // would not show that both are reported.
  ASSERT_NE(text.find('\n'), std::string::npos) << "two fields fail: " << text;

  Click(page, 6133);
  page.set_text(6140, "5");
  page.set_text(6001, "only-user");
  ExpectRefusedApply(dlg, boxes, text);
  // The timeout was loaded as 120. A refused Apply leaves the typed value in the record, so the
  // record does not tell what the BMC holds.
  EXPECT_STREQ(g_bmcUsrActdPropRec.timeout, "5") << "the record keeps what was stored";
}

TEST_F(DirectoryPagesTest, LdapPropertyAppliesWithoutShowingOrLoggingTheBindPassword) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CLdapProperty& page = dlg.m_CLdapProperty;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kLdapPropertyNode));
  EXPECT_EQ(page.get_radio(6112), 1);
  EXPECT_EQ(page.get_text(6116), "192.0.2.40");
  EXPECT_EQ(page.get_text(6119), "389");
  EXPECT_EQ(page.get_text(6126), "cn=bmc,dc=example,dc=com");
  EXPECT_EQ(Enabled(page, kLdapFields, std::size(kLdapFields)), "-----");
  EXPECT_EQ(static_cast<QLineEdit*>(page.control(6129))->echoMode(), QLineEdit::Password);

  Click(page, 6112);
  // This page has no check boxes that hold fields back, so all five open together.
  EXPECT_EQ(Enabled(page, kLdapFields, std::size(kLdapFields)), "EEEEE");
  page.set_text(6119, "636");
  page.set_text(6123, "ou=people,dc=example,dc=com");
  page.set_text(6129, "Bind-S3cret");
  ApplyConfirmed(dlg, boxes);
  ExpectHeld({
      {"LDAP.PROPERTY.VALID", "true"},
      {"LDAP.PROPERTY.PORT", "636"},
      {"LDAP.PROPERTY.SEARCHBASE", "\"ou=people,dc=example,dc=com\""},
      {"LDAP.PROPERTY.BINDPASSWORD", "\"Bind-S3cret\""},
  });
  EXPECT_EQ(FileHolding("Bind-S3cret"), "") << "the bind password is written nowhere else";

  // Default disables LDAP with the standard port; nothing reaches the BMC until Apply.
  machine().clear_journal();
  // The journal was emptied just before, after the Apply above had filled it, so the check for an
  // empty journal at the end covers Default alone.
  dlg.send_message(WM_COMMAND, make_wparam(IDC_DEFAULT, BN_CLICKED), 0);
  EXPECT_EQ(page.get_radio(6112), 1);
  EXPECT_EQ(page.get_text(6116) + " " + page.get_text(6119), "0.0.0.0 389");
  EXPECT_EQ(page.get_text(6123) + page.get_text(6126) + page.get_text(6129), "");
  EXPECT_EQ(Enabled(page, kLdapFields, std::size(kLdapFields)), "-----");
  EXPECT_TRUE(machine().journal().empty());
}

TEST_F(DirectoryPagesTest, LdapValidationFailureShowsTheValidatorsMessagesAndSendsNothing) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CLdapProperty& page = dlg.m_CLdapProperty;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kLdapPropertyNode));

  BmcUsrLdapPropRec rec = g_bmcUsrLdapPropRec;
  rec.valid = 0;
  // A port has 16 bits, so 65535 is the highest and 70000 is refused.
  std::strcpy(rec.port, "70000");
  // This pair of letters is unlikely in ordinary message text, so finding it would mean that the
  // password was quoted.
  std::strcpy(rec.bindPassword, "Zq");
  const std::string text = Refusal(check_LdapInput, rec);
  EXPECT_EQ(text.find("Zq"), std::string::npos) << "messages never quote the password";

  Click(page, 6112);
  page.set_text(6119, "70000");
  page.set_text(6129, "Zq");
  ExpectRefusedApply(dlg, boxes, text);
}

// With authentication off in the BMC the group list warns at every selection and stays
// unusable, Apply included.
TEST_F(DirectoryPagesTest, GroupListsRefuseToWorkWhileAuthenticationIsDisabled) {
  // Both group pages run through the same steps; the last two fields are the first row's Edit and
  // Delete buttons.
  struct Case {
    int groupNode, propertyNode;
    const char* warning;
    int editOfRow0, deleteOfRow0;
  };
  const Case cases[] = {{kAdGroupNode, kAdPropertyNode, kAdDisabled, 6177, 6182},
                        {kLdapGroupNode, kLdapPropertyNode, kLdapDisabled, 6232, 6237}};
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);
  for (const Case& c : cases) {
    // The second round shows that the warning comes again when the page is selected again, not
    // just the first time.
    for (int round = 0; round < 2; ++round) {
      boxes.expect(c.warning);
      Select(dlg, c.groupNode);
      // The load itself succeeded; the warning is about the setting that was read, not about a
      // failed read.
      ASSERT_EQ(dlg.LastGetResult(), 0);
      const auto shown = boxes.boxes();
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back().flags, MB_OK | MB_ICONWARNING | MB_TOPMOST);
      EXPECT_EQ(shown.back().owner, dlg.CurrentPage());
      EXPECT_FALSE(dlg.is_enabled(IDC_APPLY)) << c.groupNode;
      EXPECT_FALSE(dlg.CurrentPage()->is_enabled(c.editOfRow0));
      EXPECT_FALSE(dlg.CurrentPage()->is_enabled(c.deleteOfRow0));
      // Leaving for the property page makes the next round a new selection, and shows that Apply
      // is closed only for the group list.
      Select(dlg, c.propertyNode);
      EXPECT_TRUE(dlg.is_enabled(IDC_APPLY));
    }
  }
}

TEST_F(DirectoryPagesTest, AdGroupsAreEditedInASubPageAndAppliedTogether) {
  // Must come before Load: with authentication off the list would raise a warning that is not
  // queued and keep its buttons closed.
  ASSERT_NO_FATAL_FAILURE(EnableOnBmc());
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CActiveDirectoryGroup& list = dlg.m_CActiveDirectoryGroup;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kAdGroupNode));
  // Each column has consecutive ids, so row i is at the column's first id plus i: row(1) reads
  // 6160, 6166 and 6172. A free row gives "||".
  auto row = [&](int i) {
    return list.get_text(6159 + i) + "|" + list.get_text(6165 + i) + "|" + list.get_text(6171 + i);
  };
  EXPECT_EQ(row(0), "||") << "a free row";
  EXPECT_EQ(row(1), "BMC-Operators|corp.example.com|Operator");
  // Edit is open on a free row as well, since it is also the way to add a group. Delete needs a
  // used row: here 6183 is open and 6182 is not.
  EXPECT_TRUE(list.is_enabled(6177));
  EXPECT_FALSE(list.is_enabled(6182));
  EXPECT_TRUE(list.is_enabled(6183));
  EXPECT_FALSE(list.is_enabled(6185)) << "the third row's Delete button";
  EXPECT_TRUE(dlg.is_shown(IDC_APPLY));

  // A free row opens the sub-page to add a group, in the list's place, without Apply.
  Click(list, 6177);
  DirectoryGroupEdit* edit = list.SubPage();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->is_window_visible());
  EXPECT_FALSE(list.is_window_visible());
  EXPECT_FALSE(dlg.is_shown(IDC_APPLY));
  EXPECT_EQ(edit->window_rect(), list.window_rect());
  EXPECT_EQ(edit->get_text(6205), "No.1");
  EXPECT_EQ(edit->get_text(6206), "Add group.");
  EXPECT_EQ(edit->focus_id(), 6198);
  EXPECT_EQ(edit->combo_count(6200), 3);
  // The list's entries are 0 Administrator, 1 Operator and 2 User. The selection is left at 0, so
  // the new row reads Administrator below.
  EXPECT_EQ(edit->combo_selection(6200), 0);
  edit->set_text(6198, "bmc_admins");
  edit->set_text(6199, "corp.example.com");
  Click(*edit, 6008);
  EXPECT_FALSE(edit->is_window_visible());
  EXPECT_TRUE(list.is_window_visible());
  EXPECT_TRUE(dlg.is_shown(IDC_APPLY));
  EXPECT_EQ(row(0), "bmc_admins|corp.example.com|Administrator");
  EXPECT_TRUE(list.is_enabled(6182));

  // A used row opens it to edit the group; Cancel changes nothing.
  Click(list, 6178);
  // The sub-page is fetched again after each opening instead of relying on the pointer from the
  // row edited before.
  edit = list.SubPage();
  EXPECT_EQ(edit->get_text(6205), "No.2");
  EXPECT_EQ(edit->get_text(6206), "Edit group.");
  EXPECT_EQ(edit->get_text(6198), "BMC-Operators");
  EXPECT_EQ(edit->combo_selection(6200), 1);
  // Typed only so that Cancel has something to discard; both the list and the record must still
  // show the old name.
  edit->set_text(6198, "changed");
  Click(*edit, 6009);
  EXPECT_EQ(row(1), "BMC-Operators|corp.example.com|Operator");
  EXPECT_STREQ(g_bmcUsrActdGrpRec[1].name, "BMC-Operators");

  // Delete asks first; Cancel keeps the row, OK frees it.
  boxes.expect(kDeleteGroup, IDCANCEL);
  Click(list, 6183);
  // MB_DEFBUTTON2 makes Cancel the default button, so pressing Enter by habit does not delete the
  // group.
  EXPECT_EQ(boxes.boxes().back().flags, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST);
  EXPECT_EQ(row(1), "BMC-Operators|corp.example.com|Operator");
  boxes.expect(kDeleteGroup, IDOK);
  Click(list, 6183);
  EXPECT_EQ(row(1), "||");
  EXPECT_FALSE(list.is_enabled(6183));
  // Delete has just been disabled and cannot keep the focus, so it moves to Edit of the same row.
  EXPECT_EQ(list.focus_id(), 6178);
  // Deleting empties the record at once, while the BMC learns of it only with the Apply below.
  EXPECT_EQ(g_bmcUsrActdGrpRec[1].privilege, 0u);
  EXPECT_STREQ(g_bmcUsrActdGrpRec[1].domain, "");

  // One Apply carries both changes, the group added in row 0 and the one deleted from row 1.
  ApplyConfirmed(dlg, boxes);
  ExpectHeld({
      {"ACTIVEDIRECTORY.GROUP[0].VALID", "true"},
      {"ACTIVEDIRECTORY.GROUP[0].GROUPNAME", "\"bmc_admins\""},
      {"ACTIVEDIRECTORY.GROUP[0].DOMAIN", "\"corp.example.com\""},
      {"ACTIVEDIRECTORY.GROUP[0].PRIVILEGE", "\"ADMINISTRATOR\""},
      {"ACTIVEDIRECTORY.GROUP[1].VALID", "false"},
      {"ACTIVEDIRECTORY.GROUP[1].GROUPNAME", "\"\""},
  });
  EXPECT_EQ(Held("ACTIVEDIRECTORY.PROPERTY.VALID"), "true") << "the property goes along as loaded";
}

TEST_F(DirectoryPagesTest, LdapGroupSubPageKeepsRefusedInputAndGoesWithTheSelection) {
  ASSERT_NO_FATAL_FAILURE(EnableOnBmc());
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CLdapGroup& list = dlg.m_CLdapGroup;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kLdapGroupNode));
  EXPECT_EQ(list.get_text(6215) + "|" + list.get_text(6221) + "|" + list.get_text(6227),
            "bmc-admins|ou=groups,dc=example,dc=com|Administrator");

  // The validator's words over the sub-page; the sub-page stays with what was typed.
  BmcUsrLdapGrpRec candidate{};
  // The same name and search base are typed into the sub-page below; the validator's answer to
  // this candidate is the text expected in the box.
  std::strcpy(candidate.name, "no spaces");
  std::strcpy(candidate.searchBase, "ou");
  boxes.expect(Refusal(check_LdapGroupInput, candidate));

  Click(list, 6233);
  DirectoryGroupEdit* edit = list.SubPage();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->get_text(6244), "Add group.");
  edit->set_text(6246, "no spaces");
  edit->set_text(6248, "ou");
  edit->combo_select(6093, 2);
  Click(*edit, 6011);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].owner, edit);
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONERROR | MB_TOPMOST);
  EXPECT_TRUE(edit->is_window_visible());
  EXPECT_EQ(edit->get_text(6246), "no spaces");
  // Unlike on the property pages, refused input does not reach the record: the sub-page hands a
  // row over only once it passes the check.
  EXPECT_STREQ(g_bmcUsrLdapGrpRec[1].name, "");

  // Default empties the row's fields and picks Administrator; a good row goes into the record.
  Click(*edit, 6010);
  EXPECT_EQ(edit->get_text(6246) + edit->get_text(6248), "");
  EXPECT_EQ(edit->combo_selection(6093), 0);
  edit->set_text(6246, "bmc-users");
  edit->set_text(6248, "ou=users,dc=example,dc=com");
  edit->combo_select(6093, 2);
  Click(*edit, 6011);
  EXPECT_EQ(list.get_text(6216) + "|" + list.get_text(6228), "bmc-users|User");
  EXPECT_EQ(g_bmcUsrLdapGrpRec[1].privilege, 2u);

  // A privilege the list does not know shows as a user.
  g_bmcUsrLdapGrpRec[0].privilege = 7;
  // Showing the page again redraws it from the record without a load, so the 7 set above is not
  // overwritten. The list knows only 0 to 2.
  list.send_message(WM_PAGE_SHOW);
  EXPECT_EQ(list.get_text(6227), "User");

  // Another selection takes the open sub-page away with its input, and Apply comes back.
  Click(list, 6232);
  ASSERT_NE(list.SubPage(), nullptr);
  EXPECT_FALSE(dlg.is_shown(IDC_APPLY));
  Select(dlg, kLdapPropertyNode);
  // The selection took the sub-page away, so the pointer in edit must not be used from here on.
  EXPECT_EQ(list.SubPage(), nullptr);
  EXPECT_TRUE(dlg.is_shown(IDC_APPLY));

  // Selecting the list again reloads it from the BMC: the row added was never applied.
  Select(dlg, kLdapGroupNode);
  // This cell showed bmc-users after the sub-page took the row. The load has put the BMC's empty
  // row back over the record.
  EXPECT_EQ(list.get_text(6216), "");
}

TEST_F(DirectoryPagesTest, LdapGroupsReachTheBmcOnApply) {
  ASSERT_NO_FATAL_FAILURE(EnableOnBmc());
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CLdapGroup& list = dlg.m_CLdapGroup;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kLdapGroupNode));
  Click(list, 6232);
  DirectoryGroupEdit* edit = list.SubPage();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->get_text(6243), "No.1");
  EXPECT_EQ(edit->get_text(6248), "ou=groups,dc=example,dc=com");
  // Changes the privilege to Operator, so the row deleted next already carries an edit that was
  // not applied. The last action on the row must win.
  edit->combo_select(6093, 1);
  Click(*edit, 6011);
  boxes.expect(kDeleteGroup, IDOK);
  Click(list, 6237);

  ApplyConfirmed(dlg, boxes);
  EXPECT_EQ(Held("LDAP.GROUP[0].VALID"), "false") << "deleted after the edit";
  EXPECT_EQ(Held("LDAP.GROUP[0].SEARCHBASE"), "\"\"");
  // Groups and property lie in one document and the property goes along with a group Apply, so the
  // password EnableOnBmc stored must survive the round trip.
  EXPECT_EQ(Held("LDAP.PROPERTY.BINDPASSWORD"), "\"bind-pass\"") << "kept as loaded";
}

// Both languages carry the same controls; the pictures are kept for review.
TEST_F(DirectoryPagesTest, TemplatesInEnglishAndJapanese) {
  std::filesystem::create_directories(HALWICK_ARTIFACT_DIR);
  ForBothLanguages({601, 604, 602, 605, 6131, 609, 610, 611}, [](bool japanese) {
    const char* deleteText = japanese ? "選択したグループを削除しますか?" : kDeleteGroup;
    // Checks that the question is translated too, since the pictures below show only the pages and
    // no message box.
    EXPECT_EQ(LoadProgramString(622), deleteText);

    testing_support::MessageBoxResponder boxes;
    CHalwickDlg dlg;
    dlg.create(nullptr);
    // These six pages are members of the dialog, so its create() above is enough for them to be
    // drawn.
    std::vector<CSettingsPage*> pages = {
        &dlg.m_CActiveDirectory,      &dlg.m_CActiveDirectoryProperty,
        &dlg.m_CActiveDirectoryGroup, &dlg.m_CLdap,
        &dlg.m_CLdapProperty,         &dlg.m_CLdapGroup};
    for (CSettingsPage* page : pages) {
      const std::string path = std::string(HALWICK_ARTIFACT_DIR) + "/page-" +
                               std::to_string(page->template_id()) + (japanese ? "-ja" : "-en") +
                               ".png";
      EXPECT_TRUE(save_dialog_png(*page, path)) << path;
    }
    // The dialog does not hold the edit sub-pages; a group list opens one on demand. They are
    // built here for row 0 and need their own create(). Declared after dlg, they are destroyed
    // before it and before the lists they refer to.
    CActiveDirectoryGroupEdit adEdit(dlg.m_CActiveDirectoryGroup, 0);
    CLdapGroupEdit ldapEdit(dlg.m_CLdapGroup, 0);
    // The list's type is spelled out because the two pointers have different types, from which the
    // loop could not deduce a common one.
    for (CSettingsPage* page : std::initializer_list<CSettingsPage*>{&adEdit, &ldapEdit}) {
      page->create(&dlg);
      const std::string path = std::string(HALWICK_ARTIFACT_DIR) + "/page-" +
                               std::to_string(page->template_id()) + (japanese ? "-ja" : "-en") +
                               ".png";
      EXPECT_TRUE(save_dialog_png(*page, path)) << path;
    }
  });
}

}  // namespace
}  // namespace gui_testing
