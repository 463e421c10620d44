/*
 * Edits the BMC's Active Directory and LDAP settings held in global records. The two property
 * pages copy the record to members and controls on WM_PAGE_SHOW, and on WM_PAGE_STORE copy them
 * back and check them. The two group lists and their edit sub-pages share one implementation, and
 * a DirectoryGroupLayout supplies the control ids, limits and record access for each directory. A
 * group edit or delete changes the record at once, and nothing here sends a record to the BMC. The
 * group lists depend on the property record, whose valid field decides whether they can be used.
 */
#include "gui/directory_pages.h"

#include <iterator>

#include "common/message_list.h"
#include "common/record_text.h"
#include "common/validate_users.h"
#include "gui/desktop_facts.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "gui/resources/ids/active_directory_group_edit_ids.h"
#include "gui/resources/ids/active_directory_group_ids.h"
#include "gui/resources/ids/active_directory_ids.h"
#include "gui/resources/ids/active_directory_property_ids.h"
#include "gui/resources/ids/ldap_group_edit_ids.h"
#include "gui/resources/ids/ldap_group_ids.h"
#include "gui/resources/ids/ldap_ids.h"
#include "gui/resources/ids/ldap_property_ids.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

namespace {

// Row numbers run from 0 to 4 and index the group records as well as the controls, so a change
// here needs matching records, control ids and delete button lists.
constexpr int kRows = 5;

}  // namespace

// ---- Group pages ----

CActiveDirectory::CActiveDirectory() : CSettingsPage(IDD_ACTIVE_DIRECTORY) {}

CLdap::CLdap() : CSettingsPage(IDD_LDAP) {}

// ---- CActiveDirectoryProperty ----

namespace {

// Everything on the page, as a list ended by 0. The list is handed on without a length, so the 0
// must stay last.
constexpr int kAdControls[] = {IDC_AD_PROP_PROPERTY_GROUP,
                               IDC_ACTIVE_DIRECTORY_AUTHENTICATION_LABEL,
                               IDC_ACTIVE_DIRECTORY_AUTHENTICATION_ENABLE,
                               IDC_ACTIVE_DIRECTORY_AUTHENTICATION_DISABLE,
                               IDC_AUTHENTICATION_USER_LABEL,
                               IDC_AUTHENTICATION_USER,
                               IDC_AUTHENTICATION_PASSWORD_LABEL,
                               IDC_AUTHENTICATION_PASSWORD,
                               IDC_USER_DOMAIN_NAME_LABEL,
                               IDC_USER_DOMAIN_NAME_REQUIRED,
                               IDC_USER_DOMAIN_NAME,
                               IDC_AD_PROP_TIMEOUT_LABEL,
                               IDC_AD_PROP_TIMEOUT_REQUIRED,
                               IDC_AD_PROP_TIMEOUT,
                               IDC_AD_PROP_TIMEOUT_RANGE,
                               IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS1_CHECK,
                               IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS1_REQUIRED,
                               IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS1,
                               IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS2_CHECK,
                               IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS2_REQUIRED,
                               IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS2,
                               IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS3_CHECK,
                               IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS3_REQUIRED,
                               IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS3,
                               0};
// The page's controls without the group box, the authentication label and its two radio buttons.
// Leaving those out lets the user switch authentication back on after the fields have gone grey.
constexpr int kAdFields[] = {IDC_AUTHENTICATION_USER_LABEL,
                             IDC_AUTHENTICATION_USER,
                             IDC_AUTHENTICATION_PASSWORD_LABEL,
                             IDC_AUTHENTICATION_PASSWORD,
                             IDC_USER_DOMAIN_NAME_LABEL,
                             IDC_USER_DOMAIN_NAME_REQUIRED,
                             IDC_USER_DOMAIN_NAME,
                             IDC_AD_PROP_TIMEOUT_LABEL,
                             IDC_AD_PROP_TIMEOUT_REQUIRED,
                             IDC_AD_PROP_TIMEOUT,
                             IDC_AD_PROP_TIMEOUT_RANGE,
                             IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS1_CHECK,
                             IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS1_REQUIRED,
                             IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS1,
                             IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS2_CHECK,
                             IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS2_REQUIRED,
                             IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS2,
                             IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS3_CHECK,
                             IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS3_REQUIRED,
                             IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS3,
                             0};
// This table and the two below share the index n, 0 to 2, with dc and dcEmpty in the record, so
// their order must stay the same.
constexpr int kControllerBoxes[] = {IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS1_CHECK,
                                    IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS2_CHECK,
                                    IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS3_CHECK};
// What one check box governs, ended by 0 in each row. The box itself is not listed, or clearing it
// would grey it and it could not be ticked again.
constexpr int kControllerFields[3][3] = {
    {IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS1_REQUIRED, IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS1, 0},
    {IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS2_REQUIRED, IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS2, 0},
    {IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS3_REQUIRED, IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS3, 0}};
constexpr int kControllerEdits[] = {IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS1,
                                    IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS2,
                                    IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS3};

// The address that Defaults puts in the controller fields here and in the LDAP server field.
constexpr char kUnsetAddress[] = "0.0.0.0";

// One function serves the property page, the group list and the edit sub-page, so the lists mix
// control ids from three templates. The first list holds the group boxes and the second the marks
// of required fields.
void ColorAdLabels(int id, ColorContext& dc) {
  ColorLabels(id, dc, {IDC_AD_PROP_PROPERTY_GROUP, IDC_AD_GROUP, IDC_AD_GROUP_EDIT_GROUP},
              {IDC_USER_DOMAIN_NAME_REQUIRED, IDC_AD_PROP_TIMEOUT_REQUIRED,
               IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS1_REQUIRED,
               IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS2_REQUIRED,
               IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS3_REQUIRED,
               IDC_AD_GROUP_EDIT_GROUP_NAME_REQUIRED, IDC_GROUP_DOMAIN_REQUIRED});
}

}  // namespace

