#include "gui/directory_pages.h"

#include <iterator>

#include "common/message_list.h"
#include "common/record_text.h"
#include "common/validate_users.h"
#include "gui/desktop_facts.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

namespace {

constexpr uint32_t IDS_ADD_GROUP = 615;
constexpr uint32_t IDS_EDIT_GROUP = 616;
constexpr uint32_t IDS_LDAP_DISABLED = 620;
constexpr uint32_t IDS_AD_DISABLED = 621;
constexpr uint32_t IDS_DELETE_GROUP = 622;

constexpr int kRows = 5;


}  // namespace

// ---- Group pages ----

CActiveDirectory::CActiveDirectory() : CSettingsPage(601) {}

CLdap::CLdap() : CSettingsPage(6131) {}

// ---- CActiveDirectoryProperty ----

namespace {

constexpr int kAdControls[] = {6130, 6132, 6133, 6134, 6196, 6001, 6197, 6003, 6135,
                               6136, 6137, 6138, 6139, 6140, 6141, 6142, 6145, 6148,
                               6143, 6146, 6149, 6144, 6147, 6150, 0};
constexpr int kAdFields[] = {6196, 6001, 6197, 6003, 6135, 6136, 6137, 6138, 6139, 6140, 6141,
                             6142, 6145, 6148, 6143, 6146, 6149, 6144, 6147, 6150, 0};
constexpr int kControllerBoxes[] = {6142, 6143, 6144};
constexpr int kControllerFields[3][3] = {{6145, 6148, 0}, {6146, 6149, 0}, {6147, 6150, 0}};
constexpr int kControllerEdits[] = {6148, 6149, 6150};

constexpr char kUnsetAddress[] = "0.0.0.0";

void ColorAdLabels(int id, ColorContext& dc) {
  ColorLabels(id, dc, {6130, 6151, 6205}, {6136, 6139, 6145, 6146, 6147, 6203, 6204});
}

}  // namespace

CActiveDirectoryProperty::CActiveDirectoryProperty() : CSettingsPage(604) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  HandlePageEnable(this, kAdControls);
  on_ctl_color(ColorAdLabels);
  for (int id : {6133, 6134}) on_command(id, BN_CLICKED, [this] { AuthenticationRule(); });
  for (int n = 0; n < 3; ++n) {
    on_command(kControllerBoxes[n], BN_CLICKED, [this, n] { ControllerRule(n); });
  }
}

bool CActiveDirectoryProperty::on_init_dialog() {
  const std::pair<int, int> limits[] = {{6001, 64}, {6003, 127}, {6137, 255}, {6140, 3},
                                        {6148, 15}, {6149, 15},  {6150, 15}};
  for (auto [id, limit] : limits) set_limit(id, limit);
  return true;
}

void CActiveDirectoryProperty::do_data_exchange(DataExchange& dx) {
  dx.radio(6133, m_valid);
  dx.text(6001, m_user);
  dx.text(6003, m_password);
  dx.text(6137, m_domain);
  dx.text(6140, m_timeout);
  for (int n = 0; n < 3; ++n) {
    dx.check(kControllerBoxes[n], m_dcChecked[n]);
    dx.text(kControllerEdits[n], m_dc[n]);
  }
}

intptr_t CActiveDirectoryProperty::OnShow() {
  send_message(WM_VSCROLL, SB_TOP, 0);
  const BmcUsrActdPropRec& rec = g_bmcUsrActdPropRec;
  m_valid = static_cast<int>(rec.valid);
  m_user = record_text(rec.user);
  m_password = record_text(rec.password);
  m_domain = record_text(rec.domain);
  m_timeout = record_text(rec.timeout);
  for (int n = 0; n < 3; ++n) {
    m_dcChecked[n] = rec.dcEmpty[n] == 0 ? 1 : 0;
    m_dc[n] = record_text(rec.dc[n]);
  }
  update_data(false);
  AuthenticationRule();
  return 0;
}

