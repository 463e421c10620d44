/*
 * Settings pages for the mail and SNMP alerts of a BMC, plus two pages that start a test alert. On
 * show, an editing page copies global records into members and then into the controls. Default
 * sets members and controls but leaves the records alone. Store reads the controls back, writes
 * the records and validates them. The records use 0 for on and 1 for off, which equals the index
 * in an Enable/Disable radio pair but is inverted for check boxes. Rule methods read live
 * controls, so they follow update_data(false). The test pages work from the same records.
 */
#include "gui/alert_pages.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

#include "common/message_list.h"
#include "common/record_text.h"
#include "common/validate_alerts.h"
#include "engine/machine_info.h"
#include "engine/pef_commands.h"
#include "gui/alert_test_status_dlg.h"
#include "gui/desktop_facts.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "gui/resources/ids/alert_ids.h"
#include "gui/resources/ids/mail_alert_ids.h"
#include "gui/resources/ids/mail_alert_test_ids.h"
#include "gui/resources/ids/snmp_alert_ids.h"
#include "gui/resources/ids/snmp_alert_nopilot_ids.h"
#include "gui/resources/ids/snmp_alert_test_ids.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

namespace {

// The page's whole list followed by the grid's ids, zero-terminated.
std::vector<int> WithGrid(std::initializer_list<int> own, const AlertLevelGrid& grid) {
  // The page's own ids must not contain a zero, because a zero marks the end for whoever walks the
  // finished list.
  std::vector<int> ids(own);
  // The grid's terminating zero stops the loop and is not copied; the one pushed afterwards closes
  // the joined list.
  for (const int* id = grid.AllIds(); *id != 0; ++id) ids.push_back(*id);
  ids.push_back(0);
  return ids;
}

// Vertical scroll steps on Tab, measured on the focused control's top edge.
struct TabScroller {
  Dialog* page;
  // Zero stands for no focused control. Both ScrollOnTab methods return on it before they measure
  // anything.
  int focus;
  // Asked anew on every call, because each scroll step moves the control.
  int Top() const { return page->control_rect(focus).top(); }
  int Position() const {
    ScrollInfo info;
    // A failed query counts as position 0, the same as a page already at its top, so the upward
    // loops that test the position then take no step.
    return page->get_scroll_info(info) ? info.pos : 0;
  }
  // The message is sent, not posted, so the scroll has been handled when Step returns and the next
  // Top() sees the control's new place.
  void Step(int code) const { page->send_message(WM_VSCROLL, static_cast<uintptr_t>(code), 0); }
  // The condition is asked before each step, so a control already in range causes no scrolling.
  // The count ends the loop for a control that cannot be brought into range, for example because
  // the page has reached its end.
  void Repeat(int times, int code, const std::function<bool()>& more) const {
    for (int i = 0; i < times && more(); ++i) Step(code);
  }
};

// The order is part of the data: the index here is both the item number in the drop-down list and
// the value of dateFormat in the mail record. Index 1, for example, is DD/MM/YYYY. Reordering the
// strings would change the meaning of stored records.
const char* const kDateFormats[] = {"MM/DD/YYYY", "DD/MM/YYYY", "YYYY/MM/DD"};
// A fixed string, so that not even the length of the secret shows.
const char* const kMaskedSecret = "********";

// ---- CSmtpAlert's controls ----

constexpr int kSmtpAuthentication[] = {IDC_CRAM_MD5_CHECK,
                                       IDC_LOGIN_CHECK,
                                       IDC_PLAIN_CHECK,
                                       IDC_MAIL_USER_NAME_LABEL,
                                       IDC_MAIL_USER_NAME,
                                       IDC_MAIL_PASSWORD_LABEL,
                                       IDC_MAIL_PASSWORD,
                                       IDC_MAIL_USER_NAME_REQUIRED,
                                       IDC_MAIL_PASSWORD_REQUIRED,
                                       0};
// These three arrays run in parallel: the same index 0 to 2 gives a receiver's check box, address
// field and required mark, and also its place in the record's toValid and to. They are indexed,
// not walked, so they carry no terminating zero.
constexpr int kToChecks[] = {IDC_TO_1_CHECK, IDC_TO_2_CHECK, IDC_TO_3_CHECK};
constexpr int kToEdits[] = {IDC_MAIL_TO_1, IDC_MAIL_TO_2, IDC_MAIL_TO_3};
constexpr int kToRequired[] = {IDC_TO_1_REQUIRED, IDC_TO_2_REQUIRED, IDC_TO_3_REQUIRED};

// ---- CSnmpAlert's controls ----

constexpr int kSnmpAcknowledge[] = {IDC_SNMP_ALERT_RETRY_COUNT_LABEL,
                                    IDC_SNMP_ALERT_RETRY_COUNT_REQUIRED,
                                    IDC_SNMP_ALERT_RETRY_COUNT,
                                    IDC_SNMP_ALERT_RETRY_COUNT_UNIT,
                                    IDC_SNMP_ALERT_TIMEOUT_LABEL,
                                    IDC_SNMP_ALERT_TIMEOUT_REQUIRED,
                                    IDC_SNMP_ALERT_TIMEOUT,
                                    IDC_SNMP_ALERT_TIMEOUT_UNIT,
                                    IDC_SNMP_ALERT_RETRY_COUNT_RANGE,
                                    IDC_SNMP_ALERT_TIMEOUT_RANGE,
                                    0};
// Parallel arrays as for the mail receivers, here matching dstValid and dst in the SNMP record.
constexpr int kDstChecks[] = {IDC_ALERT_RECEIVER_1_IP_CHECK, IDC_ALERT_RECEIVER_2_IP_CHECK,
                              IDC_ALERT_RECEIVER_3_IP_CHECK};
constexpr int kDstEdits[] = {IDC_ALERT_RECEIVER_1_IP, IDC_ALERT_RECEIVER_2_IP,
                             IDC_ALERT_RECEIVER_3_IP};
constexpr int kDstRequired[] = {IDC_ALERT_RECEIVER_1_IP_REQUIRED, IDC_ALERT_RECEIVER_2_IP_REQUIRED,
                                IDC_ALERT_RECEIVER_3_IP_REQUIRED};

// A receiver's check enables its address and the address's required mark; the level grid
// follows which receivers are on.
void ReceiverRowRule(Dialog* page, AlertLevelGrid& grid, int check, int edit, int required) {
  // Taken from the control and not from the page's member, which is still the old value when a
  // click arrives: members change on update_data(true).
  const bool on = page->get_check(check) != 0;
  page->enable(edit, on);
  page->enable(required, on);
  // Needed on each change of a receiver's check, since the level list depends on whether any
  // receiver is ticked and not on this one alone.
  grid.LevelRule();
}

}  // namespace

// ---- CAlert ----

CAlert::CAlert() : CSettingsPage(IDD_ALERT) {}

// Fits the description page to the server once, before it is used; there is no show handler to do
// it again later.
bool CAlert::on_init_dialog() {
  // Without mail alerts the mail description is hidden and the SNMP description moves up by 30 to
  // take over the space. The move is relative, so running it twice would shift the texts too far.
  if (is_MailAlert() == 0) {
    show(IDC_ALERT_MAIL_ALERT_LABEL, false);
    show(IDC_MAIL_ALERT_NOTE, false);
    static constexpr int kSnmpDescription[] = {IDC_ALERT_SNMP_ALERT_LABEL, IDC_SNMP_ALERT_NOTE, 0};
    MoveControlsUp(this, kSnmpDescription, 30);
  }
  // Independent of the mail case above: a server can get both the moved and the shortened
  // description.
  if (is_NoPilot3Server() == 1)
    set_text(IDC_SNMP_ALERT_NOTE, LoadProgramString(IDS_SNMP_DESCRIPTION_SHORT));
  return true;
}