CActiveDirectoryProperty::CActiveDirectoryProperty()
    : CSettingsPage(IDD_ACTIVE_DIRECTORY_PROPERTY) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  HandlePageEnable(this, kAdControls);
  on_ctl_color(ColorAdLabels);
  // Both radio buttons run the same rule, because it reads the state of the Enable button and does
  // not depend on which one was clicked.
  for (int id :
       {IDC_ACTIVE_DIRECTORY_AUTHENTICATION_ENABLE, IDC_ACTIVE_DIRECTORY_AUTHENTICATION_DISABLE})
    on_command(id, BN_CLICKED, [this] { AuthenticationRule(); });
  for (int n = 0; n < 3; ++n) {
    on_command(kControllerBoxes[n], BN_CLICKED, [this, n] { ControllerRule(n); });
  }
}

bool CActiveDirectoryProperty::on_init_dialog() {
  const std::pair<int, int> limits[] = {{IDC_AUTHENTICATION_USER, 64},
                                        {IDC_AUTHENTICATION_PASSWORD, 127},
                                        {IDC_USER_DOMAIN_NAME, 255},
                                        {IDC_AD_PROP_TIMEOUT, 3},
                                        {IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS1, 15},
                                        {IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS2, 15},
                                        {IDC_DOMAIN_CONTROLLER_SERVER_ADDRESS3, 15}};
  for (auto [id, limit] : limits) set_limit(id, limit);
  return true;
}

// Serves both directions: update_data(false) writes the members to the controls and
// update_data(true) reads them back. The radio value counts from the Enable button, so m_valid is
// 0 for enabled and 1 for disabled.
void CActiveDirectoryProperty::do_data_exchange(DataExchange& dx) {
  dx.radio(IDC_ACTIVE_DIRECTORY_AUTHENTICATION_ENABLE, m_valid);
  dx.text(IDC_AUTHENTICATION_USER, m_user);
  dx.text(IDC_AUTHENTICATION_PASSWORD, m_password);
  dx.text(IDC_USER_DOMAIN_NAME, m_domain);
  dx.text(IDC_AD_PROP_TIMEOUT, m_timeout);
  for (int n = 0; n < 3; ++n) {
    dx.check(kControllerBoxes[n], m_dcChecked[n]);
    dx.text(kControllerEdits[n], m_dc[n]);
  }
}