intptr_t CActiveDirectoryProperty::OnStore() {
  update_data(true);
  BmcUsrActdPropRec& rec = g_bmcUsrActdPropRec;
  rec.valid = static_cast<uint32_t>(m_valid);
  PutField(rec.user, m_user);
  PutField(rec.password, m_password);
  PutField(rec.domain, m_domain);
  PutField(rec.timeout, m_timeout);
  for (int n = 0; n < 3; ++n) {
    PutField(rec.dc[n], m_dc[n]);
    rec.dcEmpty[n] = m_dcChecked[n] != 0 ? 0 : 1;
  }
  MessageList list = nullptr;
  const int result = check_ActiveDirectoryInput(rec, &list);
  return ReportValidation(this, result, list);
}

intptr_t CActiveDirectoryProperty::OnDefault() {
  m_valid = 1;
  m_user.clear();
  m_password.clear();
  m_domain.clear();
  m_timeout = "120";
  for (int n = 0; n < 3; ++n) {
    m_dcChecked[n] = n == 0 ? 1 : 0;
    m_dc[n] = kUnsetAddress;
  }
  update_data(false);
  AuthenticationRule();
  return 0;
}

void CActiveDirectoryProperty::AuthenticationRule() {
  const bool on = get_check(6133) != 0;
  enable_list(kAdFields, on);
  if (on) {
    for (int n = 0; n < 3; ++n) ControllerRule(n);
  }
}

void CActiveDirectoryProperty::ControllerRule(int n) {
  enable_list(kControllerFields[n], get_check(kControllerBoxes[n]) != 0);
}

// ---- CLdapProperty ----

namespace {

constexpr int kLdapControls[] = {603,  6111, 6112, 6113, 6114, 6115, 6116, 6117, 6118, 6119, 6120,
                                 6122, 6121, 6123, 6124, 6125, 6126, 6127, 6128, 6129, 0};
constexpr int kLdapFields[] = {6114, 6115, 6116, 6117, 6118, 6119, 6120, 6122, 6121,
                               6123, 6124, 6125, 6126, 6127, 6128, 6129, 0};

void ColorLdapLabels(int id, ColorContext& dc) {
  ColorLabels(id, dc, {603, 6207, 6243}, {6115, 6118, 6121, 6125, 6128, 6245, 6247});
}

}  // namespace

CLdapProperty::CLdapProperty() : CSettingsPage(609) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  HandlePageEnable(this, kLdapControls);
  on_ctl_color(ColorLdapLabels);
  for (int id : {6112, 6113}) on_command(id, BN_CLICKED, [this] { LdapRule(); });
}

bool CLdapProperty::on_init_dialog() {
  const std::pair<int, int> limits[] = {{6116, 15}, {6119, 5}, {6123, 62}, {6126, 62}, {6129, 31}};
  for (auto [id, limit] : limits) set_limit(id, limit);
  return true;
}

void CLdapProperty::do_data_exchange(DataExchange& dx) {
  dx.radio(6112, m_valid);
  dx.text(6116, m_addr);
  dx.text(6119, m_port);
  dx.text(6123, m_searchBase);
  dx.text(6126, m_bindDomain);
  dx.text(6129, m_bindPassword);
}

intptr_t CLdapProperty::OnShow() {
  const BmcUsrLdapPropRec& rec = g_bmcUsrLdapPropRec;
  m_valid = static_cast<int>(rec.valid);
  m_addr = record_text(rec.addr);
  m_port = record_text(rec.port);
  m_searchBase = record_text(rec.searchBase);
  m_bindDomain = record_text(rec.bindDomain);
  m_bindPassword = record_text(rec.bindPassword);
  update_data(false);
  LdapRule();
  return 0;
}

intptr_t CLdapProperty::OnStore() {
  update_data(true);
  BmcUsrLdapPropRec& rec = g_bmcUsrLdapPropRec;
  rec.valid = static_cast<uint32_t>(m_valid);
  PutField(rec.addr, m_addr);
  PutField(rec.port, m_port);
  PutField(rec.searchBase, m_searchBase);
  PutField(rec.bindDomain, m_bindDomain);
  PutField(rec.bindPassword, m_bindPassword);
  MessageList list = nullptr;
  const int result = check_LdapInput(rec, &list);
  return ReportValidation(this, result, list);
}