// ---- CSmtpAlert ----

CSmtpAlert::CSmtpAlert() : CSettingsPage(IDD_MAIL_ALERT), m_grid(this, ALERT_GRID_MAIL) {
  // m_grid is built in the initializer list, so its ids are already there when the page's full
  // list is put together here.
  m_allControls = WithGrid({IDC_MAIL_MAIL_ALERT_GROUP,
                            IDC_MAIL_ALERT_LABEL,
                            IDC_MAIL_ALERT_ENABLE,
                            IDC_MAIL_ALERT_DISABLE,
                            IDC_WAITING_TIME_SMTP_SERVER_LABEL,
                            IDC_WAITING_TIME_SMTP_SERVER_REQUIRED,
                            IDC_WAITING_TIME_SMTP_SERVER,
                            IDC_WAITING_TIME_SMTP_SERVER_UNIT,
                            IDC_WAITING_TIME_SMTP_SERVER_RANGE,
                            IDC_MAIL_GROUP,
                            IDC_TO_1_CHECK,
                            IDC_TO_1_REQUIRED,
                            IDC_MAIL_TO_1,
                            IDC_TO_2_CHECK,
                            IDC_TO_2_REQUIRED,
                            IDC_MAIL_TO_2,
                            IDC_TO_3_CHECK,
                            IDC_TO_3_REQUIRED,
                            IDC_MAIL_TO_3,
                            IDC_MAIL_FROM_LABEL,
                            IDC_FROM,
                            IDC_MAIL_REPLY_TO_LABEL,
                            IDC_REPLY_TO,
                            IDC_MAIL_SUBJECT_LABEL,
                            IDC_SUBJECT,
                            IDC_MAIL_SUBJECT_OPTION_LABEL,
                            IDC_ADD_SEVERITY_INFORMATION_ALERT_CHECK,
                            IDC_MAIL_X_PRIORITY_LABEL,
                            IDC_ADD_X_PRIORITY_MAIL_CHECK,
                            IDC_MAIL_DATE_FORMATS_LABEL,
                            IDC_DATE_FORMATS,
                            IDC_SMTP_SERVER_GROUP,
                            IDC_MAIL_SMTP_SERVER_LABEL,
                            IDC_SMTP_SERVER_REQUIRED,
                            IDC_SMTP_SERVER,
                            IDC_MAIL_ENTER_IP_ADDRESS_DOMAIN_NAME_LABEL,
                            IDC_MAIL_SMTP_PORT_LABEL,
                            IDC_SMTP_PORT_REQUIRED,
                            IDC_SMTP_PORT,
                            IDC_SMTP_PORT_RANGE,
                            IDC_MAIL_SMTP_AUTHENTICATION_LABEL,
                            IDC_SMTP_AUTHENTICATION_ENABLE,
                            IDC_SMTP_AUTHENTICATION_DISABLE,
                            IDC_CRAM_MD5_CHECK,
                            IDC_LOGIN_CHECK,
                            IDC_PLAIN_CHECK,
                            IDC_MAIL_USER_NAME_LABEL,
                            IDC_MAIL_USER_NAME_REQUIRED,
                            IDC_MAIL_USER_NAME,
                            IDC_MAIL_PASSWORD_LABEL,
                            IDC_MAIL_PASSWORD_REQUIRED,
                            IDC_MAIL_PASSWORD,
                            IDC_MAIL_ALERT_LEVEL_GROUP,
                            IDC_MAIL_ALERT_LEVEL_LABEL,
                            IDC_MAIL_ALERT_LEVEL,
                            IDC_MAIL_TO_1_COLUMN,
                            IDC_MAIL_TO_2_COLUMN,
                            IDC_MAIL_TO_3_COLUMN},
                           m_grid);
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  // The list is a member, so the pointer passed here stays valid for the page's lifetime as long
  // as the vector is not changed after this line.
  HandlePageEnable(this, m_allControls.data());
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc,
                {IDC_MAIL_MAIL_ALERT_GROUP, IDC_MAIL_GROUP, IDC_MAIL_ALERT_LEVEL_GROUP,
                 IDC_SMTP_SERVER_GROUP},
                {IDC_TO_1_REQUIRED, IDC_TO_2_REQUIRED, IDC_TO_3_REQUIRED, IDC_SMTP_SERVER_REQUIRED,
                 IDC_SMTP_PORT_REQUIRED, IDC_MAIL_USER_NAME_REQUIRED, IDC_MAIL_PASSWORD_REQUIRED,
                 IDC_WAITING_TIME_SMTP_SERVER_REQUIRED});
  });
  // The receiver index is captured by value; a reference would dangle once the loop has ended and
  // a click arrives.
  for (int r = 0; r < 3; ++r) on_command(kToChecks[r], BN_CLICKED, [this, r] { ReceiverRule(r); });
  for (int id : {IDC_SMTP_AUTHENTICATION_ENABLE, IDC_SMTP_AUTHENTICATION_DISABLE})
    on_command(id, BN_CLICKED, [this] { AuthenticationRule(); });
  // Both buttons of a pair are hooked, since a click on either one changes the state that the rule
  // reads.
  for (int id : {IDC_MAIL_ALERT_ENABLE, IDC_MAIL_ALERT_DISABLE})
    on_command(id, BN_CLICKED, [this] { AlertSwitchRule(); });
  // A new level goes straight to the grid, which reads it for its boxes; m_level itself catches up
  // at the next update_data(true).
  on_command(m_grid.LevelList(), CBN_SELCHANGE, [this] { m_grid.LevelRule(); });
}

bool CSmtpAlert::on_init_dialog() {
  // Taken once at initialisation, before any show has set a scroll range. Each OnShow starts from
  // this height, so repeated shows do not build on one another.
  m_designedHeight = client_rect().height();
  // Limits in characters, not in value: 5 for the port is enough for 65535 but also lets 99999 be
  // typed. Judging the content is left to the checks in OnStore.
  const std::pair<int, int> limits[] = {{IDC_WAITING_TIME_SMTP_SERVER, 3},
                                        {IDC_MAIL_TO_1, 255},
                                        {IDC_MAIL_TO_2, 255},
                                        {IDC_MAIL_TO_3, 255},
                                        {IDC_FROM, 255},
                                        {IDC_REPLY_TO, 255},
                                        {IDC_SUBJECT, 63},
                                        {IDC_SMTP_SERVER, 255},
                                        {IDC_SMTP_PORT, 5},
                                        {IDC_MAIL_USER_NAME, 64},
                                        {IDC_MAIL_PASSWORD, 20}};
  for (auto [id, limit] : limits) set_limit(id, limit);
  // Added in array order, so that the combo index can be stored as the record's date format
  // without a lookup.
  for (const char* format : kDateFormats) combo_add(IDC_DATE_FORMATS, format);
  m_grid.AddLevels();
  return true;
}