intptr_t CActiveDirectoryProperty::OnShow() {
  // A page scrolled down at its last use starts at the top again.
  send_message(WM_VSCROLL, SB_TOP, 0);
  const BmcUsrActdPropRec& rec = g_bmcUsrActdPropRec;
  m_valid = static_cast<int>(rec.valid);
  m_user = record_text(rec.user);
  m_password = record_text(rec.password);
  m_domain = record_text(rec.domain);
  m_timeout = record_text(rec.timeout);
  for (int n = 0; n < 3; ++n) {
    // The record marks an unused controller while the page marks a used one, so the value is
    // turned round: dcEmpty 0 ticks the box. OnStore turns it back.
    m_dcChecked[n] = rec.dcEmpty[n] == 0 ? 1 : 0;
    m_dc[n] = record_text(rec.dc[n]);
  }
  // The controls are filled before the rule runs, since the rule reads the radio button and check
  // boxes and not the members.
  update_data(false);
  AuthenticationRule();
  return 0;
}

intptr_t CActiveDirectoryProperty::OnStore() {
  // The controls are read first; otherwise the record would get the values from the last show or
  // default.
  update_data(true);
  BmcUsrActdPropRec& rec = g_bmcUsrActdPropRec;
  rec.valid = static_cast<uint32_t>(m_valid);
  PutField(rec.user, m_user);
  PutField(rec.password, m_password);
  PutField(rec.domain, m_domain);
  PutField(rec.timeout, m_timeout);
  for (int n = 0; n < 3; ++n) {
    // The address is stored even when its box is clear. Only dcEmpty says that it is unused, so
    // the text is still there when the page is shown again.
    PutField(rec.dc[n], m_dc[n]);
    rec.dcEmpty[n] = m_dcChecked[n] != 0 ? 0 : 1;
  }
  MessageList list = nullptr;
  // The check works on the shared record, which therefore already holds the entered values when
  // one of them is refused. The returned value tells the sender of the message whether the input
  // passed; 0 means that it did.
  const int result = check_ActiveDirectoryInput(rec, &list);
  return ReportValidation(this, result, list);
}

// Changes only the members and controls; the record keeps its values until OnStore. Authentication
// is set to disabled, so the fields show the defaults but are grey. The first controller is ticked
// and the other two are clear.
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
  const bool on = get_check(IDC_ACTIVE_DIRECTORY_AUTHENTICATION_ENABLE) != 0;
  // The whole list is switched first, which also enables the addresses of controllers whose box is
  // clear; ControllerRule then greys those again. With only the first box ticked, addresses 2 and
  // 3 go on and straight off. When authentication is off the second step is skipped, because a
  // ticked box would bring its address back to life.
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

// The whole LDAP property page, ended by 0.
constexpr int kLdapControls[] = {IDC_LDAP_PROP_PROPERTY_GROUP,
                                 IDC_LDAP_AUTHENTICATION_LABEL,
                                 IDC_LDAP_AUTHENTICATION_ENABLE,
                                 IDC_LDAP_AUTHENTICATION_DISABLE,
                                 IDC_LDAP_PROP_IP_ADDRESS_LABEL,
                                 IDC_LDAP_PROP_IP_ADDRESS_REQUIRED,
                                 IDC_LDAP_PROP_IP_ADDRESS,
                                 IDC_PORT_LABEL,
                                 IDC_PORT_REQUIRED,
                                 IDC_PORT,
                                 IDC_PORT_RANGE,
                                 IDC_SEARCH_BASE_LABEL,
                                 IDC_SEARCH_BASE_REQUIRED,
                                 IDC_SEARCH_BASE,
                                 IDC_BIND_DOMAIN_NAME_LABEL,
                                 IDC_BIND_DOMAIN_NAME_REQUIRED,
                                 IDC_BIND_DOMAIN_NAME,
                                 IDC_BIND_PASSWORD_LABEL,
                                 IDC_BIND_PASSWORD_REQUIRED,
                                 IDC_BIND_PASSWORD,
                                 0};
