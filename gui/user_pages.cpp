/*
 * Shows the user accounts as rows of a list and changes one row at a time through an add or an
 * edit sub-page. All of the pages work on the shared record g_bmcUsrAcctRec, and nothing here
 * writes to the BMC. An empty name marks a free row, and this decides which sub-page Edit opens
 * and whether Delete is enabled. A sub-page keeps its input in members that update_data moves to
 * and from the controls; OK reads them, has the validator check them against the whole record, and
 * only then changes the row and returns to the list.
 */
#include "gui/user_pages.h"

#include <cstring>

#include "common/message_list.h"
#include "common/record_text.h"
#include "common/validate_users.h"
#include "gui/desktop_facts.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "gui/resources/ids/user_account_ids.h"
#include "gui/resources/ids/user_add_ids.h"
#include "gui/resources/ids/user_edit_ids.h"
#include "gui/resources/ids/user_management_ids.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

namespace {

constexpr int kNameLimit = 15;
constexpr int kPasswordLimit = 19;

// Rows of the list: number, name, privilege, Edit and Delete, each from its first id.
constexpr int kFirstName = IDC_USER_ROW1_USER_NAME;
// The handlers and Refresh reach a row's control as first id plus row, so the ids of each kind
// must follow one another without a gap: row 3 has its privilege at kFirstPrivilege + 3.
constexpr int kFirstPrivilege = IDC_USER_ROW1_PRIVILEGE;
constexpr int kFirstEdit = IDC_USER_ROW1_EDIT;
constexpr int kFirstDelete = IDC_USER_ROW1_DELETE;

// The controls handed to HandlePageEnable, closed by a 0 that is no control. A control added to
// the list page belongs here too.
constexpr int kListControls[] = {IDC_USER_ACCOUNT_GROUP,
                                 IDC_USER_NO_LABEL,
                                 IDC_USER_ROW1,
                                 IDC_USER_ROW2,
                                 IDC_USER_ROW3,
                                 IDC_USER_ROW4,
                                 IDC_USER_ROW5,
                                 IDC_USER_ROW6,
                                 IDC_USER_ROW7,
                                 IDC_USER_ROW8,
                                 IDC_USER_ROW9,
                                 IDC_USER_ROW10,
                                 IDC_USER_ROW11,
                                 IDC_USER_ROW12,
                                 IDC_USER_USER_NAME_LABEL,
                                 IDC_USER_ROW1_USER_NAME,
                                 IDC_USER_ROW2_USER_NAME,
                                 IDC_USER_ROW3_USER_NAME,
                                 IDC_USER_ROW4_USER_NAME,
                                 IDC_USER_ROW5_USER_NAME,
                                 IDC_USER_ROW6_USER_NAME,
                                 IDC_USER_ROW7_USER_NAME,
                                 IDC_USER_ROW8_USER_NAME,
                                 IDC_USER_ROW9_USER_NAME,
                                 IDC_USER_ROW10_USER_NAME,
                                 IDC_USER_ROW11_USER_NAME,
                                 IDC_USER_ROW12_USER_NAME,
                                 IDC_USER_PRIVILEGE_LABEL,
                                 IDC_USER_ROW1_PRIVILEGE,
                                 IDC_USER_ROW2_PRIVILEGE,
                                 IDC_USER_ROW3_PRIVILEGE,
                                 IDC_USER_ROW4_PRIVILEGE,
                                 IDC_USER_ROW5_PRIVILEGE,
                                 IDC_USER_ROW6_PRIVILEGE,
                                 IDC_USER_ROW7_PRIVILEGE,
                                 IDC_USER_ROW8_PRIVILEGE,
                                 IDC_USER_ROW9_PRIVILEGE,
                                 IDC_USER_ROW10_PRIVILEGE,
                                 IDC_USER_ROW11_PRIVILEGE,
                                 IDC_USER_ROW12_PRIVILEGE,
                                 IDC_USER_OPERATION_LABEL,
                                 IDC_USER_ROW1_EDIT,
                                 IDC_USER_ROW2_EDIT,
                                 IDC_USER_ROW3_EDIT,
                                 IDC_USER_ROW4_EDIT,
                                 IDC_USER_ROW5_EDIT,
                                 IDC_USER_ROW6_EDIT,
                                 IDC_USER_ROW7_EDIT,
                                 IDC_USER_ROW8_EDIT,
                                 IDC_USER_ROW9_EDIT,
                                 IDC_USER_ROW10_EDIT,
                                 IDC_USER_ROW11_EDIT,
                                 IDC_USER_ROW12_EDIT,
                                 IDC_USER_ROW1_DELETE,
                                 IDC_USER_ROW2_DELETE,
                                 IDC_USER_ROW3_DELETE,
                                 IDC_USER_ROW4_DELETE,
                                 IDC_USER_ROW5_DELETE,
                                 IDC_USER_ROW6_DELETE,
                                 IDC_USER_ROW7_DELETE,
                                 IDC_USER_ROW8_DELETE,
                                 IDC_USER_ROW9_DELETE,
                                 IDC_USER_ROW10_DELETE,
                                 IDC_USER_ROW11_DELETE,
                                 IDC_USER_ROW12_DELETE,
                                 0};
// The fields that AccountRule switches. The Enable and Disable buttons are not among them, so a
// disabled account can be enabled again.
constexpr int kAccountFields[] = {IDC_USER_EDIT_USER_NAME_LABEL,
                                  IDC_USER_EDIT_USER_NAME_REQUIRED,
                                  IDC_USER_EDIT_USER_NAME,
                                  IDC_USER_EDIT_PASSWORD_LABEL,
                                  IDC_USER_EDIT_PASSWORD_REQUIRED,
                                  IDC_USER_EDIT_PASSWORD,
                                  IDC_USER_EDIT_CONFIRM_PASSWORD_LABEL,
                                  IDC_USER_EDIT_CONFIRM_PASSWORD_REQUIRED,
                                  IDC_USER_EDIT_CONFIRM_PASSWORD,
                                  IDC_USER_EDIT_PRIVILEGE_LABEL,
                                  IDC_USER_EDIT_PRIVILEGE,
                                  0};

// The limits of the account's edits and the privileges of its drop-down list.
void PrepareAccountFields(Dialog* page, int name, int password, int confirm, int privilege) {
  // The add and edit pages have different control ids but the same limits, so the ids come in as
  // arguments. This must run before the first update_data(false), because a privilege can only be
  // selected once the drop-down list has its entries.
  page->set_limit(name, kNameLimit);
  page->set_limit(password, kPasswordLimit);
  page->set_limit(confirm, kPasswordLimit);
  AddPrivilegeNames(page, privilege);
}

// Copies the input into the row but leaves the disabled flag to the caller, since the two
// sub-pages treat it differently.
void TakeAccount(BmcUsrAcctRec& user, const std::string& name, const std::string& password,
                 const std::string& confirm, int privilege) {
  PutField(user.name, name);
  PutField(user.password, password);
  PutField(user.confirm, confirm);
  // The privilege is stored as its index in the drop-down list: 0 administrator, 1 operator, 2
  // user.
  user.privilege = static_cast<uint32_t>(privilege);
}

// Builds a separate row for the check, so the record stays as it is if the input is refused. The
// privilege remains 0 here and takes no part in the check.
BmcUsrAcctRec Candidate(const std::string& name, const std::string& password,
                        const std::string& confirm, uint32_t disabled) {
  BmcUsrAcctRec candidate{};
  PutField(candidate.name, name);
  PutField(candidate.password, password);
  PutField(candidate.confirm, confirm);
  candidate.disabled = disabled;
  return candidate;
}

// The validator's messages over the sub-page; 0 when the row may be taken.
int ValidateRow(Dialog* page, const BmcUsrAcctRec& candidate, int row) {
  MessageList list = nullptr;
  // The validator gets the whole record to find a name used twice, and the row number to tell the
  // account's own entry from the others. An account that keeps its name therefore passes.
  const int result = check_UserAccountInput(candidate, g_bmcUsrAcctRec, row, &list);
  return ReportValidation(page, result, list);
}

}  // namespace