intptr_t CLdapProperty::OnDefault() {
  m_valid = 1;
  m_addr = kUnsetAddress;
  m_port = "389";
  m_searchBase.clear();
  m_bindDomain.clear();
  m_bindPassword.clear();
  update_data(false);
  LdapRule();
  return 0;
}

void CLdapProperty::LdapRule() { enable_list(kLdapFields, get_check(6112) != 0); }

// ---- Group lists and their sub-pages ----

struct DirectoryGroupLayout {
  // The list page.
  int listTemplate;
  const int* allControls;
  void (*colorLabels)(int id, ColorContext& dc);
  int nameField, secondField, privilegeField, editButton;  // of row 0; row i adds i
  int deleteButtons[kRows];
  uint32_t disabledMessage;
  // The LDAP list rewrites its rows once more after opening the sub-page.
  bool refreshAfterEdit;
  // The sub-page.
  int editTemplate;
  int box, status, nameEdit, secondEdit, secondLimit, privilegeList;
  int defaultButton, okButton, cancelButton;
  // The records.
  const uint32_t* propertyValid;
  std::string (*name)(int row);
  std::string (*second)(int row);
  uint32_t (*privilege)(int row);
  int (*check)(const std::string& name, const std::string& second, MessageList* list);
  void (*store)(int row, const std::string& name, const std::string& second, uint32_t privilege);
  DirectoryGroupEdit* (*makeEdit)(DirectoryGroupList& list, int row);
};