// The same controls without the group box, the authentication label and the radio buttons, so the
// choice itself stays usable while authentication is off.
constexpr int kLdapFields[] = {IDC_LDAP_PROP_IP_ADDRESS_LABEL,
                               IDC_LDAP_PROP_IP_ADDRESS_REQUIRED,
                               IDC_LDAP_PROP_IP_ADDRESS,
                               IDC_PORT_LABEL,
                               IDC_PORT_REQUIRED,
                               IDC_PORT,
                               IDC_PORT_RANGE,
                               IDC_SEARCH_BASE_LABEL,
                               IDC_SEARCH_BASE_REQUIRED,
                               IDC_SEARCH_BASE,
                               IDC_BIND_DOMAIN_NAME_LABEL,
                               IDC_BIND_DOMAIN_NAME_REQUIRED,
                               IDC_BIND_DOMAIN_NAME,
                               IDC_BIND_PASSWORD_LABEL,
                               IDC_BIND_PASSWORD_REQUIRED,
                               IDC_BIND_PASSWORD,
                               0};

// Shared by the LDAP property page, the group list and the edit sub-page, like its Active
// Directory counterpart.
void ColorLdapLabels(int id, ColorContext& dc) {
  ColorLabels(id, dc, {IDC_LDAP_PROP_PROPERTY_GROUP, IDC_LDAP_GROUP, IDC_LDAP_GROUP_EDIT_GROUP},
              {IDC_LDAP_PROP_IP_ADDRESS_REQUIRED, IDC_PORT_REQUIRED, IDC_SEARCH_BASE_REQUIRED,
               IDC_BIND_DOMAIN_NAME_REQUIRED, IDC_BIND_PASSWORD_REQUIRED,
               IDC_LDAP_GROUP_EDIT_GROUP_NAME_REQUIRED, IDC_GROUP_SEARCH_BASE_REQUIRED});
}

}  // namespace

CLdapProperty::CLdapProperty() : CSettingsPage(IDD_LDAP_PROPERTY) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  HandlePageEnable(this, kLdapControls);
  on_ctl_color(ColorLdapLabels);
  for (int id : {IDC_LDAP_AUTHENTICATION_ENABLE, IDC_LDAP_AUTHENTICATION_DISABLE})
    on_command(id, BN_CLICKED, [this] { LdapRule(); });
}

bool CLdapProperty::on_init_dialog() {
  // Five characters hold the largest port, 65535. The search base limit of 62 is also the limit
  // that the LDAP group sub-page gets from its layout.
  const std::pair<int, int> limits[] = {{IDC_LDAP_PROP_IP_ADDRESS, 15},
                                        {IDC_PORT, 5},
                                        {IDC_SEARCH_BASE, 62},
                                        {IDC_BIND_DOMAIN_NAME, 62},
                                        {IDC_BIND_PASSWORD, 31}};
  for (auto [id, limit] : limits) set_limit(id, limit);
  return true;
}

void CLdapProperty::do_data_exchange(DataExchange& dx) {
  // As on the Active Directory page, 0 selects Enable and 1 selects Disable.
  dx.radio(IDC_LDAP_AUTHENTICATION_ENABLE, m_valid);
  dx.text(IDC_LDAP_PROP_IP_ADDRESS, m_addr);
  dx.text(IDC_PORT, m_port);
  dx.text(IDC_SEARCH_BASE, m_searchBase);
  dx.text(IDC_BIND_DOMAIN_NAME, m_bindDomain);
  dx.text(IDC_BIND_PASSWORD, m_bindPassword);
}

intptr_t CLdapProperty::OnShow() {
  const BmcUsrLdapPropRec& rec = g_bmcUsrLdapPropRec;
  m_valid = static_cast<int>(rec.valid);
  m_addr = record_text(rec.addr);
  m_port = record_text(rec.port);
  m_searchBase = record_text(rec.searchBase);
  m_bindDomain = record_text(rec.bindDomain);
  m_bindPassword = record_text(rec.bindPassword);
  // The rule has to follow the update, because it looks at the Enable button on the page.
  update_data(false);
  LdapRule();
  return 0;
}