// Runs in both directions: update_data(false) writes members to controls, update_data(true) reads
// them back. Radio members hold the index within the group, counted from the button named here,
// and check members hold 1 for ticked. The grid's boxes are not part of it; Fill and Store move
// those.
void CSmtpAlert::do_data_exchange(DataExchange& dx) {
  dx.radio(IDC_MAIL_ALERT_ENABLE, m_alert);
  dx.text(IDC_WAITING_TIME_SMTP_SERVER, m_timeout);
  for (int r = 0; r < 3; ++r) {
    dx.check(kToChecks[r], m_toOn[r]);
    dx.text(kToEdits[r], m_to[r]);
  }
  dx.text(IDC_FROM, m_from);
  dx.text(IDC_REPLY_TO, m_replyTo);
  dx.text(IDC_SUBJECT, m_subject);
  dx.check(IDC_ADD_SEVERITY_INFORMATION_ALERT_CHECK, m_severity);
  dx.check(IDC_ADD_X_PRIORITY_MAIL_CHECK, m_xPriority);
  dx.combo_index(IDC_DATE_FORMATS, m_dateFormat);
  dx.text(IDC_SMTP_SERVER, m_server);
  dx.text(IDC_SMTP_PORT, m_port);
  dx.radio(IDC_SMTP_AUTHENTICATION_ENABLE, m_auth);
  dx.check(IDC_CRAM_MD5_CHECK, m_md5);
  dx.check(IDC_LOGIN_CHECK, m_login);
  dx.check(IDC_PLAIN_CHECK, m_plain);
  dx.text(IDC_MAIL_USER_NAME, m_user);
  dx.text(IDC_MAIL_PASSWORD, m_password);
  dx.combo_index(IDC_MAIL_ALERT_LEVEL, m_level);
}

// The scrolling happens on key down, while the focus is still on the control being left. False is
// returned for Tab as well, so the key goes on and moves the focus.
bool CSmtpAlert::pre_translate_message(const Message& message) {
  if (message.message == WM_KEYDOWN && message.wparam == VK_TAB) ScrollOnTab(message.shift);
  return false;
}

// Keeps the focused control's top edge roughly between 200 and 350 while the user tabs through a
// page taller than its window. The edge belongs to the control that is about to lose the focus, so
// the band leaves room for the next one to appear.
void CSmtpAlert::ScrollOnTab(bool shift) {
  const TabScroller s{this, focus_id()};
  if (s.focus == 0) return;
  const int position = s.Position();
  const int top = s.Top();
  if (!shift) {
    // Going forward from the level list jumps straight to the top of the page instead of
    // measuring.
    if (s.focus == IDC_MAIL_ALERT_LEVEL) {
      s.Step(SB_TOP);
    } else if (top > 350) {
      // The edge is measured again after each step. From 900, say, the page scrolls down until the
      // control stands at 350 or higher up, or 20 steps are used.
      s.Repeat(20, SB_PAGEDOWN, [&] { return s.Top() > 350; });
    } else if (top < 200) {
      // position was read before the loop and does not change in it: it keeps a page that starts
      // at the top from being stepped at all, while the edge and the count of 30 end the loop
      // otherwise.
      s.Repeat(30, SB_PAGEUP, [&] { return s.Top() < 200 && position != 0; });
    }
    return;
  }
  if (s.focus == IDC_MAIL_ALERT_LEVEL) {
    // Going backward from the level list starts with one page up regardless of where the list
    // stands, and then corrects in either direction until its edge lies from 200 to 350.
    s.Step(SB_PAGEUP);
    // The bound matters because a page step can be larger than the band: the edge could jump from
    // above 350 to below 200 and back without ever landing inside.
    for (int i = 0; i < 20; ++i) {
      if (s.Top() < 200) {
        s.Step(SB_PAGEUP);
      } else if (s.Top() > 350) {
        s.Step(SB_PAGEDOWN);
      } else {
        break;
      }
    }
  } else if (top < 200) {
    s.Repeat(20, SB_PAGEUP, [&] { return s.Top() < 200 && position != 0; });
  } else if (top > 350) {
    // The loop goes on only above 400, so a control found between 351 and 400 is left where it is.
    s.Repeat(20, SB_PAGEDOWN, [&] { return s.Top() > 400; });
  }
}

// Loads the page from the records. The order counts: the scroll position goes back to the top
// before the range and the grid are fitted, the grid is filled before the controls are updated,
// and the rules come last because they read the controls.
intptr_t CSmtpAlert::OnShow() {
  send_message(WM_VSCROLL, SB_TOP, 0);
  SetTallPageRange(this, m_designedHeight, 40);
  const BmcAltMailRec& mail = g_bmcAltMailRec;
  const BmcAltSmtpRec& smtp = g_bmcAltSmtpRec;
  // Goes over without inversion: a stored 0 selects the first radio button, Enable, and a 1
  // selects Disable.
  m_alert = static_cast<int>(mail.valid);
  m_timeout = record_text(mail.timeout);
  for (int r = 0; r < 3; ++r) {
    // A stored 0 becomes a tick. Any other value, not just 1, leaves the box clear.
    m_toOn[r] = mail.toValid[r] == 0 ? 1 : 0;
    m_to[r] = record_text(mail.to[r]);
  }
  m_from = record_text(mail.from);
  m_replyTo = record_text(mail.replyTo);
  m_subject = record_text(mail.subject);
  m_severity = mail.severity == 0 ? 1 : 0;
  m_xPriority = mail.xPriority == 0 ? 1 : 0;
  // The combo takes indexes 0 to 2. A stored 3 or more becomes -1, which selects nothing, and
  // OnStore then leaves the record's value as it was.
  m_dateFormat = mail.dateFormat < std::size(kDateFormats) ? static_cast<int>(mail.dateFormat) : -1;
  m_server = record_text(smtp.server);
  m_port = record_text(smtp.port);
  m_auth = static_cast<int>(smtp.auth);
  m_md5 = smtp.authMd5 == 0 ? 1 : 0;
  m_login = smtp.authLogin == 0 ? 1 : 0;
  m_plain = smtp.authPlain == 0 ? 1 : 0;
  m_user = record_text(smtp.user);
  m_password = record_text(smtp.password);
  // One level serves all three mail receivers: it sits in entry 0 of the flags, while the grid
  // uses the policy tables 0 to 2, one per receiver.
  m_level = static_cast<int>(g_alertPolicyFlags[0].level);
  m_grid.Fill(g_alertPolicyTable, settings::kNormalSensorList, m_level);
  update_data(false);
  // update_data has set all three receiver checks by now, so the level rule inside each call
  // already sees the final combination.
  for (int r = 0; r < 3; ++r) ReceiverRule(r);
  AlertSwitchRule();
  AuthenticationRule();
  return 0;
}

// Puts the defaults on the page only. The records keep their values until a store, so showing the
// page again without one brings the stored settings back.
intptr_t CSmtpAlert::OnDefault() {
  // Index 1 is the second radio button, so mail alerts default to Disable.
  m_alert = 1;
  m_timeout = "30";
  // Check members hold 1 for ticked, the opposite of the record: receiver 1 is on here and becomes
  // toValid 0 when stored.
  m_toOn[0] = 1, m_toOn[1] = 0, m_toOn[2] = 0;
  for (std::string& to : m_to) to.clear();
  m_from.clear();
  m_replyTo.clear();
  m_subject.clear();
  m_severity = 0;
  m_xPriority = 1;
  m_dateFormat = 0;
  m_server = "0.0.0.0";
  m_port = "25";
  m_auth = 1;
  // All three methods are ticked although authentication is off. AuthenticationRule greys them
  // below, and they are ready as soon as the user enables it.
  m_md5 = m_login = m_plain = 1;
  m_user.clear();
  m_password.clear();
  // Set without a new Fill: the level rule, reached through ReceiverRule, sets the grid's boxes
  // from the list once update_data has selected this item.
  m_level = 1;
  update_data(false);
  AlertSwitchRule();
  for (int r = 0; r < 3; ++r) ReceiverRule(r);
  AuthenticationRule();
  return 0;
}

