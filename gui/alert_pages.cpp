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
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

namespace {

// The page's whole list followed by the grid's ids, zero-terminated.
std::vector<int> WithGrid(std::initializer_list<int> own, const AlertLevelGrid& grid) {
  std::vector<int> ids(own);
  for (const int* id = grid.AllIds(); *id != 0; ++id) ids.push_back(*id);
  ids.push_back(0);
  return ids;
}

// Vertical scroll steps on Tab, measured on the focused control's top edge.
struct TabScroller {
  Dialog* page;
  int focus;
  int Top() const { return page->control_rect(focus).top(); }
  int Position() const {
    ScrollInfo info;
    return page->get_scroll_info(info) ? info.pos : 0;
  }
  void Step(int code) const { page->send_message(WM_VSCROLL, static_cast<uintptr_t>(code), 0); }
  void Repeat(int times, int code, const std::function<bool()>& more) const {
    for (int i = 0; i < times && more(); ++i) Step(code);
  }
};

const char* const kDateFormats[] = {"MM/DD/YYYY", "DD/MM/YYYY", "YYYY/MM/DD"};
const char* const kMaskedSecret = "********";

// ---- CSmtpAlert's controls ----

constexpr int kSmtpAuthentication[] = {7066, 7067, 7068, 7342, 7069, 7343, 7070, 7404, 7406, 0};
constexpr int kToChecks[] = {7054, 7055, 7056};
constexpr int kToEdits[] = {7057, 7058, 7059};
constexpr int kToRequired[] = {7395, 7396, 7398};

// ---- CSnmpAlert's controls ----

constexpr int kSnmpAcknowledge[] = {7368, 7394, 7369, 7370, 7372, 7395, 7373, 7374, 7392, 7393, 0};
constexpr int kDstChecks[] = {7378, 7379, 7380};
constexpr int kDstEdits[] = {7377, 7049, 7051};
constexpr int kDstRequired[] = {7389, 7390, 7391};


}  // namespace

// ---- CAlert ----

CAlert::CAlert() : CSettingsPage(702) {}

bool CAlert::on_init_dialog() {
  if (is_MailAlert() == 0) {
    show(7917, false);
    show(7918, false);
    static constexpr int kSnmpDescription[] = {7919, 7920, 0};
    MoveControlsUp(this, kSnmpDescription, 30);
  }
  if (is_NoPilot3Server() == 1) set_text(7920, LoadProgramString(IDS_SNMP_DESCRIPTION_SHORT));
  return true;
}

// ---- CSmtpAlert ----

CSmtpAlert::CSmtpAlert() : CSettingsPage(703), m_grid(this, ALERT_GRID_MAIL) {
  m_allControls = WithGrid({7321, 7322, 7323, 7324, 7325, 7860, 7052, 7326, 7394, 7328, 7054,
                                7395, 7057, 7055, 7396, 7058, 7056, 7398, 7059, 7329, 7053, 7330,
                                7060, 7331, 7061, 7913, 7000, 7914, 7001, 7915, 7912, 7337, 7338,
                                7400, 7062, 7339, 7340, 7402, 7063, 7408, 7341, 7064, 7065, 7066,
                                7067, 7068, 7342, 7404, 7069, 7343, 7406, 7070, 7332, 7333, 7071,
                                7344, 7345, 7346},
                               m_grid);
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  HandlePageEnable(this, m_allControls.data());
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {7321, 7328, 7332, 7337},
                {7395, 7396, 7398, 7400, 7402, 7404, 7406, 7860});
  });
  for (int r = 0; r < 3; ++r) on_command(kToChecks[r], BN_CLICKED, [this, r] { ReceiverRule(r); });
  for (int id : {7064, 7065}) on_command(id, BN_CLICKED, [this] { AuthenticationRule(); });
  for (int id : {7323, 7324}) on_command(id, BN_CLICKED, [this] { AlertSwitchRule(); });
  on_command(m_grid.LevelList(), CBN_SELCHANGE, [this] { m_grid.LevelRule(); });
}

