#include "gui/user_pages.h"

#include <cstring>

#include "common/message_list.h"
#include "common/record_text.h"
#include "common/validate_users.h"
#include "gui/desktop_facts.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

namespace {

constexpr int IDS_CONFIRM_DELETE_USER = 623;

constexpr int kNameLimit = 15;
constexpr int kPasswordLimit = 19;

// Rows of the list: number, name, privilege, Edit and Delete, each from its first id.
constexpr int kFirstName = 6032;
constexpr int kFirstPrivilege = 6044;
constexpr int kFirstEdit = 6056;
constexpr int kFirstDelete = 6068;

constexpr int kListControls[] = {
    6080, 6016, 6017, 6018, 6019, 6020, 6021, 6022, 6023, 6024, 6025, 6026, 6027, 6028, 6029,
    6032, 6033, 6034, 6035, 6036, 6037, 6038, 6039, 6040, 6041, 6042, 6043, 6031, 6044, 6045,
    6046, 6047, 6048, 6049, 6050, 6051, 6052, 6053, 6054, 6055, 6030, 6056, 6057, 6058, 6059,
    6060, 6061, 6062, 6063, 6064, 6065, 6066, 6067, 6068, 6069, 6070, 6071, 6072, 6073, 6074,
    6075, 6076, 6077, 6078, 6079, 0};
constexpr int kAccountFields[] = {6254, 6255, 6261, 6256, 6257, 6262, 6258,
                                  6259, 6263, 6260, 6264, 0};

// The limits of the account's edits and the privileges of its drop-down list.
void PrepareAccountFields(Dialog* page, int name, int password, int confirm, int privilege) {
  page->set_limit(name, kNameLimit);
  page->set_limit(password, kPasswordLimit);
  page->set_limit(confirm, kPasswordLimit);
  AddPrivilegeNames(page, privilege);
}

void TakeAccount(BmcUsrAcctRec& user, const std::string& name, const std::string& password,
                 const std::string& confirm, int privilege) {
  PutField(user.name, name);
  PutField(user.password, password);
  PutField(user.confirm, confirm);
  user.privilege = static_cast<uint32_t>(privilege);
}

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
  const int result = check_UserAccountInput(candidate, g_bmcUsrAcctRec, row, &list);
  return ReportValidation(page, result, list);
}

}  // namespace

// ---- CUserManagement ----

CUserManagement::CUserManagement() : CSettingsPage(613) {}

// ---- CUserAccountAdd ----

CUserAccountAdd::CUserAccountAdd(CSettingsPage* list, int row)
    : CListSubPage(606, list, row, 6252, 6084) {
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {6252}, {6083, 6087, 6090});
  });
  on_command(6000, BN_CLICKED, [this] { OnDefault(); });
  on_command(6002, BN_CLICKED, [this] { OnOk(); });
  on_command(6004, BN_CLICKED, [this] { ReturnToList(false); });
}

bool CUserAccountAdd::on_init_dialog() {
  CListSubPage::on_init_dialog();
  PrepareAccountFields(this, 6084, 6085, 6088, 6091);
  OnDefault();
  return true;
}

void CUserAccountAdd::do_data_exchange(DataExchange& dx) {
  dx.text(6084, m_name);
  dx.text(6085, m_password);
  dx.text(6088, m_confirm);
  dx.combo_index(6091, m_privilege);
}

void CUserAccountAdd::OnDefault() {
  m_name.clear();
  m_password.clear();
  m_confirm.clear();
  m_privilege = 0;
  update_data(false);
}

void CUserAccountAdd::OnOk() {
  update_data(true);
  if (ValidateRow(this, Candidate(m_name, m_password, m_confirm, 0), m_row) != 0) return;
  BmcUsrAcctRec& user = g_bmcUsrAcctRec[m_row];
  user.disabled = 0;
  TakeAccount(user, m_name, m_password, m_confirm, m_privilege);
  ReturnToList(true);
}

// ---- CUserAccountEdit ----