// Writes the page into the records first and validates the records afterwards, because the checks
// take records and not members. Input that fails a check is therefore already in the records when
// the messages appear.
intptr_t CSmtpAlert::OnStore() {
  update_data(true);
  BmcAltMailRec& mail = g_bmcAltMailRec;
  BmcAltSmtpRec& smtp = g_bmcAltSmtpRec;
  mail.valid = static_cast<uint32_t>(m_alert);
  PutField(mail.timeout, m_timeout);
  for (int r = 0; r < 3; ++r) {
    mail.toValid[r] = m_toOn[r] != 0 ? 0 : 1;
    // The address of an unticked receiver is not stored, so the record keeps the earlier one. An
    // address in the record therefore does not mean that the receiver is on; toValid decides that.
    if (m_toOn[r] != 0) PutField(mail.to[r], m_to[r]);
  }
  PutField(mail.from, m_from);
  PutField(mail.replyTo, m_replyTo);
  PutField(mail.subject, m_subject);
  mail.severity = m_severity != 0 ? 0 : 1;
  mail.xPriority = m_xPriority != 0 ? 0 : 1;
  // -1 means that no format is selected. Cast to unsigned it would be stored as 4294967295, so the
  // old value stays instead.
  if (m_dateFormat >= 0) mail.dateFormat = static_cast<uint32_t>(m_dateFormat);
  PutField(smtp.server, m_server);
  PutField(smtp.port, m_port);
  smtp.auth = static_cast<uint32_t>(m_auth);
  // Index 0 is Enable. With authentication off the fields are greyed, and the methods, user name
  // and password in the records stay as they were, ready for being switched on again.
  if (m_auth == 0) {
    smtp.authMd5 = m_md5 != 0 ? 0 : 1;
    smtp.authLogin = m_login != 0 ? 0 : 1;
    smtp.authPlain = m_plain != 0 ? 0 : 1;
    PutField(smtp.user, m_user);
    PutField(smtp.password, m_password);
  }
  // The row count must come from the same sensor list that OnShow passed to Fill, or boxes and
  // policy rows would no longer match.
  m_grid.Store(g_alertPolicyTable, settings::kNormalSensorList.count, &g_alertPolicyFlags[0].level);

  // One list is handed through both checks, so the user gets the messages of both in one go.
  MessageList list = nullptr;
  int result = check_MailAlertInput(mail, &list);
  // Both checks run whatever the first one returns, and or-ing keeps a non-zero result from
  // either. The server check also receives the alert switch, taken from the record just written.
  result |= check_SmtpServerInput(smtp, mail.valid, &list);
  return ReportValidation(this, result, list);
}

void CSmtpAlert::ReceiverRule(int receiver) {
  ReceiverRowRule(this, m_grid, kToChecks[receiver], kToEdits[receiver], kToRequired[receiver]);
}

// Follows the Enable button alone. The two radio buttons are not in the list, since greying them
// would leave no way to switch authentication back on.
void CSmtpAlert::AuthenticationRule() {
  enable_list(kSmtpAuthentication, get_check(IDC_SMTP_AUTHENTICATION_ENABLE) != 0);
}

// Changes just the required mark; the server field itself stays editable while mail alerts are
// disabled.
void CSmtpAlert::AlertSwitchRule() {
  enable(IDC_SMTP_SERVER_REQUIRED, get_check(IDC_MAIL_ALERT_ENABLE) != 0);
}

// ---- CSnmpAlert ----

CSnmpAlert::CSnmpAlert() : CSettingsPage(IDD_SNMP_ALERT), m_grid(this, ALERT_GRID_SNMP) {
  // As on the mail page, the grid member exists before this body runs, and its ids are appended to
  // the page's own so that both are greyed together.
  m_allControls = WithGrid({IDC_SNMP_PEF_DISABLED_NOTE,
                            IDC_SNMP_SNMP_ALERT_GROUP,
                            IDC_SNMP_ALERT_LABEL,
                            IDC_SNMP_ALERT_ENABLE,
                            IDC_SNMP_ALERT_DISABLE,
                            IDC_SNMP_CORVANE_NOTE,
                            IDC_SNMP_COMPUTER_NAME_LABEL,
                            IDC_COMPUTER_NAME_REQUIRED,
                            IDC_COMPUTER_NAME,
                            IDC_SNMP_COMMUNITY_NAME_LABEL,
                            IDC_COMMUNITY_NAME_REQUIRED,
                            IDC_COMMUNITY_NAME,
                            IDC_SNMP_ALERT_PROCESS_LABEL,
                            IDC_ONE_ALERT_RECEIVER,
                            IDC_ALL_ALERT_RECEIVERS,
                            IDC_SNMP_ALERT_ACKNOWLEDGE_LABEL,
                            IDC_SNMP_ALERT_ACKNOWLEDGE_ENABLE,
                            IDC_SNMP_ALERT_ACKNOWLEDGE_DISABLE,
                            IDC_ALERT_RECEIVER_GROUP,
                            IDC_ALERT_RECEIVER_1_IP_CHECK,
                            IDC_ALERT_RECEIVER_1_IP_REQUIRED,
                            IDC_ALERT_RECEIVER_1_IP,
                            IDC_ALERT_RECEIVER_2_IP_CHECK,
                            IDC_ALERT_RECEIVER_2_IP_REQUIRED,
                            IDC_ALERT_RECEIVER_2_IP,
                            IDC_ALERT_RECEIVER_3_IP_CHECK,
                            IDC_ALERT_RECEIVER_3_IP_REQUIRED,
                            IDC_ALERT_RECEIVER_3_IP,
                            IDC_SNMP_ALERT_LEVEL_GROUP,
                            IDC_SNMP_ALERT_LEVEL_LABEL,
                            IDC_SNMP_ALERT_LEVEL,
                            IDC_SNMP_ERROR_COLUMN,
                            IDC_SNMP_WARNING_COLUMN,
                            IDC_SNMP_INFORMATION_COLUMN,
                            IDC_SNMP_ALERT_RETRY_COUNT_LABEL,
                            IDC_SNMP_ALERT_RETRY_COUNT_REQUIRED,
                            IDC_SNMP_ALERT_RETRY_COUNT,
                            IDC_SNMP_ALERT_RETRY_COUNT_UNIT,
                            IDC_SNMP_ALERT_TIMEOUT_LABEL,
                            IDC_SNMP_ALERT_TIMEOUT_REQUIRED,
                            IDC_SNMP_ALERT_TIMEOUT,
                            IDC_SNMP_ALERT_TIMEOUT_UNIT,
                            IDC_SNMP_ALERT_RETRY_COUNT_RANGE,
                            IDC_SNMP_ALERT_TIMEOUT_RANGE},
                           m_grid);
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  // The vector must stay unchanged from here on, as its buffer is what is handed over.
  HandlePageEnable(this, m_allControls.data());
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(
        id, dc, {IDC_SNMP_SNMP_ALERT_GROUP, IDC_ALERT_RECEIVER_GROUP, IDC_SNMP_ALERT_LEVEL_GROUP},
        {IDC_COMPUTER_NAME_REQUIRED, IDC_COMMUNITY_NAME_REQUIRED, IDC_ALERT_RECEIVER_1_IP_REQUIRED,
         IDC_ALERT_RECEIVER_2_IP_REQUIRED, IDC_ALERT_RECEIVER_3_IP_REQUIRED,
         IDC_SNMP_ALERT_RETRY_COUNT_REQUIRED, IDC_SNMP_ALERT_TIMEOUT_REQUIRED});
  });
  for (int id : {IDC_SNMP_ALERT_ENABLE, IDC_SNMP_ALERT_DISABLE})
    on_command(id, BN_CLICKED, [this] { AlertSwitchRule(); });
  for (int id : {IDC_SNMP_ALERT_ACKNOWLEDGE_ENABLE, IDC_SNMP_ALERT_ACKNOWLEDGE_DISABLE})
    on_command(id, BN_CLICKED, [this] { AcknowledgeRule(); });
  for (int r = 0; r < 3; ++r) on_command(kDstChecks[r], BN_CLICKED, [this, r] { ReceiverRule(r); });
  on_command(m_grid.LevelList(), CBN_SELCHANGE, [this] { m_grid.LevelRule(); });
}