namespace {

constexpr int kAdListControls[] = {6151, 6152, 6158, 6164, 6170, 6176, 6153, 6154, 6155, 6156,
                                   6157, 6159, 6160, 6161, 6162, 6163, 6165, 6166, 6167, 6168,
                                   6169, 6171, 6172, 6173, 6174, 6175, 6177, 6178, 6179, 6180,
                                   6181, 6182, 6183, 6185, 6186, 6187, 0};
constexpr int kLdapListControls[] = {6207, 6208, 6209, 6210, 6211, 6212, 6213, 6214, 6215, 6216,
                                     6217, 6218, 6219, 6220, 6221, 6222, 6223, 6224, 6225, 6226,
                                     6227, 6228, 6229, 6230, 6231, 6242, 6232, 6233, 6234, 6235,
                                     6236, 6237, 6238, 6239, 6240, 6241, 0};

// A candidate row as the validators see it: the privilege is not theirs to judge.
template <typename Rec, size_t N>
int CheckCandidate(const std::string& name, char (Rec::*second)[N], const std::string& text,
                   int (*check)(Rec, MessageList*), MessageList* list) {
  Rec candidate{};
  PutField(candidate.name, name);
  PutField(candidate.*second, text);
  candidate.privilege = 0;
  return check(candidate, list);
}

template <typename Rec, size_t N>
void StoreRow(Rec& rec, char (Rec::*second)[N], const std::string& name, const std::string& text,
              uint32_t privilege) {
  PutField(rec.name, name);
  PutField(rec.*second, text);
  rec.privilege = privilege;
}

const DirectoryGroupLayout kAdGroups = {
    .listTemplate = 602,
    .allControls = kAdListControls,
    .colorLabels = ColorAdLabels,
    .nameField = 6159,
    .secondField = 6165,
    .privilegeField = 6171,
    .editButton = 6177,
    .deleteButtons = {6182, 6183, 6185, 6186, 6187},
    .disabledMessage = IDS_AD_DISABLED,
    .refreshAfterEdit = false,
    .editTemplate = 605,
    .box = 6205,
    .status = 6206,
    .nameEdit = 6198,
    .secondEdit = 6199,
    .secondLimit = 255,
    .privilegeList = 6200,
    .defaultButton = 6007,
    .okButton = 6008,
    .cancelButton = 6009,
    .propertyValid = &g_bmcUsrActdPropRec.valid,
    .name = [](int row) { return record_text(g_bmcUsrActdGrpRec[row].name); },
    .second = [](int row) { return record_text(g_bmcUsrActdGrpRec[row].domain); },
    .privilege = [](int row) { return g_bmcUsrActdGrpRec[row].privilege; },
    .check =
        [](const std::string& name, const std::string& second, MessageList* list) {
          return CheckCandidate(name, &BmcUsrActdGrpRec::domain, second,
                                check_ActiveDirectoryGroupInput, list);
        },
    .store =
        [](int row, const std::string& name, const std::string& second, uint32_t privilege) {
          StoreRow(g_bmcUsrActdGrpRec[row], &BmcUsrActdGrpRec::domain, name, second, privilege);
        },
    .makeEdit = [](DirectoryGroupList& list, int row) -> DirectoryGroupEdit* {
      return new CActiveDirectoryGroupEdit(list, row);
    },
};

const DirectoryGroupLayout kLdapGroups = {
    .listTemplate = 610,
    .allControls = kLdapListControls,
    .colorLabels = ColorLdapLabels,
    .nameField = 6215,
    .secondField = 6221,
    .privilegeField = 6227,
    .editButton = 6232,
    .deleteButtons = {6237, 6238, 6239, 6240, 6241},
    .disabledMessage = IDS_LDAP_DISABLED,
    .refreshAfterEdit = true,
    .editTemplate = 611,
    .box = 6243,
    .status = 6244,
    .nameEdit = 6246,
    .secondEdit = 6248,
    .secondLimit = 62,
    .privilegeList = 6093,
    .defaultButton = 6010,
    .okButton = 6011,
    .cancelButton = 6012,
    .propertyValid = &g_bmcUsrLdapPropRec.valid,
    .name = [](int row) { return record_text(g_bmcUsrLdapGrpRec[row].name); },
    .second = [](int row) { return record_text(g_bmcUsrLdapGrpRec[row].searchBase); },
    .privilege = [](int row) { return g_bmcUsrLdapGrpRec[row].privilege; },
    .check =
        [](const std::string& name, const std::string& second, MessageList* list) {
          return CheckCandidate(name, &BmcUsrLdapGrpRec::searchBase, second, check_LdapGroupInput,
                                list);
        },
    .store =
        [](int row, const std::string& name, const std::string& second, uint32_t privilege) {
          StoreRow(g_bmcUsrLdapGrpRec[row], &BmcUsrLdapGrpRec::searchBase, name, second, privilege);
        },
    .makeEdit = [](DirectoryGroupList& list, int row) -> DirectoryGroupEdit* {
      return new CLdapGroupEdit(list, row);
    },
};

}  // namespace

DirectoryGroupList::DirectoryGroupList(const DirectoryGroupLayout& layout)
    : CSettingsPage(layout.listTemplate), m_layout(layout) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  HandlePageEnable(this, layout.allControls);
  on_ctl_color(layout.colorLabels);
  for (int row = 0; row < kRows; ++row) {
    on_command(layout.editButton + row, BN_CLICKED, [this, row] { OnEdit(row); });
    on_command(layout.deleteButtons[row], BN_CLICKED, [this, row] { OnDelete(row); });
  }
}

DirectoryGroupList::~DirectoryGroupList() = default;

void DirectoryGroupList::CloseSubPages() { m_subPage.reset(); }

intptr_t DirectoryGroupList::OnShow() {
  if (*m_layout.propertyValid != 1) {
    Refresh(true);
    update_data(false);
    return 0;
  }
  WarnOverPage(this, m_layout.disabledMessage);
  enable_list(m_layout.allControls, false);
  EnableApplyButton(this, 0);
  return 0;
}