bool CSmtpAlert::on_init_dialog() {
  m_designedHeight = client_rect().height();
  const std::pair<int, int> limits[] = {{7052, 3},   {7057, 255}, {7058, 255}, {7059, 255},
                                        {7053, 255}, {7060, 255}, {7061, 63},  {7062, 255},
                                        {7063, 5},   {7069, 64},  {7070, 20}};
  for (auto [id, limit] : limits) set_limit(id, limit);
  for (const char* format : kDateFormats) combo_add(7912, format);
  m_grid.AddLevels();
  return true;
}

void CSmtpAlert::do_data_exchange(DataExchange& dx) {
  dx.radio(7323, m_alert);
  dx.text(7052, m_timeout);
  for (int r = 0; r < 3; ++r) {
    dx.check(kToChecks[r], m_toOn[r]);
    dx.text(kToEdits[r], m_to[r]);
  }
  dx.text(7053, m_from);
  dx.text(7060, m_replyTo);
  dx.text(7061, m_subject);
  dx.check(7000, m_severity);
  dx.check(7001, m_xPriority);
  dx.combo_index(7912, m_dateFormat);
  dx.text(7062, m_server);
  dx.text(7063, m_port);
  dx.radio(7064, m_auth);
  dx.check(7066, m_md5);
  dx.check(7067, m_login);
  dx.check(7068, m_plain);
  dx.text(7069, m_user);
  dx.text(7070, m_password);
  dx.combo_index(7071, m_level);
}

bool CSmtpAlert::pre_translate_message(const Message& message) {
  if (message.message == WM_KEYDOWN && message.wparam == VK_TAB) ScrollOnTab(message.shift);
  return false;
}

void CSmtpAlert::ScrollOnTab(bool shift) {
  const TabScroller s{this, focus_id()};
  if (s.focus == 0) return;
  const int position = s.Position();
  const int top = s.Top();
  if (!shift) {
    if (s.focus == 7071) {
      s.Step(SB_TOP);
    } else if (top > 350) {
      s.Repeat(20, SB_PAGEDOWN, [&] { return s.Top() > 350; });
    } else if (top < 200) {
      s.Repeat(30, SB_PAGEUP, [&] { return s.Top() < 200 && position != 0; });
    }
    return;
  }
  if (s.focus == 7071) {
    s.Step(SB_PAGEUP);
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
    s.Repeat(20, SB_PAGEDOWN, [&] { return s.Top() > 400; });
  }
}

intptr_t CSmtpAlert::OnShow() {
  send_message(WM_VSCROLL, SB_TOP, 0);
  SetTallPageRange(this, m_designedHeight, 40);
  const BmcAltMailRec& mail = g_bmcAltMailRec;
  const BmcAltSmtpRec& smtp = g_bmcAltSmtpRec;
  m_alert = static_cast<int>(mail.valid);
  m_timeout = record_text(mail.timeout);
  for (int r = 0; r < 3; ++r) {
    m_toOn[r] = mail.toValid[r] == 0 ? 1 : 0;
    m_to[r] = record_text(mail.to[r]);
  }
  m_from = record_text(mail.from);
  m_replyTo = record_text(mail.replyTo);
  m_subject = record_text(mail.subject);
  m_severity = mail.severity == 0 ? 1 : 0;
  m_xPriority = mail.xPriority == 0 ? 1 : 0;
  m_dateFormat = mail.dateFormat < std::size(kDateFormats) ? static_cast<int>(mail.dateFormat) : -1;
  m_server = record_text(smtp.server);
  m_port = record_text(smtp.port);
  m_auth = static_cast<int>(smtp.auth);
  m_md5 = smtp.authMd5 == 0 ? 1 : 0;
  m_login = smtp.authLogin == 0 ? 1 : 0;
  m_plain = smtp.authPlain == 0 ? 1 : 0;
  m_user = record_text(smtp.user);
  m_password = record_text(smtp.password);
  m_level = static_cast<int>(g_alertPolicyFlags[0].level);
  m_grid.Fill(g_alertPolicyTable, settings::kNormalSensorList, m_level);
  update_data(false);
  for (int r = 0; r < 3; ++r) ReceiverRule(r);
  AlertSwitchRule();
  AuthenticationRule();
  return 0;
}

intptr_t CSmtpAlert::OnDefault() {
  m_alert = 1;
  m_timeout = "30";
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
  m_md5 = m_login = m_plain = 1;
  m_user.clear();
  m_password.clear();
  m_level = 1;
  update_data(false);
  AlertSwitchRule();
  for (int r = 0; r < 3; ++r) ReceiverRule(r);
  AuthenticationRule();
  return 0;
}