intptr_t CLdapProperty::OnStore() {
  // The steps must keep this order: controls to members, members to record, then the check, which
  // sees only the record. Refused input stays in the record as it was typed.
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
  // Selects Disable, so LdapRule greys the fields that are filled here. 389 is the standard LDAP
  // port. The record is not touched until the page is stored.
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

void CLdapProperty::LdapRule() {
  // One switch governs all the fields; unlike the controller addresses, no field here has a check
  // box of its own.
  enable_list(kLdapFields, get_check(IDC_LDAP_AUTHENTICATION_ENABLE) != 0);
}

// ---- Group lists and their sub-pages ----

struct DirectoryGroupLayout {
  // The list page.
  int listTemplate;
  // Ended by 0, since the pointer carries no length.
  const int* allControls;
  void (*colorLabels)(int id, ColorContext& dc);
  int nameField, secondField, privilegeField, editButton;  // of row 0; row i adds i
  // Listed one by one, so these ids need not be consecutive. The four ids above are counted on
  // from row 0 and must be: row 3's name field is nameField + 3.
  int deleteButtons[kRows];
  uint32_t disabledMessage;
  // The LDAP list rewrites its rows once more after opening the sub-page.
  bool refreshAfterEdit;
  // The sub-page.
  int editTemplate;
  // All of these are control ids except secondLimit, which is the text length allowed in
  // secondEdit.
  int box, status, nameEdit, secondEdit, secondLimit, privilegeList;
  int defaultButton, okButton, cancelButton;
  // The records.
  const uint32_t* propertyValid;
  // These read the global record at the time of the call, so a row just stored or deleted is seen
  // at once without a copy to refresh.
  std::string (*name)(int row);
  std::string (*second)(int row);
  uint32_t (*privilege)(int row);
  int (*check)(const std::string& name, const std::string& second, MessageList* list);
  void (*store)(int row, const std::string& name, const std::string& second, uint32_t privilege);
  // Returns a newly allocated sub-page that the caller must own; OnEdit hands it to m_subPage.
  DirectoryGroupEdit* (*makeEdit)(DirectoryGroupList& list, int row);
};

namespace {

// Includes the Edit buttons, so disabling this list leaves no way to open a row. The rows are
// spelled out here, while other code counts on from row 1's ids.
constexpr int kAdListControls[] = {IDC_AD_GROUP,
                                   IDC_AD_GROUP_NO_LABEL,
                                   IDC_AD_GROUP_NAME_LABEL,
                                   IDC_AD_GROUP_DOMAIN_LABEL,
                                   IDC_AD_GROUP_PRIVILEGE_LABEL,
                                   IDC_AD_GROUP_OPERATION_LABEL,
                                   IDC_AD_GROUP_ROW1,
                                   IDC_AD_GROUP_ROW2,
                                   IDC_AD_GROUP_ROW3,
                                   IDC_AD_GROUP_ROW4,
                                   IDC_AD_GROUP_ROW5,
                                   IDC_AD_GROUP_ROW1_GROUP_NAME,
                                   IDC_AD_GROUP_ROW2_GROUP_NAME,
                                   IDC_AD_GROUP_ROW3_GROUP_NAME,
                                   IDC_AD_GROUP_ROW4_GROUP_NAME,
                                   IDC_AD_GROUP_ROW5_GROUP_NAME,
                                   IDC_AD_GROUP_ROW1_GROUP_DOMAIN,
                                   IDC_AD_GROUP_ROW2_GROUP_DOMAIN,
                                   IDC_AD_GROUP_ROW3_GROUP_DOMAIN,
                                   IDC_AD_GROUP_ROW4_GROUP_DOMAIN,
                                   IDC_AD_GROUP_ROW5_GROUP_DOMAIN,
                                   IDC_AD_GROUP_ROW1_PRIVILEGE,
                                   IDC_AD_GROUP_ROW2_PRIVILEGE,
                                   IDC_AD_GROUP_ROW3_PRIVILEGE,
                                   IDC_AD_GROUP_ROW4_PRIVILEGE,
                                   IDC_AD_GROUP_ROW5_PRIVILEGE,
                                   IDC_AD_GROUP_ROW1_EDIT,
                                   IDC_AD_GROUP_ROW2_EDIT,
                                   IDC_AD_GROUP_ROW3_EDIT,
                                   IDC_AD_GROUP_ROW4_EDIT,
                                   IDC_AD_GROUP_ROW5_EDIT,
                                   IDC_AD_GROUP_ROW1_DELETE,
                                   IDC_AD_GROUP_ROW2_DELETE,
                                   IDC_AD_GROUP_ROW3_DELETE,
                                   IDC_AD_GROUP_ROW4_DELETE,
                                   IDC_AD_GROUP_ROW5_DELETE,
                                   0};
// The LDAP list in the same form; its order differs from the Active Directory one, and no code
// here relies on positions in it.
constexpr int kLdapListControls[] = {IDC_LDAP_GROUP,
                                     IDC_LDAP_GROUP_NO_LABEL,
                                     IDC_LDAP_GROUP_ROW1,
                                     IDC_LDAP_GROUP_ROW2,
                                     IDC_LDAP_GROUP_ROW3,
                                     IDC_LDAP_GROUP_ROW4,
                                     IDC_LDAP_GROUP_ROW5,
                                     IDC_LDAP_GROUP_NAME_LABEL,
                                     IDC_LDAP_GROUP_ROW1_GROUP_NAME,
                                     IDC_LDAP_GROUP_ROW2_GROUP_NAME,
                                     IDC_LDAP_GROUP_ROW3_GROUP_NAME,
                                     IDC_LDAP_GROUP_ROW4_GROUP_NAME,
                                     IDC_LDAP_GROUP_ROW5_GROUP_NAME,
                                     IDC_GROUP_SEARCH_BASE_LABEL,
                                     IDC_LDAP_GROUP_ROW1_GROUP_SEARCH_BASE,
                                     IDC_LDAP_GROUP_ROW2_GROUP_SEARCH_BASE,
                                     IDC_LDAP_GROUP_ROW3_GROUP_SEARCH_BASE,
                                     IDC_LDAP_GROUP_ROW4_GROUP_SEARCH_BASE,
                                     IDC_LDAP_GROUP_ROW5_GROUP_SEARCH_BASE,
                                     IDC_LDAP_GROUP_PRIVILEGE_LABEL,
                                     IDC_LDAP_GROUP_ROW1_PRIVILEGE,
                                     IDC_LDAP_GROUP_ROW2_PRIVILEGE,
                                     IDC_LDAP_GROUP_ROW3_PRIVILEGE,
                                     IDC_LDAP_GROUP_ROW4_PRIVILEGE,
                                     IDC_LDAP_GROUP_ROW5_PRIVILEGE,
                                     IDC_LDAP_GROUP_OPERATION_LABEL,
                                     IDC_LDAP_GROUP_ROW1_EDIT,
                                     IDC_LDAP_GROUP_ROW2_EDIT,
                                     IDC_LDAP_GROUP_ROW3_EDIT,
                                     IDC_LDAP_GROUP_ROW4_EDIT,
                                     IDC_LDAP_GROUP_ROW5_EDIT,
                                     IDC_LDAP_GROUP_ROW1_DELETE,
                                     IDC_LDAP_GROUP_ROW2_DELETE,
                                     IDC_LDAP_GROUP_ROW3_DELETE,
                                     IDC_LDAP_GROUP_ROW4_DELETE,
                                     IDC_LDAP_GROUP_ROW5_DELETE,
                                     0};

// A candidate row as the validators see it: the privilege is not theirs to judge.
template <typename Rec, size_t N>
int CheckCandidate(const std::string& name, char (Rec::*second)[N], const std::string& text,
                   int (*check)(Rec, MessageList*), MessageList* list) {
  // A zeroed record is filled so that input can be checked without touching the real row. The
  // member pointer chooses the second field, domain or searchBase, and lets one template serve
  // both record types.
  Rec candidate{};
  PutField(candidate.name, name);
  PutField(candidate.*second, text);
  candidate.privilege = 0;
  return check(candidate, list);
}

// Writes one row of the shared group record; empty texts and privilege 0 turn it back into a free
// row, which is how OnDelete uses it.
template <typename Rec, size_t N>
void StoreRow(Rec& rec, char (Rec::*second)[N], const std::string& name, const std::string& text,
              uint32_t privilege) {
  PutField(rec.name, name);
  PutField(rec.*second, text);
  rec.privilege = privilege;
}

// The values must be listed in the order in which the struct declares its members, as designated
// initialisers require. The layout has static lifetime, so the pages can go on using it after
// their constructors return.
const DirectoryGroupLayout kAdGroups = {
    .listTemplate = IDD_ACTIVE_DIRECTORY_GROUP,
    .allControls = kAdListControls,
    .colorLabels = ColorAdLabels,
    .nameField = IDC_AD_GROUP_ROW1_GROUP_NAME,
    .secondField = IDC_AD_GROUP_ROW1_GROUP_DOMAIN,
    .privilegeField = IDC_AD_GROUP_ROW1_PRIVILEGE,
    .editButton = IDC_AD_GROUP_ROW1_EDIT,
    .deleteButtons = {IDC_AD_GROUP_ROW1_DELETE, IDC_AD_GROUP_ROW2_DELETE, IDC_AD_GROUP_ROW3_DELETE,
                      IDC_AD_GROUP_ROW4_DELETE, IDC_AD_GROUP_ROW5_DELETE},
    .disabledMessage = IDS_AD_DISABLED,
    .refreshAfterEdit = false,
    .editTemplate = IDD_ACTIVE_DIRECTORY_GROUP_EDIT,
    .box = IDC_AD_GROUP_EDIT_GROUP,
    .status = IDC_AD_GROUP_EDIT_VALUE,
    .nameEdit = IDC_AD_GROUP_EDIT_GROUP_NAME,
    .secondEdit = IDC_GROUP_DOMAIN,
    .secondLimit = 255,
    .privilegeList = IDC_AD_GROUP_EDIT_PRIVILEGE,
    .defaultButton = IDC_AD_GROUP_EDIT_DEFAULT_BUTTON,
    .okButton = IDC_AD_GROUP_EDIT_OK_BUTTON,
    .cancelButton = IDC_AD_GROUP_EDIT_CANCEL_BUTTON,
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

// Differs from the Active Directory layout in more than ids: the second field is the search base,
// limited to 62 characters instead of 255, and the list is rewritten after the sub-page has been
// opened.
const DirectoryGroupLayout kLdapGroups = {
    .listTemplate = IDD_LDAP_GROUP,
    .allControls = kLdapListControls,
    .colorLabels = ColorLdapLabels,
    .nameField = IDC_LDAP_GROUP_ROW1_GROUP_NAME,
    .secondField = IDC_LDAP_GROUP_ROW1_GROUP_SEARCH_BASE,
    .privilegeField = IDC_LDAP_GROUP_ROW1_PRIVILEGE,
    .editButton = IDC_LDAP_GROUP_ROW1_EDIT,
    .deleteButtons = {IDC_LDAP_GROUP_ROW1_DELETE, IDC_LDAP_GROUP_ROW2_DELETE,
                      IDC_LDAP_GROUP_ROW3_DELETE, IDC_LDAP_GROUP_ROW4_DELETE,
                      IDC_LDAP_GROUP_ROW5_DELETE},
    .disabledMessage = IDS_LDAP_DISABLED,
    .refreshAfterEdit = true,
    .editTemplate = IDD_LDAP_GROUP_EDIT,
    .box = IDC_LDAP_GROUP_EDIT_GROUP,
    .status = IDC_LDAP_GROUP_EDIT_VALUE,
    .nameEdit = IDC_LDAP_GROUP_EDIT_GROUP_NAME,
    .secondEdit = IDC_GROUP_SEARCH_BASE,
    .secondLimit = 62,
    .privilegeList = IDC_LDAP_GROUP_EDIT_PRIVILEGE,
    .defaultButton = IDC_LDAP_GROUP_EDIT_DEFAULT_BUTTON,
    .okButton = IDC_LDAP_GROUP_EDIT_OK_BUTTON,
    .cancelButton = IDC_LDAP_GROUP_EDIT_CANCEL_BUTTON,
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
  // The row is captured by value, so each button keeps its own number after the loop has ended.
  for (int row = 0; row < kRows; ++row) {
    on_command(layout.editButton + row, BN_CLICKED, [this, row] { OnEdit(row); });
    on_command(layout.deleteButtons[row], BN_CLICKED, [this, row] { OnDelete(row); });
  }
}

DirectoryGroupList::~DirectoryGroupList() = default;

void DirectoryGroupList::CloseSubPages() { m_subPage.reset(); }

intptr_t DirectoryGroupList::OnShow() {
  // The field is 1 when authentication is disabled. In that case a message is shown, all the
  // controls go grey and Apply is switched off; otherwise the rows are written from the records.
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

// An empty name marks a free row, whose second field and privilege are shown blank whatever the
// record holds. With texts false only the grey state is brought up to date, for a caller that has
// already changed the texts.
void DirectoryGroupList::Refresh(bool texts) {
  for (int row = 0; row < kRows; ++row) {
    const std::string name = m_layout.name(row);
    if (texts) {
      set_text(m_layout.nameField + row, name);
      set_text(m_layout.secondField + row, name.empty() ? "" : m_layout.second(row));
      set_text(m_layout.privilegeField + row,
               name.empty() ? "" : PrivilegeText(m_layout.privilege(row)));
    }
    // The Edit button is left out on purpose: it must stay usable on a free row, because that is
    // the way to add a group.
    for (int id : {m_layout.nameField + row, m_layout.secondField + row,
                   m_layout.privilegeField + row, m_layout.deleteButtons[row]}) {
      enable(id, !name.empty());
    }
  }
}

void DirectoryGroupList::OnEdit(int row) {
  m_row = row;
  // Replaces the sub-page of an earlier edit, so at most one is held at a time.
  m_subPage.reset(m_layout.makeEdit(*this, row));
  m_subPage->Open();
  if (m_layout.refreshAfterEdit) Refresh(true);
}

void DirectoryGroupList::OnDelete(int row) {
  m_row = row;
  // Anything but a yes leaves the texts and the record as they were.
  if (!AskOverPage(this, IDS_DELETE_GROUP)) return;
  for (int id : {m_layout.nameField, m_layout.secondField, m_layout.privilegeField}) {
    set_text(id + row, "");
  }
  // The record must be emptied before Refresh below, which reads the name from it to decide that
  // the row is free and its Delete button goes grey.
  m_layout.store(row, "", "", 0);
  // The row's Delete button is about to go grey; its Edit button is the control before it.
  set_focus(m_layout.editButton + row);
  Refresh(false);
}

CActiveDirectoryGroup::CActiveDirectoryGroup() : DirectoryGroupList(kAdGroups) {}

CLdapGroup::CLdapGroup() : DirectoryGroupList(kLdapGroups) {}

DirectoryGroupEdit::DirectoryGroupEdit(DirectoryGroupList& list, int row,
                                       const DirectoryGroupLayout& layout)
    : CListSubPage(layout.editTemplate, &list, row, layout.box, layout.nameEdit), m_layout(layout) {
  on_ctl_color(layout.colorLabels);
  on_command(layout.defaultButton, BN_CLICKED, [this] { OnDefault(); });
  on_command(layout.okButton, BN_CLICKED, [this] { OnOk(); });
  // Leaves without calling store, so the row in the record keeps its old values.
  on_command(layout.cancelButton, BN_CLICKED, [this] { ReturnToList(false); });
}

bool DirectoryGroupEdit::on_init_dialog() {
  // The base class sets up its part first. The name limit is the same for both directories, while
  // the limit of the second field comes from the layout.
  CListSubPage::on_init_dialog();
  set_limit(m_layout.nameEdit, 255);
  set_limit(m_layout.secondEdit, m_layout.secondLimit);
  // The names must be in the list before update_data(false) below can select one by its index.
  AddPrivilegeNames(this, m_layout.privilegeList);
  m_name = m_layout.name(m_row);
  // The stored name decides between editing and adding. A free row starts with empty fields and
  // the first privilege, even if the record still holds something in its other fields.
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

// Clears the input only. The status text still says whether a group is being added or edited, and
// the record changes only on OK.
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
  // A refusal keeps the sub-page open with the input in place and the record unchanged. The
  // property pages differ here, as they fill the record before the check.
  if (ReportValidation(this, result, list) != 0) return;
  // The privilege is taken from the list box itself, and its index is stored as the privilege
  // number.
  m_layout.store(m_row, m_name, m_second,
                 static_cast<uint32_t>(combo_selection(m_layout.privilegeList)));
  ReturnToList(true);
}

// Passes the same layout as the list that creates it, so list and sub-page work on the same
// records.
CActiveDirectoryGroupEdit::CActiveDirectoryGroupEdit(DirectoryGroupList& list, int row)
    : DirectoryGroupEdit(list, row, kAdGroups) {}

CLdapGroupEdit::CLdapGroupEdit(DirectoryGroupList& list, int row)
    : DirectoryGroupEdit(list, row, kLdapGroups) {}