bool CSnmpAlert::on_init_dialog() {
  // The note's text depends on the machine, so it is loaded here instead of being fixed in the
  // dialog template.
  set_text(IDC_SNMP_CORVANE_NOTE,
           LoadProgramString(isOEM() == 0 ? IDS_CORVANE_NOTE : IDS_CORVANE_NOTE_OEM));
  m_designedHeight = client_rect().height();
  // 15 characters hold the longest dotted IPv4 address, 255.255.255.255. The single character for
  // the retry count and the two for the timeout cap them at 9 and 99.
  const std::pair<int, int> limits[] = {
      {IDC_COMPUTER_NAME, 16},      {IDC_COMMUNITY_NAME, 16},      {IDC_SNMP_ALERT_RETRY_COUNT, 1},
      {IDC_SNMP_ALERT_TIMEOUT, 2},  {IDC_ALERT_RECEIVER_1_IP, 15}, {IDC_ALERT_RECEIVER_2_IP, 15},
      {IDC_ALERT_RECEIVER_3_IP, 15}};
  for (auto [id, limit] : limits) set_limit(id, limit);
  m_grid.AddLevels();
  return true;
}

// The process choice is a radio pair like the switches: index 0 is one receiver, index 1 is all of
// them. The names of the radio controls given here are the first buttons of their groups.
void CSnmpAlert::do_data_exchange(DataExchange& dx) {
  dx.radio(IDC_SNMP_ALERT_ENABLE, m_alert);
  dx.text(IDC_COMPUTER_NAME, m_name);
  dx.text(IDC_COMMUNITY_NAME, m_community);
  dx.radio(IDC_ONE_ALERT_RECEIVER, m_process);
  dx.radio(IDC_SNMP_ALERT_ACKNOWLEDGE_ENABLE, m_acknowledge);
  dx.text(IDC_SNMP_ALERT_RETRY_COUNT, m_retry);
  dx.text(IDC_SNMP_ALERT_TIMEOUT, m_timeout);
  for (int r = 0; r < 3; ++r) {
    dx.check(kDstChecks[r], m_dstOn[r]);
    dx.text(kDstEdits[r], m_dst[r]);
  }
  dx.combo_index(IDC_SNMP_ALERT_LEVEL, m_level);
}

bool CSnmpAlert::pre_translate_message(const Message& message) {
  if (message.message == WM_KEYDOWN && message.wparam == VK_TAB) ScrollOnTab(message.shift);
  return false;
}

// Works on the same edges, 200 and 350, as the mail page, but with fewer corrections: going
// forward takes a single page down, and going backward past 350 does nothing unless the focus is
// on the level list.
void CSnmpAlert::ScrollOnTab(bool shift) {
  const TabScroller s{this, focus_id()};
  if (s.focus == 0) return;
  const int position = s.Position();
  const int top = s.Top();
  if (s.focus == IDC_SNMP_ALERT_LEVEL) {
    if (!shift) {
      s.Step(SB_TOP);
    } else {
      // One page up comes first in any case; more follow only while the list's edge is still above
      // 200, up to 20.
      s.Step(SB_PAGEUP);
      s.Repeat(20, SB_PAGEUP, [&] { return s.Top() < 200; });
    }
  } else if (!shift && top > 350) {
    s.Step(SB_PAGEDOWN);
  } else if (top < 200) {
    // Reached with Tab and with Shift+Tab alike. The starting position decides whether there is
    // anything to scroll back at all.
    s.Repeat(20, SB_PAGEUP, [&] { return s.Top() < 200 && position != 0; });
  }
}

// Same order as on the mail page: top of page, range, members, grid, controls, rules.
intptr_t CSnmpAlert::OnShow() {
  send_message(WM_VSCROLL, SB_TOP, 0);
  SetTallPageRange(this, m_designedHeight, 40);
  const BmcAltSnmpRec& snmp = g_bmcAltSnmpRec;
  const bool highend = is_HighendServer() == 1;
  m_alert = static_cast<int>(snmp.valid);
  m_name = record_text(snmp.name);
  m_community = record_text(snmp.community);
  m_process = static_cast<int>(snmp.process);
  m_acknowledge = static_cast<int>(snmp.acknowledge);
  m_retry = record_text(snmp.retry);
  m_timeout = record_text(snmp.timeout);
  for (int r = 0; r < 3; ++r) {
    m_dstOn[r] = snmp.dstValid[r] == 0 ? 1 : 0;
    m_dst[r] = record_text(snmp.dst[r]);
  }
  // Entry 3 is the SNMP one, after the entries for mail. High-end servers keep their level in a
  // separate flags array, so this choice and the one in OnStore must agree.
  m_level =
      static_cast<int>(highend ? g_alertPolicyFlagsHighend[3].level : g_alertPolicyFlags[3].level);
  // The policy table is the same for both server types; only the sensor list that gives the rows
  // differs.
  m_grid.Fill(g_alertPolicyTable,
              highend ? settings::kHighendSensorList : settings::kNormalSensorList, m_level);
  update_data(false);
  // The note shows for any non-zero result, and it is set on each show, so a changed setting is
  // picked up when the page is opened again.
  show(IDC_SNMP_PEF_DISABLED_NOTE, getPEF_Enable() != 0);
  AlertSwitchRule();
  AcknowledgeRule();
  for (int r = 0; r < 3; ++r) ReceiverRule(r);
  return 0;
}

// The community starts empty: a built-in community would be a shared secret that every
// machine set to the defaults answers to.
intptr_t CSnmpAlert::OnDefault() {
  m_alert = 1;
  m_name.clear();
  m_community.clear();
  // Index 0 selects one alert receiver, and the 0 below it selects Enable for the acknowledgement,
  // which makes the retry count and timeout editable.
  m_process = 0;
  m_acknowledge = 0;
  m_retry = "3";
  m_timeout = "6";
  m_dstOn[0] = 1, m_dstOn[1] = 0, m_dstOn[2] = 0;
  // All three addresses are preset, but just the first receiver is ticked, so ReceiverRule greys
  // the other two fields.
  for (std::string& dst : m_dst) dst = "0.0.0.0";
  m_level = 1;
  update_data(false);
  AlertSwitchRule();
  AcknowledgeRule();
  for (int r = 0; r < 3; ++r) ReceiverRule(r);
  return 0;
}