intptr_t CSmtpAlert::OnStore() {
  update_data(true);
  BmcAltMailRec& mail = g_bmcAltMailRec;
  BmcAltSmtpRec& smtp = g_bmcAltSmtpRec;
  mail.valid = static_cast<uint32_t>(m_alert);
  PutField(mail.timeout, m_timeout);
  for (int r = 0; r < 3; ++r) {
    mail.toValid[r] = m_toOn[r] != 0 ? 0 : 1;
    if (m_toOn[r] != 0) PutField(mail.to[r], m_to[r]);
  }
  PutField(mail.from, m_from);
  PutField(mail.replyTo, m_replyTo);
  PutField(mail.subject, m_subject);
  mail.severity = m_severity != 0 ? 0 : 1;
  mail.xPriority = m_xPriority != 0 ? 0 : 1;
  if (m_dateFormat >= 0) mail.dateFormat = static_cast<uint32_t>(m_dateFormat);
  PutField(smtp.server, m_server);
  PutField(smtp.port, m_port);
  smtp.auth = static_cast<uint32_t>(m_auth);
  if (m_auth == 0) {
    smtp.authMd5 = m_md5 != 0 ? 0 : 1;
    smtp.authLogin = m_login != 0 ? 0 : 1;
    smtp.authPlain = m_plain != 0 ? 0 : 1;
    PutField(smtp.user, m_user);
    PutField(smtp.password, m_password);
  }
  m_grid.Store(g_alertPolicyTable, settings::kNormalSensorList.count, &g_alertPolicyFlags[0].level);

  MessageList list = nullptr;
  int result = check_MailAlertInput(mail, &list);
  result |= check_SmtpServerInput(smtp, mail.valid, &list);
  return ReportValidation(this, result, list);
}

void CSmtpAlert::ReceiverRule(int receiver) {
  const bool on = get_check(kToChecks[receiver]) != 0;
  enable(kToEdits[receiver], on);
  enable(kToRequired[receiver], on);
  m_grid.LevelRule();
}

void CSmtpAlert::AuthenticationRule() { enable_list(kSmtpAuthentication, get_check(7064) != 0); }

void CSmtpAlert::AlertSwitchRule() { enable(7400, get_check(7323) != 0); }

// ---- CSnmpAlert ----

CSnmpAlert::CSnmpAlert() : CSettingsPage(704), m_grid(this, ALERT_GRID_SNMP) {
  m_allControls = WithGrid({7625, 7349, 7351, 7353, 7354, 7916, 7357, 7387, 7359, 7360, 7388,
                                7361, 7362, 7363, 7364, 7365, 7366, 7367, 7376, 7378, 7389, 7377,
                                7379, 7390, 7049, 7380, 7391, 7051, 7381, 7382, 7383, 7384, 7385,
                                7386, 7368, 7394, 7369, 7370, 7372, 7395, 7373, 7374, 7392, 7393},
                               m_grid);
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  HandlePageEnable(this, m_allControls.data());
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {7349, 7376, 7381},
                {7387, 7388, 7389, 7390, 7391, 7394, 7395});
  });
  for (int id : {7353, 7354}) on_command(id, BN_CLICKED, [this] { AlertSwitchRule(); });
  for (int id : {7366, 7367}) on_command(id, BN_CLICKED, [this] { AcknowledgeRule(); });
  for (int r = 0; r < 3; ++r) on_command(kDstChecks[r], BN_CLICKED, [this, r] { ReceiverRule(r); });
  on_command(m_grid.LevelList(), CBN_SELCHANGE, [this] { m_grid.LevelRule(); });
}

bool CSnmpAlert::on_init_dialog() {
  set_text(7916, LoadProgramString(isOEM() == 0 ? IDS_CORVANE_NOTE : IDS_CORVANE_NOTE_OEM));
  m_designedHeight = client_rect().height();
  const std::pair<int, int> limits[] = {{7359, 16}, {7361, 16}, {7369, 1},  {7373, 2},
                                        {7377, 15}, {7049, 15}, {7051, 15}};
  for (auto [id, limit] : limits) set_limit(id, limit);
  m_grid.AddLevels();
  return true;
}