CUserAccountEdit::CUserAccountEdit(CSettingsPage* list, int row)
    : CListSubPage(608, list, row, 6251, 6005) {
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {6251}, {6255, 6257, 6259});
  });
  for (int id : {6005, 6006}) on_command(id, BN_CLICKED, [this] { AccountRule(); });
  on_command(6013, BN_CLICKED, [this] { OnDefault(); });
  on_command(6014, BN_CLICKED, [this] { OnOk(); });
  on_command(6015, BN_CLICKED, [this] { ReturnToList(false); });
}

bool CUserAccountEdit::on_init_dialog() {
  CListSubPage::on_init_dialog();
  PrepareAccountFields(this, 6261, 6262, 6263, 6264);
  const BmcUsrAcctRec& user = g_bmcUsrAcctRec[m_row];
  m_enable = static_cast<int>(user.disabled);
  m_name = record_text(user.name);
  // The stored password in both fields: OK without touching them keeps it.
  m_password = record_text(user.password);
  m_confirm = m_password;
  m_privilege = PrivilegeIndex(user.privilege);
  update_data(false);
  AccountRule();
  return true;
}

void CUserAccountEdit::do_data_exchange(DataExchange& dx) {
  dx.radio(6005, m_enable);
  dx.text(6261, m_name);
  dx.text(6262, m_password);
  dx.text(6263, m_confirm);
  dx.combo_index(6264, m_privilege);
}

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
  const uint32_t disabled = m_enable == 0 ? 0 : 1;
  if (ValidateRow(this, Candidate(m_name, m_password, m_confirm, disabled), m_row) != 0) return;
  BmcUsrAcctRec& user = g_bmcUsrAcctRec[m_row];
  user.disabled = disabled;
  // A disabled account keeps its stored name, password and privilege.
  if (disabled == 0) TakeAccount(user, m_name, m_password, m_confirm, m_privilege);
  ReturnToList(true);
}

void CUserAccountEdit::AccountRule() { enable_list(kAccountFields, get_check(6005) != 0); }

// ---- CUserAccount ----

CUserAccount::CUserAccount() : CSettingsPage(600) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) -> intptr_t {
    Refresh(true);
    return 0;
  });
  HandlePageEnable(this, kListControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {6080}, {});
  });
  for (int row = 0; row < settings::kUserCount; ++row) {
    on_command(kFirstEdit + row, BN_CLICKED, [this, row] { OnEdit(row); });
    on_command(kFirstDelete + row, BN_CLICKED, [this, row] { OnDelete(row); });
  }
}

CUserAccount::~CUserAccount() = default;

void CUserAccount::CloseSubPages() {
  m_addPage.reset();
  m_editPage.reset();
}

void CUserAccount::Refresh(bool rewrite) {
  for (int row = 0; row < settings::kUserCount; ++row) {
    const BmcUsrAcctRec& user = g_bmcUsrAcctRec[row];
    const bool used = user.name[0] != '\0';
    if (rewrite) {
      set_text(kFirstName + row, record_text(user.name));
      set_text(kFirstPrivilege + row, used ? PrivilegeText(user.privilege) : std::string());
    }
    enable(kFirstName + row, user.disabled != 1);
    enable(kFirstPrivilege + row, user.disabled != 1);
    enable(kFirstDelete + row, used);
  }
}

void CUserAccount::OnEdit(int row) {
  if (g_bmcUsrAcctRec[row].name[0] != '\0') {
    m_editPage = std::make_unique<CUserAccountEdit>(this, row);
    m_editPage->Open();
  } else {
    m_addPage = std::make_unique<CUserAccountAdd>(this, row);
    m_addPage->Open();
  }
}

void CUserAccount::OnDelete(int row) {
  if (!AskOverPage(this, IDS_CONFIRM_DELETE_USER)) return;
  set_text(kFirstName + row, "");
  set_text(kFirstPrivilege + row, "");
  BmcUsrAcctRec& user = g_bmcUsrAcctRec[row];
  std::memset(user.name, 0, sizeof user.name);
  user.privilege = 0;
  // The row's Delete button is about to be disabled: the focus goes back to its Edit button.
  set_focus(kFirstEdit + row);
  Refresh(false);
}