// Stores first and validates the record afterwards, as the mail page does, so rejected input
// remains in the record.
intptr_t CSnmpAlert::OnStore() {
  update_data(true);
  BmcAltSnmpRec& snmp = g_bmcAltSnmpRec;
  const bool highend = is_HighendServer() == 1;
  snmp.valid = static_cast<uint32_t>(m_alert);
  PutField(snmp.name, m_name);
  PutField(snmp.community, m_community);
  snmp.process = static_cast<uint32_t>(m_process);
  snmp.acknowledge = static_cast<uint32_t>(m_acknowledge);
  // Unlike on the page without a Pilot device, the retry count and timeout are stored even when
  // the acknowledgement is off.
  PutField(snmp.retry, m_retry);
  PutField(snmp.timeout, m_timeout);
  for (int r = 0; r < 3; ++r) {
    snmp.dstValid[r] = m_dstOn[r] != 0 ? 0 : 1;
    // An unticked receiver keeps its earlier address in the record, while dstValid marks it as
    // off.
    if (m_dstOn[r] != 0) PutField(snmp.dst[r], m_dst[r]);
  }
  // Row count and level entry are chosen together, mirroring OnShow. Mixing them would store the
  // level where the next show does not look for it.
  if (highend) {
    m_grid.Store(g_alertPolicyTable, settings::kHighendSensorList.count,
                 &g_alertPolicyFlagsHighend[3].level);
  } else {
    m_grid.Store(g_alertPolicyTable, settings::kNormalSensorList.count,
                 &g_alertPolicyFlags[3].level);
  }
  MessageList list = nullptr;
  const int result = check_SnmpAlertInput(snmp, &list);
  return ReportValidation(this, result, list);
}

// Marks the computer name and community as required while alerts are on; the fields stay editable
// either way.
void CSnmpAlert::AlertSwitchRule() {
  const bool on = get_check(IDC_SNMP_ALERT_ENABLE) != 0;
  enable(IDC_COMPUTER_NAME_REQUIRED, on);
  enable(IDC_COMMUNITY_NAME_REQUIRED, on);
}

// The Enable and Disable buttons are left out of the list, so the choice can be reversed after the
// fields are greyed.
void CSnmpAlert::AcknowledgeRule() {
  enable_list(kSnmpAcknowledge, get_check(IDC_SNMP_ALERT_ACKNOWLEDGE_ENABLE) != 0);
}

void CSnmpAlert::ReceiverRule(int receiver) {
  ReceiverRowRule(this, m_grid, kDstChecks[receiver], kDstEdits[receiver], kDstRequired[receiver]);
}

// ---- CSnmpAlertNoPilotDevice ----

namespace {

constexpr int kNoPilotControls[] = {IDC_SNMP_NOPILOT_SNMP_ALERT_GROUP,
                                    IDC_SNMP_NOPILOT_ALERT_ACKNOWLEDGE_LABEL,
                                    IDC_SNMP_NOPILOT_ALERT_ACKNOWLEDGE_ENABLE,
                                    IDC_SNMP_NOPILOT_ALERT_ACKNOWLEDGE_DISABLE,
                                    IDC_SNMP_NOPILOT_ALERT_RETRY_COUNT_LABEL,
                                    IDC_SNMP_NOPILOT_ALERT_RETRY_COUNT_REQUIRED,
                                    IDC_SNMP_NOPILOT_ALERT_RETRY_COUNT,
                                    IDC_SNMP_NOPILOT_ALERT_RETRY_COUNT_UNIT,
                                    IDC_SNMP_NOPILOT_ALERT_RETRY_COUNT_RANGE,
                                    IDC_SNMP_NOPILOT_ALERT_TIMEOUT_LABEL,
                                    IDC_SNMP_NOPILOT_ALERT_TIMEOUT_REQUIRED,
                                    IDC_SNMP_NOPILOT_ALERT_TIMEOUT,
                                    IDC_SNMP_NOPILOT_ALERT_TIMEOUT_UNIT,
                                    IDC_SNMP_NOPILOT_ALERT_TIMEOUT_RANGE,
                                    IDC_ALERT_ACKNOWLEDGE_NOTE,
                                    0};
// A part of the list above: the fields that depend on the acknowledgement. The two radio buttons
// must stay out of it, because greying them on Disable would block the way back to Enable.
constexpr int kNoPilotAcknowledge[] = {IDC_SNMP_NOPILOT_ALERT_RETRY_COUNT_LABEL,
                                       IDC_SNMP_NOPILOT_ALERT_RETRY_COUNT_REQUIRED,
                                       IDC_SNMP_NOPILOT_ALERT_RETRY_COUNT,
                                       IDC_SNMP_NOPILOT_ALERT_RETRY_COUNT_UNIT,
                                       IDC_SNMP_NOPILOT_ALERT_RETRY_COUNT_RANGE,
                                       IDC_SNMP_NOPILOT_ALERT_TIMEOUT_LABEL,
                                       IDC_SNMP_NOPILOT_ALERT_TIMEOUT_REQUIRED,
                                       IDC_SNMP_NOPILOT_ALERT_TIMEOUT,
                                       IDC_SNMP_NOPILOT_ALERT_TIMEOUT_UNIT,
                                       IDC_SNMP_NOPILOT_ALERT_TIMEOUT_RANGE,
                                       0};

}  // namespace

// A small page that handles its three messages in place. It holds the acknowledgement settings
// alone and works on a record of its own, not on the one that CSnmpAlert uses.
CSnmpAlertNoPilotDevice::CSnmpAlertNoPilotDevice() : CSettingsPage(IDD_SNMP_ALERT_NOPILOT) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) -> intptr_t {
    const BmcAltSnmpRec& current = g_bmcAltSnmpNoPilotDeviceRec.current;
    m_acknowledge = static_cast<int>(current.acknowledge);
    m_retry = record_text(current.retry);
    m_timeout = record_text(current.timeout);
    update_data(false);
    // Comes after update_data, since the rule reads the radio button and not the member.
    AcknowledgeRule();
    return 0;
  });
  // Same default values as on the full SNMP page: acknowledgement enabled, 3 retries, timeout 6.
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) -> intptr_t {
    m_acknowledge = 0;
    m_retry = "3";
    m_timeout = "6";
    update_data(false);
    AcknowledgeRule();
    return 0;
  });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) -> intptr_t {
    update_data(true);
    BmcAltSnmpRec& current = g_bmcAltSnmpNoPilotDeviceRec.current;
    current.acknowledge = static_cast<uint32_t>(m_acknowledge);
    // With the acknowledgement off, the greyed fields are not stored and the record keeps its last
    // retry count and timeout.
    if (m_acknowledge == 0) {
      PutField(current.retry, m_retry);
      PutField(current.timeout, m_timeout);
    }
    MessageList list = nullptr;
    // The check gets the whole record, not just the current part that was written above.
    const int result = check_SnmpAlertNoPilotDeviceInput(&g_bmcAltSnmpNoPilotDeviceRec, &list);
    return ReportValidation(this, result, list);
  });
  HandlePageEnable(this, kNoPilotControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(
        id, dc, {IDC_SNMP_NOPILOT_SNMP_ALERT_GROUP},
        {IDC_SNMP_NOPILOT_ALERT_RETRY_COUNT_REQUIRED, IDC_SNMP_NOPILOT_ALERT_TIMEOUT_REQUIRED});
  });
  for (int id :
       {IDC_SNMP_NOPILOT_ALERT_ACKNOWLEDGE_ENABLE, IDC_SNMP_NOPILOT_ALERT_ACKNOWLEDGE_DISABLE})
    on_command(id, BN_CLICKED, [this] { AcknowledgeRule(); });
}