void CSnmpAlert::do_data_exchange(DataExchange& dx) {
  dx.radio(7353, m_alert);
  dx.text(7359, m_name);
  dx.text(7361, m_community);
  dx.radio(7363, m_process);
  dx.radio(7366, m_acknowledge);
  dx.text(7369, m_retry);
  dx.text(7373, m_timeout);
  for (int r = 0; r < 3; ++r) {
    dx.check(kDstChecks[r], m_dstOn[r]);
    dx.text(kDstEdits[r], m_dst[r]);
  }
  dx.combo_index(7383, m_level);
}

bool CSnmpAlert::pre_translate_message(const Message& message) {
  if (message.message == WM_KEYDOWN && message.wparam == VK_TAB) ScrollOnTab(message.shift);
  return false;
}

void CSnmpAlert::ScrollOnTab(bool shift) {
  const TabScroller s{this, focus_id()};
  if (s.focus == 0) return;
  const int position = s.Position();
  const int top = s.Top();
  if (s.focus == 7383) {
    if (!shift) {
      s.Step(SB_TOP);
    } else {
      s.Step(SB_PAGEUP);
      s.Repeat(20, SB_PAGEUP, [&] { return s.Top() < 200; });
    }
  } else if (!shift && top > 350) {
    s.Step(SB_PAGEDOWN);
  } else if (top < 200) {
    s.Repeat(20, SB_PAGEUP, [&] { return s.Top() < 200 && position != 0; });
  }
}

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
  m_level = static_cast<int>(highend ? g_alertPolicyFlagsHighend[3].level : g_alertPolicyFlags[3].level);
  m_grid.Fill(g_alertPolicyTable, highend ? settings::kHighendSensorList : settings::kNormalSensorList,
              m_level);
  update_data(false);
  show(7625, getPEF_Enable() != 0);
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
  m_process = 0;
  m_acknowledge = 0;
  m_retry = "3";
  m_timeout = "6";
  m_dstOn[0] = 1, m_dstOn[1] = 0, m_dstOn[2] = 0;
  for (std::string& dst : m_dst) dst = "0.0.0.0";
  m_level = 1;
  update_data(false);
  AlertSwitchRule();
  AcknowledgeRule();
  for (int r = 0; r < 3; ++r) ReceiverRule(r);
  return 0;
}

intptr_t CSnmpAlert::OnStore() {
  update_data(true);
  BmcAltSnmpRec& snmp = g_bmcAltSnmpRec;
  const bool highend = is_HighendServer() == 1;
  snmp.valid = static_cast<uint32_t>(m_alert);
  PutField(snmp.name, m_name);
  PutField(snmp.community, m_community);
  snmp.process = static_cast<uint32_t>(m_process);
  snmp.acknowledge = static_cast<uint32_t>(m_acknowledge);
  PutField(snmp.retry, m_retry);
  PutField(snmp.timeout, m_timeout);
  for (int r = 0; r < 3; ++r) {
    snmp.dstValid[r] = m_dstOn[r] != 0 ? 0 : 1;
    if (m_dstOn[r] != 0) PutField(snmp.dst[r], m_dst[r]);
  }
  if (highend) {
    m_grid.Store(g_alertPolicyTable, settings::kHighendSensorList.count, &g_alertPolicyFlagsHighend[3].level);
  } else {
    m_grid.Store(g_alertPolicyTable, settings::kNormalSensorList.count, &g_alertPolicyFlags[3].level);
  }
  MessageList list = nullptr;
  const int result = check_SnmpAlertInput(snmp, &list);
  return ReportValidation(this, result, list);
}

void CSnmpAlert::AlertSwitchRule() {
  const bool on = get_check(7353) != 0;
  enable(7387, on);
  enable(7388, on);
}

void CSnmpAlert::AcknowledgeRule() { enable_list(kSnmpAcknowledge, get_check(7366) != 0); }

void CSnmpAlert::ReceiverRule(int receiver) {
  const bool on = get_check(kDstChecks[receiver]) != 0;
  enable(kDstEdits[receiver], on);
  enable(kDstRequired[receiver], on);
  m_grid.LevelRule();
}

// ---- CSnmpAlertNoPilotDevice ----