void DirectoryGroupList::Refresh(bool texts) {
  for (int row = 0; row < kRows; ++row) {
    const std::string name = m_layout.name(row);
    if (texts) {
      set_text(m_layout.nameField + row, name);
      set_text(m_layout.secondField + row, name.empty() ? "" : m_layout.second(row));
      set_text(m_layout.privilegeField + row,
               name.empty() ? "" : PrivilegeText(m_layout.privilege(row)));
    }
    for (int id : {m_layout.nameField + row, m_layout.secondField + row,
                   m_layout.privilegeField + row, m_layout.deleteButtons[row]}) {
      enable(id, !name.empty());
    }
  }
}

void DirectoryGroupList::OnEdit(int row) {
  m_row = row;
  m_subPage.reset(m_layout.makeEdit(*this, row));
  m_subPage->Open();
  if (m_layout.refreshAfterEdit) Refresh(true);
}

void DirectoryGroupList::OnDelete(int row) {
  m_row = row;
  if (!AskOverPage(this, IDS_DELETE_GROUP)) return;
  for (int id : {m_layout.nameField, m_layout.secondField, m_layout.privilegeField}) {
    set_text(id + row, "");
  }
  m_layout.store(row, "", "", 0);
  // The row's Delete button is about to go grey; its Edit button is the control before it.
  set_focus(m_layout.editButton + row);
  Refresh(false);
}

CActiveDirectoryGroup::CActiveDirectoryGroup() : DirectoryGroupList(kAdGroups) {}

CLdapGroup::CLdapGroup() : DirectoryGroupList(kLdapGroups) {}

DirectoryGroupEdit::DirectoryGroupEdit(DirectoryGroupList& list, int row,
                                       const DirectoryGroupLayout& layout)
    : CListSubPage(layout.editTemplate, &list, row, layout.box, layout.nameEdit),
      m_layout(layout) {
  on_ctl_color(layout.colorLabels);
  on_command(layout.defaultButton, BN_CLICKED, [this] { OnDefault(); });
  on_command(layout.okButton, BN_CLICKED, [this] { OnOk(); });
  on_command(layout.cancelButton, BN_CLICKED, [this] { ReturnToList(false); });
}

bool DirectoryGroupEdit::on_init_dialog() {
  CListSubPage::on_init_dialog();
  set_limit(m_layout.nameEdit, 255);
  set_limit(m_layout.secondEdit, m_layout.secondLimit);
  AddPrivilegeNames(this, m_layout.privilegeList);
  m_name = m_layout.name(m_row);
  if (!m_name.empty()) {
    m_second = m_layout.second(m_row);
    // A privilege the list does not hold shows as a user, as in the list.
    const uint32_t privilege = m_layout.privilege(m_row);
    m_privilege = PrivilegeIndex(privilege);
    set_text(m_layout.status, LoadProgramString(IDS_EDIT_GROUP));
  } else {
    m_second.clear();
    m_privilege = 0;
    set_text(m_layout.status, LoadProgramString(IDS_ADD_GROUP));
  }
  update_data(false);
  return true;
}

void DirectoryGroupEdit::do_data_exchange(DataExchange& dx) {
  dx.text(m_layout.nameEdit, m_name);
  dx.text(m_layout.secondEdit, m_second);
  dx.combo_index(m_layout.privilegeList, m_privilege);
}

void DirectoryGroupEdit::OnDefault() {
  m_name.clear();
  m_second.clear();
  m_privilege = 0;
  update_data(false);
}

void DirectoryGroupEdit::OnOk() {
  update_data(true);
  MessageList list = nullptr;
  const int result = m_layout.check(m_name, m_second, &list);
  if (ReportValidation(this, result, list) != 0) return;
  m_layout.store(m_row, m_name, m_second,
                 static_cast<uint32_t>(combo_selection(m_layout.privilegeList)));
  ReturnToList(true);
}

CActiveDirectoryGroupEdit::CActiveDirectoryGroupEdit(DirectoryGroupList& list, int row)
    : DirectoryGroupEdit(list, row, kAdGroups) {}

CLdapGroupEdit::CLdapGroupEdit(DirectoryGroupList& list, int row)
    : DirectoryGroupEdit(list, row, kLdapGroups) {}