bool CSnmpAlertNoPilotDevice::on_init_dialog() {
  // One digit for the retry count and two for the timeout, as on the full SNMP page.
  set_limit(IDC_SNMP_NOPILOT_ALERT_RETRY_COUNT, 1);
  set_limit(IDC_SNMP_NOPILOT_ALERT_TIMEOUT, 2);
  return true;
}

void CSnmpAlertNoPilotDevice::do_data_exchange(DataExchange& dx) {
  dx.radio(IDC_SNMP_NOPILOT_ALERT_ACKNOWLEDGE_ENABLE, m_acknowledge);
  dx.text(IDC_SNMP_NOPILOT_ALERT_RETRY_COUNT, m_retry);
  dx.text(IDC_SNMP_NOPILOT_ALERT_TIMEOUT, m_timeout);
}

// Called from show, from default and from a click on either button, so the fields follow the
// choice however it was changed.
void CSnmpAlertNoPilotDevice::AcknowledgeRule() {
  enable_list(kNoPilotAcknowledge, get_check(IDC_SNMP_NOPILOT_ALERT_ACKNOWLEDGE_ENABLE) != 0);
}

// ---- Alert test pages ----

namespace {

// HandlePageEnable gets this list, so it is what RefuseTest greys. A control added to the page but
// not here would stay active on a refused test.
constexpr int kMailTestControls[] = {IDC_MAIL_TEST_SELECT_ALERT_RECEIVER_LABEL,
                                     IDC_MAIL_TEST_SELECT_ALERT_RECEIVER,
                                     IDC_MAIL_TEST_MAIL_ALERT_GROUP,
                                     IDC_MAIL_TEST_ALERT_LABEL,
                                     IDC_MAIL_TEST_ALERT_VALUE,
                                     IDC_MAIL_TEST_FROM_LABEL,
                                     IDC_FROM_VALUE,
                                     IDC_MAIL_TEST_REPLY_TO_LABEL,
                                     IDC_REPLY_TO_VALUE,
                                     IDC_MAIL_TEST_SUBJECT_LABEL,
                                     IDC_SUBJECT_VALUE,
                                     IDC_MAIL_TEST_SUBJECT_OPTION_LABEL,
                                     IDC_SUBJECT_OPTION_VALUE,
                                     IDC_MAIL_TEST_X_PRIORITY_LABEL,
                                     IDC_X_PRIORITY_VALUE,
                                     IDC_MAIL_TEST_DATE_FORMATS_LABEL,
                                     IDC_DATE_FORMATS_VALUE,
                                     IDC_MAIL_TEST_SMTP_SERVER_LABEL,
                                     IDC_SMTP_SERVER_VALUE,
                                     IDC_MAIL_TEST_SMTP_PORT_LABEL,
                                     IDC_SMTP_PORT_VALUE,
                                     IDC_MAIL_TEST_SMTP_AUTHENTICATION_LABEL,
                                     IDC_SMTP_AUTHENTICATION_VALUE,
                                     IDC_CRAM_MD5_LABEL,
                                     IDC_CRAM_MD5_VALUE,
                                     IDC_LOGIN_LABEL,
                                     IDC_LOGIN_VALUE,
                                     IDC_PLAIN_LABEL,
                                     IDC_PLAIN_VALUE,
                                     IDC_MAIL_TEST_USER_NAME_LABEL,
                                     IDC_USER_NAME_VALUE,
                                     0};
constexpr int kSnmpTestControls[] = {IDC_SNMP_TEST_SELECT_ALERT_RECEIVER_LABEL,
                                     IDC_SNMP_TEST_SELECT_ALERT_RECEIVER,
                                     IDC_SNMP_TEST_SNMP_ALERT_GROUP,
                                     IDC_SNMP_TEST_ALERT_LABEL,
                                     IDC_SNMP_TEST_ALERT_VALUE,
                                     IDC_SNMP_TEST_COMPUTER_NAME_LABEL,
                                     IDC_COMPUTER_NAME_VALUE,
                                     IDC_SNMP_TEST_COMMUNITY_NAME_LABEL,
                                     IDC_COMMUNITY_NAME_VALUE,
                                     IDC_SNMP_TEST_ALERT_PROCESS_LABEL,
                                     IDC_ALERT_PROCESS_VALUE,
                                     IDC_SNMP_TEST_ALERT_ACKNOWLEDGE_LABEL,
                                     IDC_ALERT_ACKNOWLEDGE_VALUE,
                                     IDC_SNMP_TEST_ALERT_RETRY_COUNT_LABEL,
                                     IDC_ALERT_RETRY_COUNT_VALUE,
                                     IDC_TIMES_LABEL,
                                     IDC_SNMP_TEST_ALERT_TIMEOUT_LABEL,
                                     IDC_SNMP_TEST_ALERT_TIMEOUT_VALUE,
                                     IDC_SECONDS_LABEL,
                                     0};

// For record values, where 0 means enabled. Any other value reads as disabled.
std::string Switch(uint32_t value) {
  return LoadProgramString(value == 0 ? IDS_ENABLE : IDS_DISABLE);
}

// Usable receivers: switched on with an address.
template <size_t N>
bool Usable(uint32_t valid, const char (&address)[N]) {
  // Both parts are needed: a receiver that was switched off can still have its old address in the
  // record.
  return valid == 0 && address[0] != '\0';
}

// The receiver (1 to 3) behind an index of the list of usable receivers, or 0.
int ReceiverAt(int index, const bool usable[3]) {
  // Starts one below the first index, so the first usable receiver counts as 0. An index of -1,
  // nothing selected, can never be met and ends in the 0 below.
  int seen = -1;
  for (int r = 0; r < 3; ++r) {
    // The count moves on for usable receivers only. With receivers 2 and 3 usable, index 1 skips
    // receiver 1, counts receiver 2 as 0 and receiver 3 as 1, and returns 3.
    if (usable[r] && ++seen == index) return r + 1;
  }
  return 0;
}

// Settings incomplete: the page and Execute greyed, no test possible until the next load.
void RefuseTest(Dialog* page, uint32_t text) {
  WarnOverPage(page, text);
  // Greys the controls through the handler that HandlePageEnable set up for this page.
  page->send_message(WM_PAGE_ENABLE, 0, 0);
  EnableApplyButton(page, 0);
}

// Runs the test of the chosen receiver; -1 when nothing is chosen.
int RunAlertTest(Dialog* page, int list, const bool usable[3], int kind) {
  // The list holds usable receivers without gaps, so its index is not the receiver's number and
  // has to be translated.
  const int receiver = ReceiverAt(page->combo_selection(list), usable);
  if (receiver == 0) {
    WarnOverPage(page, IDS_UNKNOWN_ERROR);
    return -1;
  }
  // The two kinds count differently: mail takes a bit per receiver, SNMP the plain number.
  // Receiver 3 gives 1 << 2, that is 4, for mail and 3 for SNMP.
  const int selector = kind == ALERT_TEST_MAIL ? 1 << (receiver - 1) : receiver;
  CAlertTestStatusDlg status(page, kind, selector);
  // Blocks until the status dialog is closed. Its result is not used, so the 0 returned says that
  // a test was started, not that an alert arrived.
  status.DoModal();
  return 0;
}

// Adds usable receivers in rising order, the order that ReceiverAt counts in. Sorting the list or
// adding a heading item would make a test go to the wrong receiver.
void FillReceivers(Dialog* page, int list, const bool usable[3], const std::string addresses[3]) {
  page->combo_reset(list);
  for (int r = 0; r < 3; ++r) {
    if (usable[r]) page->combo_add(list, addresses[r]);
  }
  // Item 0 exists, because both callers refuse the test before this point when no receiver is
  // usable.
  page->combo_select(list, 0);
}

// Computed from the records each time and used by both OnShow and OnTest, so list and translation
// share one rule.
void MailUsable(bool usable[3]) {
  for (int r = 0; r < 3; ++r) usable[r] = Usable(g_bmcAltMailRec.toValid[r], g_bmcAltMailRec.to[r]);
}

void SnmpUsable(bool usable[3]) {
  for (int r = 0; r < 3; ++r)
    usable[r] = Usable(g_bmcAltSnmpRec.dstValid[r], g_bmcAltSnmpRec.dst[r]);
}

}  // namespace