namespace {

constexpr int kNoPilotControls[] = {13001, 13002, 13003, 13004, 13005, 13006, 13007, 13008,
                                    13009, 13010, 13011, 13012, 13013, 13014, 13015, 0};
constexpr int kNoPilotAcknowledge[] = {13005, 13006, 13007, 13008, 13009,
                                       13010, 13011, 13012, 13013, 13014, 0};

}  // namespace

CSnmpAlertNoPilotDevice::CSnmpAlertNoPilotDevice() : CSettingsPage(13000) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) -> intptr_t {
    const BmcAltSnmpRec& current = g_bmcAltSnmpNoPilotDeviceRec.current;
    m_acknowledge = static_cast<int>(current.acknowledge);
    m_retry = record_text(current.retry);
    m_timeout = record_text(current.timeout);
    update_data(false);
    AcknowledgeRule();
    return 0;
  });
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
    if (m_acknowledge == 0) {
      PutField(current.retry, m_retry);
      PutField(current.timeout, m_timeout);
    }
    MessageList list = nullptr;
    const int result = check_SnmpAlertNoPilotDeviceInput(&g_bmcAltSnmpNoPilotDeviceRec, &list);
    return ReportValidation(this, result, list);
  });
  HandlePageEnable(this, kNoPilotControls);
  on_ctl_color([](int id, ColorContext& dc) { ColorLabels(id, dc, {13001}, {13006, 13011}); });
  for (int id : {13003, 13004}) on_command(id, BN_CLICKED, [this] { AcknowledgeRule(); });
}

bool CSnmpAlertNoPilotDevice::on_init_dialog() {
  set_limit(13007, 1);
  set_limit(13012, 2);
  return true;
}

void CSnmpAlertNoPilotDevice::do_data_exchange(DataExchange& dx) {
  dx.radio(13003, m_acknowledge);
  dx.text(13007, m_retry);
  dx.text(13012, m_timeout);
}

void CSnmpAlertNoPilotDevice::AcknowledgeRule() {
  enable_list(kNoPilotAcknowledge, get_check(13003) != 0);
}

// ---- Alert test pages ----

namespace {

constexpr int kMailTestControls[] = {7922, 7925, 7027, 7003, 7011, 7004, 7013, 7005, 7014, 7006, 7015,
                                     7012, 7031, 7018, 7034, 7029, 7036, 7007, 7016, 7008, 7017, 7009,
                                     7019, 7020, 7023, 7021, 7024, 7022, 7025, 7010, 7026, 0};
constexpr int kSnmpTestControls[] = {7921, 7002, 7028, 7030, 7032, 7033, 7035, 7037, 7038, 7039,
                                     7040, 7041, 7042, 7043, 7044, 7045, 7046, 7047, 7048, 0};

std::string Switch(uint32_t value) { return LoadProgramString(value == 0 ? IDS_ENABLE : IDS_DISABLE); }

// Usable receivers: switched on with an address.
template <size_t N>
bool Usable(uint32_t valid, const char (&address)[N]) {
  return valid == 0 && address[0] != '\0';
}

// The receiver (1 to 3) behind an index of the list of usable receivers, or 0.
int ReceiverAt(int index, const bool usable[3]) {
  int seen = -1;
  for (int r = 0; r < 3; ++r) {
    if (usable[r] && ++seen == index) return r + 1;
  }
  return 0;
}

// Settings incomplete: the page and Execute greyed, no test possible until the next load.
void RefuseTest(Dialog* page, uint32_t text) {
  WarnOverPage(page, text);
  page->send_message(WM_PAGE_ENABLE, 0, 0);
  EnableApplyButton(page, 0);
}

// Runs the test of the chosen receiver; -1 when nothing is chosen.
int RunAlertTest(Dialog* page, int list, const bool usable[3], int kind) {
  const int receiver = ReceiverAt(page->combo_selection(list), usable);
  if (receiver == 0) {
    WarnOverPage(page, IDS_UNKNOWN_ERROR);
    return -1;
  }
  const int selector = kind == ALERT_TEST_MAIL ? 1 << (receiver - 1) : receiver;
  CAlertTestStatusDlg status(page, kind, selector);
  status.DoModal();
  return 0;
}

void FillReceivers(Dialog* page, int list, const bool usable[3], const std::string addresses[3]) {
  page->combo_reset(list);
  for (int r = 0; r < 3; ++r) {
    if (usable[r]) page->combo_add(list, addresses[r]);
  }
  page->combo_select(list, 0);
}

void MailUsable(bool usable[3]) {
  for (int r = 0; r < 3; ++r) usable[r] = Usable(g_bmcAltMailRec.toValid[r], g_bmcAltMailRec.to[r]);
}

void SnmpUsable(bool usable[3]) {
  for (int r = 0; r < 3; ++r) usable[r] = Usable(g_bmcAltSnmpRec.dstValid[r], g_bmcAltSnmpRec.dst[r]);
}

}  // namespace