// ---- CUserManagement ----

CUserManagement::CUserManagement() : CSettingsPage(IDD_USER_MANAGEMENT) {}

// ---- CUserAccountAdd ----

CUserAccountAdd::CUserAccountAdd(CSettingsPage* list, int row)
    : CListSubPage(IDD_USER_ADD, list, row, IDC_USER_ADD_NO_GROUP, IDC_USER_ADD_USER_NAME) {
  // The group title and the marks of required fields go to ColorLabels as two separate sets.
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {IDC_USER_ADD_NO_GROUP},
                {IDC_USER_ADD_USER_NAME_REQUIRED, IDC_USER_ADD_PASSWORD_REQUIRED,
                 IDC_USER_ADD_CONFIRM_PASSWORD_REQUIRED});
  });
  on_command(IDC_USER_ADD_DEFAULT_BUTTON, BN_CLICKED, [this] { OnDefault(); });
  on_command(IDC_USER_ADD_OK_BUTTON, BN_CLICKED, [this] { OnOk(); });
  // False tells the list that the record is unchanged; OnOk passes true.
  on_command(IDC_USER_ADD_CANCEL_BUTTON, BN_CLICKED, [this] { ReturnToList(false); });
}

bool CUserAccountAdd::on_init_dialog() {
  // The base class comes first, then the limits and privileges, and last the empty values, which
  // need the filled drop-down list. The row is free, so nothing is read from the record.
  CListSubPage::on_init_dialog();
  PrepareAccountFields(this, IDC_USER_ADD_USER_NAME, IDC_USER_ADD_PASSWORD,
                       IDC_USER_ADD_CONFIRM_PASSWORD, IDC_USER_ADD_PRIVILEGE);
  OnDefault();
  return true;
}