CSmtpAlertTest::CSmtpAlertTest() : CSettingsPage(IDD_MAIL_ALERT_TEST) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_TEST, [this](uintptr_t, intptr_t) { return OnTest(); });
  HandlePageEnable(this, kMailTestControls);
  on_ctl_color(
      [](int id, ColorContext& dc) { ColorLabels(id, dc, {IDC_MAIL_TEST_MAIL_ALERT_GROUP}, {}); });
}

// Checks first whether the stored mail settings are complete enough for a test, and fills the page
// only then. It reads the records, so values typed on the settings page count once that page has
// stored them.
intptr_t CSmtpAlertTest::OnShow() {
  const BmcAltMailRec& mail = g_bmcAltMailRec;
  const BmcAltSmtpRec& smtp = g_bmcAltSmtpRec;
  bool usable[3];
  MailUsable(usable);
  const bool anyUsable = usable[0] || usable[1] || usable[2];
  // Matters only with authentication on. It is incomplete when all three methods are off (each 1),
  // or when the user name or the password is empty; one missing item is enough.
  const bool authIncomplete =
      smtp.auth == 0 && ((smtp.authMd5 == 1 && smtp.authLogin == 1 && smtp.authPlain == 1) ||
                         smtp.user[0] == '\0' || smtp.password[0] == '\0');
  if (!anyUsable || smtp.server[0] == '\0' || smtp.port[0] == '\0' || authIncomplete) {
    // Returns before anything is filled, so the receiver list and the values keep whatever they
    // held before.
    RefuseTest(this, IDS_MAIL_TEST_INCOMPLETE);
    return 0;
  }
  const std::string addresses[3] = {record_text(mail.to[0]), record_text(mail.to[1]),
                                    record_text(mail.to[2])};
  FillReceivers(this, IDC_MAIL_TEST_SELECT_ALERT_RECEIVER, usable, addresses);
  // The alert switch is shown but does not block the test: an alert that is disabled can still be
  // tried out.
  set_text(IDC_MAIL_TEST_ALERT_VALUE, Switch(mail.valid));
  set_text(IDC_FROM_VALUE, record_text(mail.from));
  set_text(IDC_REPLY_TO_VALUE, record_text(mail.replyTo));
  set_text(IDC_SUBJECT_VALUE, record_text(mail.subject));
  set_text(IDC_SUBJECT_OPTION_VALUE,
           LoadProgramString(mail.severity == 0 ? IDS_ADD_SEVERITY : IDS_NO_SEVERITY));
  set_text(IDC_X_PRIORITY_VALUE,
           LoadProgramString(mail.xPriority == 0 ? IDS_ADD_XPRIORITY : IDS_NO_XPRIORITY));
  // Clamped so that the array is never read past its end: 0 and 1 stand for themselves, and 2 or
  // more shows the third format.
  set_text(IDC_DATE_FORMATS_VALUE, kDateFormats[mail.dateFormat < 2 ? mail.dateFormat : 2]);
  set_text(IDC_SMTP_SERVER_VALUE, record_text(smtp.server));
  set_text(IDC_SMTP_PORT_VALUE, record_text(smtp.port));
  set_text(IDC_SMTP_AUTHENTICATION_VALUE, Switch(smtp.auth));
  set_text(IDC_CRAM_MD5_VALUE, Switch(smtp.authMd5));
  set_text(IDC_LOGIN_VALUE, Switch(smtp.authLogin));
  set_text(IDC_PLAIN_VALUE, Switch(smtp.authPlain));
  // The password counted in the check above but has no field on this page.
  set_text(IDC_USER_NAME_VALUE, record_text(smtp.user));
  return 0;
}

// The usable receivers are worked out again instead of being kept from OnShow. The chosen index
// fits only while the records are the same as when the list was filled.
intptr_t CSmtpAlertTest::OnTest() {
  bool usable[3];
  MailUsable(usable);
  return RunAlertTest(this, IDC_MAIL_TEST_SELECT_ALERT_RECEIVER, usable, ALERT_TEST_MAIL);
}

CSnmpAlertTest::CSnmpAlertTest() : CSettingsPage(IDD_SNMP_ALERT_TEST) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_TEST, [this](uintptr_t, intptr_t) { return OnTest(); });
  HandlePageEnable(this, kSnmpTestControls);
  on_ctl_color(
      [](int id, ColorContext& dc) { ColorLabels(id, dc, {IDC_SNMP_TEST_SNMP_ALERT_GROUP}, {}); });
}

// Needs less than the mail test: one usable receiver and a community. Computer name, retry count
// and timeout are shown as stored, even when empty.
intptr_t CSnmpAlertTest::OnShow() {
  const BmcAltSnmpRec& snmp = g_bmcAltSnmpRec;
  bool usable[3];
  SnmpUsable(usable);
  if (!(usable[0] || usable[1] || usable[2]) || snmp.community[0] == '\0') {
    RefuseTest(this, IDS_SNMP_TEST_INCOMPLETE);
    return 0;
  }
  const std::string addresses[3] = {record_text(snmp.dst[0]), record_text(snmp.dst[1]),
                                    record_text(snmp.dst[2])};
  FillReceivers(this, IDC_SNMP_TEST_SELECT_ALERT_RECEIVER, usable, addresses);
  set_text(IDC_SNMP_TEST_ALERT_VALUE, Switch(snmp.valid));
  set_text(IDC_COMPUTER_NAME_VALUE, record_text(snmp.name));
  // The community is a secret: the page says that one is set, never what it is.
  set_text(IDC_COMMUNITY_NAME_VALUE, kMaskedSecret);
  // The stored value equals the radio index on the settings page: 0 is one receiver, anything else
  // is shown as all.
  set_text(IDC_ALERT_PROCESS_VALUE,
           LoadProgramString(snmp.process != 0 ? IDS_ALL_RECEIVERS : IDS_ONE_RECEIVER));
  set_text(IDC_ALERT_ACKNOWLEDGE_VALUE, Switch(snmp.acknowledge));
  set_text(IDC_ALERT_RETRY_COUNT_VALUE, record_text(snmp.retry));
  set_text(IDC_SNMP_TEST_ALERT_TIMEOUT_VALUE, record_text(snmp.timeout));
  return 0;
}

// Same path as the mail test; the kind passed at the end makes RunAlertTest send the receiver's
// number instead of a bit.
intptr_t CSnmpAlertTest::OnTest() {
  bool usable[3];
  SnmpUsable(usable);
  return RunAlertTest(this, IDC_SNMP_TEST_SELECT_ALERT_RECEIVER, usable, ALERT_TEST_SNMP);
}