CSmtpAlertTest::CSmtpAlertTest() : CSettingsPage(701) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_TEST, [this](uintptr_t, intptr_t) { return OnTest(); });
  HandlePageEnable(this, kMailTestControls);
  on_ctl_color([](int id, ColorContext& dc) { ColorLabels(id, dc, {7027}, {}); });
}

intptr_t CSmtpAlertTest::OnShow() {
  const BmcAltMailRec& mail = g_bmcAltMailRec;
  const BmcAltSmtpRec& smtp = g_bmcAltSmtpRec;
  bool usable[3];
  MailUsable(usable);
  const bool anyUsable = usable[0] || usable[1] || usable[2];
  const bool authIncomplete =
      smtp.auth == 0 && ((smtp.authMd5 == 1 && smtp.authLogin == 1 && smtp.authPlain == 1) ||
                         smtp.user[0] == '\0' || smtp.password[0] == '\0');
  if (!anyUsable || smtp.server[0] == '\0' || smtp.port[0] == '\0' || authIncomplete) {
    RefuseTest(this, IDS_MAIL_TEST_INCOMPLETE);
    return 0;
  }
  const std::string addresses[3] = {record_text(mail.to[0]), record_text(mail.to[1]),
                                    record_text(mail.to[2])};
  FillReceivers(this, 7925, usable, addresses);
  set_text(7011, Switch(mail.valid));
  set_text(7013, record_text(mail.from));
  set_text(7014, record_text(mail.replyTo));
  set_text(7015, record_text(mail.subject));
  set_text(7031, LoadProgramString(mail.severity == 0 ? IDS_ADD_SEVERITY : IDS_NO_SEVERITY));
  set_text(7034, LoadProgramString(mail.xPriority == 0 ? IDS_ADD_XPRIORITY : IDS_NO_XPRIORITY));
  set_text(7036, kDateFormats[mail.dateFormat < 2 ? mail.dateFormat : 2]);
  set_text(7016, record_text(smtp.server));
  set_text(7017, record_text(smtp.port));
  set_text(7019, Switch(smtp.auth));
  set_text(7023, Switch(smtp.authMd5));
  set_text(7024, Switch(smtp.authLogin));
  set_text(7025, Switch(smtp.authPlain));
  set_text(7026, record_text(smtp.user));
  return 0;
}

intptr_t CSmtpAlertTest::OnTest() {
  bool usable[3];
  MailUsable(usable);
  return RunAlertTest(this, 7925, usable, ALERT_TEST_MAIL);
}

CSnmpAlertTest::CSnmpAlertTest() : CSettingsPage(705) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_TEST, [this](uintptr_t, intptr_t) { return OnTest(); });
  HandlePageEnable(this, kSnmpTestControls);
  on_ctl_color([](int id, ColorContext& dc) { ColorLabels(id, dc, {7028}, {}); });
}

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
  FillReceivers(this, 7002, usable, addresses);
  set_text(7032, Switch(snmp.valid));
  set_text(7035, record_text(snmp.name));
  // The community is a secret: the page says that one is set, never what it is.
  set_text(7038, kMaskedSecret);
  set_text(7040, LoadProgramString(snmp.process != 0 ? IDS_ALL_RECEIVERS : IDS_ONE_RECEIVER));
  set_text(7042, Switch(snmp.acknowledge));
  set_text(7044, record_text(snmp.retry));
  set_text(7047, record_text(snmp.timeout));
  return 0;
}

intptr_t CSnmpAlertTest::OnTest() {
  bool usable[3];
  SnmpUsable(usable);
  return RunAlertTest(this, 7002, usable, ALERT_TEST_SNMP);
}