// Serves both directions: update_data(true) takes the controls into the members, and
// update_data(false) puts the members into the controls.
void CUserAccountAdd::do_data_exchange(DataExchange& dx) {
  dx.text(IDC_USER_ADD_USER_NAME, m_name);
  dx.text(IDC_USER_ADD_PASSWORD, m_password);
  dx.text(IDC_USER_ADD_CONFIRM_PASSWORD, m_confirm);
  dx.combo_index(IDC_USER_ADD_PRIVILEGE, m_privilege);
}

// Changes only the members and the controls. The record stays as it is until OK, so Cancel after
// Default loses nothing.
void CUserAccountAdd::OnDefault() {
  m_name.clear();
  m_password.clear();
  m_confirm.clear();
  m_privilege = 0;
  update_data(false);
}

void CUserAccountAdd::OnOk() {
  update_data(true);
  // A new account is checked as an enabled one, hence the 0. On refusal the page stays open with
  // its input, and the record has not been touched yet.
  if (ValidateRow(this, Candidate(m_name, m_password, m_confirm, 0), m_row) != 0) return;
  BmcUsrAcctRec& user = g_bmcUsrAcctRec[m_row];
  // OnDelete leaves this flag alone, so a row that was freed while disabled would otherwise make
  // the new account a disabled one.
  user.disabled = 0;
  TakeAccount(user, m_name, m_password, m_confirm, m_privilege);
  ReturnToList(true);
}

// ---- CUserAccountEdit ----

CUserAccountEdit::CUserAccountEdit(CSettingsPage* list, int row)
    : CListSubPage(IDD_USER_EDIT, list, row, IDC_USER_EDIT_NO_GROUP, IDC_USER_ENABLE) {
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {IDC_USER_EDIT_NO_GROUP},
                {IDC_USER_EDIT_USER_NAME_REQUIRED, IDC_USER_EDIT_PASSWORD_REQUIRED,
                 IDC_USER_EDIT_CONFIRM_PASSWORD_REQUIRED});
  });
  // One handler serves both radio buttons, because AccountRule looks at the state of the Enable
  // button and not at which one was clicked.
  for (int id : {IDC_USER_ENABLE, IDC_USER_DISABLE})
    on_command(id, BN_CLICKED, [this] { AccountRule(); });
  on_command(IDC_USER_EDIT_DEFAULT_BUTTON, BN_CLICKED, [this] { OnDefault(); });
  on_command(IDC_USER_EDIT_OK_BUTTON, BN_CLICKED, [this] { OnOk(); });
  on_command(IDC_USER_EDIT_CANCEL_BUTTON, BN_CLICKED, [this] { ReturnToList(false); });
}

bool CUserAccountEdit::on_init_dialog() {
  CListSubPage::on_init_dialog();
  PrepareAccountFields(this, IDC_USER_EDIT_USER_NAME, IDC_USER_EDIT_PASSWORD,
                       IDC_USER_EDIT_CONFIRM_PASSWORD, IDC_USER_EDIT_PRIVILEGE);
  const BmcUsrAcctRec& user = g_bmcUsrAcctRec[m_row];
  // The flag serves directly as the radio index: 0 selects Enable and 1 selects Disable.
  m_enable = static_cast<int>(user.disabled);
  m_name = record_text(user.name);
  // The stored password in both fields: OK without touching them keeps it.
  m_password = record_text(user.password);
  m_confirm = m_password;
  m_privilege = PrivilegeIndex(user.privilege);
  // The members must reach the controls before AccountRule runs, since that reads the Enable
  // button and not m_enable.
  update_data(false);
  AccountRule();
  return true;
}

void CUserAccountEdit::do_data_exchange(DataExchange& dx) {
  dx.radio(IDC_USER_ENABLE, m_enable);
  dx.text(IDC_USER_EDIT_USER_NAME, m_name);
  dx.text(IDC_USER_EDIT_PASSWORD, m_password);
  dx.text(IDC_USER_EDIT_CONFIRM_PASSWORD, m_confirm);
  dx.combo_index(IDC_USER_EDIT_PRIVILEGE, m_privilege);
}

// Resets the page to an enabled administrator with empty fields, not to the stored account. Only a
// later OK changes the row, and its check sees the empty fields.
void CUserAccountEdit::OnDefault() {
  m_enable = 0;
  m_name.clear();
  m_password.clear();
  m_confirm.clear();
  m_privilege = 0;
  update_data(false);
  AccountRule();
}

void CUserAccountEdit::OnOk() {
  update_data(true);
  // A radio index other than 0 counts as disabled, so the record gets just 0 or 1.
  const uint32_t disabled = m_enable == 0 ? 0 : 1;
  // The flag goes into the check too, so the validator knows whether it is looking at a disabled
  // account.
  if (ValidateRow(this, Candidate(m_name, m_password, m_confirm, disabled), m_row) != 0) return;
  BmcUsrAcctRec& user = g_bmcUsrAcctRec[m_row];
  // Written in both cases. For a disabled account it is the only thing that changes, and whatever
  // was typed in the fields is dropped.
  user.disabled = disabled;
  // A disabled account keeps its stored name, password and privilege.
  if (disabled == 0) TakeAccount(user, m_name, m_password, m_confirm, m_privilege);
  ReturnToList(true);
}

void CUserAccountEdit::AccountRule() {
  // Takes the state from the button itself, so it is right after a click, when the members have
  // not been updated yet.
  enable_list(kAccountFields, get_check(IDC_USER_ENABLE) != 0);
}

// ---- CUserAccount ----

CUserAccount::CUserAccount() : CSettingsPage(IDD_USER_ACCOUNT) {
  // Fills the rows from the record whenever the page is shown, so changes made elsewhere in the
  // record appear.
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) -> intptr_t {
    Refresh(true);
    return 0;
  });
  HandlePageEnable(this, kListControls);
  on_ctl_color([](int id, ColorContext& dc) { ColorLabels(id, dc, {IDC_USER_ACCOUNT_GROUP}, {}); });
  for (int row = 0; row < settings::kUserCount; ++row) {
    // The row is captured by value, so each button keeps its own number after the loop has moved
    // on.
    on_command(kFirstEdit + row, BN_CLICKED, [this, row] { OnEdit(row); });
    on_command(kFirstDelete + row, BN_CLICKED, [this, row] { OnDelete(row); });
  }
}

CUserAccount::~CUserAccount() = default;

// Destroys the sub-pages together with input that was not confirmed. It may be called when none is
// open; afterwards AddPage and EditPage give null.
void CUserAccount::CloseSubPages() {
  m_addPage.reset();
  m_editPage.reset();
}

// Brings the rows in line with the record. With rewrite false the texts stay and only the enabling
// is renewed.
void CUserAccount::Refresh(bool rewrite) {
  for (int row = 0; row < settings::kUserCount; ++row) {
    const BmcUsrAcctRec& user = g_bmcUsrAcctRec[row];
    const bool used = user.name[0] != '\0';
    if (rewrite) {
      set_text(kFirstName + row, record_text(user.name));
      // A free row has privilege 0, which would read as administrator, so its text is left blank.
      set_text(kFirstPrivilege + row, used ? PrivilegeText(user.privilege) : std::string());
    }
    // A disabled account is greyed, but its Edit and Delete buttons still work.
    enable(kFirstName + row, user.disabled != 1);
    enable(kFirstPrivilege + row, user.disabled != 1);
    // Only Delete depends on the row being in use. Edit is left alone, because on a free row it
    // adds an account.
    enable(kFirstDelete + row, used);
  }
}

void CUserAccount::OnEdit(int row) {
  // The name alone decides, so a disabled account opens the edit page like an enabled one.
  if (g_bmcUsrAcctRec[row].name[0] != '\0') {
    // The assignment destroys an earlier edit page, so pointers to that one are no longer valid.
    m_editPage = std::make_unique<CUserAccountEdit>(this, row);
    m_editPage->Open();
  } else {
    m_addPage = std::make_unique<CUserAccountAdd>(this, row);
    m_addPage->Open();
  }
}

void CUserAccount::OnDelete(int row) {
  // Unless the user confirms, neither the row nor the record is touched.
  if (!AskOverPage(this, IDS_CONFIRM_DELETE_USER)) return;
  set_text(kFirstName + row, "");
  set_text(kFirstPrivilege + row, "");
  BmcUsrAcctRec& user = g_bmcUsrAcctRec[row];
  // Clears the whole field and not just its first byte, so no rest of the old name stays behind.
  // From here on the row counts as free.
  std::memset(user.name, 0, sizeof user.name);
  user.privilege = 0;
  // The row's Delete button is about to be disabled: the focus goes back to its Edit button.
  set_focus(kFirstEdit + row);
  // The texts were cleared above, so only the enabling is renewed. It must follow the clearing of
  // the name, which is what turns the Delete button off.
  Refresh(false);
}
