#include "gui/operation_pages.h"

#include <cstdio>
#include <iterator>

#include "common/message_list.h"
#include "common/record_text.h"
#include "common/validate_misc.h"
#include "engine/machine_info.h"
#include "gui/desktop_facts.h"
#include "gui/init_reset_sel_status_dlg.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

namespace {

constexpr int IDS_CLEAR_SEL_QUESTION = 806;
constexpr int IDS_AC_LINK_FIXED = 807;
constexpr int IDS_DELAY_RANGE = 808;
constexpr int IDS_AC_LINK_UNKNOWN = 809;
constexpr int IDS_INIT_QUESTION = 818;
constexpr int IDS_RESET_QUESTION = 819;
constexpr int IDS_NOTE_VENDOR_MERIDEX = 820;
constexpr int IDS_NOTE_VENDOR_BMC = 821;
constexpr int IDS_NOTE_MERIDEX = 826;
constexpr int IDS_NOTE_BMC = 827;
constexpr int IDS_MISCELLANEOUS = 828;
constexpr int IDS_SNMP_ALERT_LINE = 831;
constexpr int IDS_MISCELLANEOUS_LINE = 832;
constexpr int IDS_EXTENDED = 833;
constexpr int IDS_EXTENDED_LINE = 834;
constexpr int IDS_NETWORK_LINE = 835;
constexpr int IDS_INIT_WITH_BATTERY_LINE = 836;
constexpr int IDS_ALERT = 837;
constexpr int IDS_INIT_WITH_BATTERY_QUESTION = 838;
constexpr int IDS_KEYBOARD_FIRST = 8110;  // Japanese, English, French, German
constexpr int kKeyboardCount = 4;
constexpr int IDS_BOOT_DEVICE_FIRST = 8120;  // "No Change" to "FD", by boot device number
constexpr int kBootDeviceCount = 8;

// ---- CMeridexEngine's controls ----

constexpr int kRootHiddenOnNoPilot[] = {8088, 8087, 8090, 8091, 8092, 8093, 8094, 8095, 0};

}  // namespace

CMeridexEngine::CMeridexEngine() : CSettingsPage(801) {
  on_command(8000, BN_CLICKED, [this] {
    RunAfterQuestion(is_Battery() == 1 ? IDS_INIT_WITH_BATTERY_QUESTION : IDS_INIT_QUESTION,
                     STATUS_INIT_BMC);
  });
  on_command(8001, BN_CLICKED, [this] { RunAfterQuestion(IDS_RESET_QUESTION, STATUS_RESET_BMC); });
  on_command(8002, BN_CLICKED,
             [this] { RunAfterQuestion(IDS_CLEAR_SEL_QUESTION, STATUS_CLEAR_SEL); });
}

bool CMeridexEngine::on_init_dialog() {
  if (is_HighendServer() == 1) {
    set_text(8087, LoadProgramString(IDS_SNMP_ALERT_LINE));
    set_text(8092, LoadProgramString(IDS_MISCELLANEOUS));
    set_text(8093, LoadProgramString(IDS_MISCELLANEOUS_LINE));
    set_text(8094, LoadProgramString(IDS_EXTENDED));
    set_text(8095, LoadProgramString(IDS_EXTENDED_LINE));
  } else if (is_NoPilot3Server() == 1) {
    if (is_Battery() == 1) set_text(8083, LoadProgramString(IDS_INIT_WITH_BATTERY_LINE));
    set_text(8086, LoadProgramString(IDS_NETWORK_LINE));
    set_text(8085, LoadProgramString(IDS_ALERT));
    set_text(8089, LoadProgramString(IDS_SNMP_ALERT_LINE));
    show_list(kRootHiddenOnNoPilot, false);
  }
  return true;
}

void CMeridexEngine::RunAfterQuestion(uint32_t question, int mode) {
  if (!AskOverPage(this, question)) return;
  CInitResetSelStatusDlg status(this, mode);
  status.DoModal();
}

// ---- CSystemOperation ----

namespace {

constexpr int kOperationControls[] = {
    8037, 8038, 8039, 8040, 8041, 8042, 8043, 8044, 8045, 8046, 8047, 8048, 8049, 8050, 8051,
    8052, 8053, 8054, 8055, 8056, 8057, 8058, 8059, 8060, 8061, 8062, 8063, 8064, 8065, 8066,
    8067, 8068, 8069, 8070, 8071, 8072, 8073, 8074, 8075, 8076, 8077, 8078, 8079, 0};
constexpr int kOperationMargin = 30;
constexpr int kPortChars = 5;
constexpr long kLowestMediaPort = 1024;
constexpr long kHighestMediaPort = 65532;

struct TabScroll {
  bool shift;
  int focus;
  int code;
};
constexpr TabScroll kTabScrolls[] = {
    {true, 8071, SB_PAGEDOWN}, {true, 8059, SB_TOP},     {true, 8060, SB_TOP},
    {false, 8039, SB_TOP},     {false, 8040, SB_TOP},    {false, 8057, SB_BOTTOM},
};

}  // namespace

CSystemOperation::CSystemOperation() : CSettingsPage(802) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  HandlePageEnable(this, kOperationControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {8037, 8058}, {8042, 8046, 8065, 8074});
  });
  on_command(8066, EN_KILLFOCUS, [this] { DerivePorts(false); });
  on_command(8071, EN_KILLFOCUS, [this] { DerivePorts(true); });
}

bool CSystemOperation::on_init_dialog() {
  for (int id : {8043, 8047, 8066, 8071}) set_limit(id, kPortChars);
  for (int i = 0; i < kKeyboardCount; ++i) combo_add(8057, LoadProgramString(IDS_KEYBOARD_FIRST + i));
  m_designedHeight = window_rect().height();
  return true;
}

void CSystemOperation::do_data_exchange(DataExchange& dx) {
  dx.radio(8039, m_kvmEncrypt);
  dx.text(8043, m_kvmPort);
  dx.text(8047, m_kvmPortEnc);
  dx.radio(8050, m_cursor);
  dx.radio(8053, m_coordinate);
  dx.combo_index(8057, m_kbType);
  dx.radio(8059, m_mediaEncrypt);
  dx.text(8066, m_cdPort);
  dx.text(8068, m_usbPort);
  dx.text(8070, m_fdPort);
  dx.text(8071, m_cdPortEnc);
  dx.text(8075, m_usbPortEnc);
  dx.text(8077, m_fdPortEnc);
}

bool CSystemOperation::pre_translate_message(const Message& message) {
  if (message.message != WM_KEYDOWN || message.wparam != VK_TAB) return false;
  for (const TabScroll& row : kTabScrolls) {
    if (row.shift == message.shift && row.focus == message.control_id) {
      send_message(WM_VSCROLL, static_cast<uintptr_t>(row.code), 0);
      break;
    }
  }
  return false;
}

intptr_t CSystemOperation::OnShow() {
  send_message(WM_VSCROLL, SB_TOP, 0);
  // The main dialog has given the page its size by now.
  SetTallPageRange(this, m_designedHeight, kOperationMargin);
  const BmcOprtKvmRec& kvm = g_bmcOprtKvmRec;
  const BmcOprtMdiaRec& media = g_bmcOprtMdiaRec;
  m_kvmEncrypt = static_cast<int>(kvm.encrypt);
  m_kvmPort = record_text(kvm.port);
  m_kvmPortEnc = record_text(kvm.portEnc);
  m_cursor = static_cast<int>(kvm.cursor);
  m_coordinate = static_cast<int>(kvm.coordinate);
  m_kbType = kvm.kbType < static_cast<uint32_t>(kKeyboardCount) ? static_cast<int>(kvm.kbType) : -1;
  m_mediaEncrypt = static_cast<int>(media.encrypt);
  m_cdPort = record_text(media.port);
  m_cdPortEnc = record_text(media.portEnc);
  update_data(false);
  DerivePorts(false);
  DerivePorts(true);
  return 0;
}

// The BMC serves USB memory and FD two and three ports above the CD/DVD port.
void CSystemOperation::DerivePorts(bool encrypted) {
  update_data(true);
  std::string& cd = encrypted ? m_cdPortEnc : m_cdPort;
  std::string& usb = encrypted ? m_usbPortEnc : m_usbPort;
  std::string& fd = encrypted ? m_fdPortEnc : m_fdPort;
  usb.clear();
  fd.clear();
  if (!cd.empty()) {
    const std::string digits = cd.substr(0, kPortChars);
    if (HasNonDigit(digits.c_str()) == 0) {
      const long port = std::stol(digits);
      if (port >= kLowestMediaPort && port <= kHighestMediaPort) {
        usb = std::to_string(port + 2);
        fd = std::to_string(port + 3);
      }
    }
  }
  update_data(false);
}

intptr_t CSystemOperation::OnDefault() {
  m_kvmEncrypt = 0;
  m_kvmPort = "7578";
  m_kvmPortEnc = "7582";
  m_cursor = 1;
  m_coordinate = 1;
  m_kbType = IsJapaneseUi() == 1 ? 0 : 1;
  m_mediaEncrypt = 0;
  m_cdPort = "5120", m_usbPort = "5122", m_fdPort = "5123";
  m_cdPortEnc = "5124", m_usbPortEnc = "5126", m_fdPortEnc = "5127";
  update_data(false);
  return 0;
}

intptr_t CSystemOperation::OnStore() {
  update_data(true);
  BmcOprtKvmRec& kvm = g_bmcOprtKvmRec;
  BmcOprtMdiaRec& media = g_bmcOprtMdiaRec;
  kvm.encrypt = static_cast<uint32_t>(m_kvmEncrypt);
  PutField(kvm.port, m_kvmPort);
  PutField(kvm.portEnc, m_kvmPortEnc);
  kvm.cursor = static_cast<uint32_t>(m_cursor);
  kvm.coordinate = static_cast<uint32_t>(m_coordinate);
  kvm.kbType = static_cast<uint32_t>(m_kbType);
  media.encrypt = static_cast<uint32_t>(m_mediaEncrypt);
  PutField(media.port, m_cdPort);
  PutField(media.portEnc, m_cdPortEnc);

  MessageList list = nullptr;
  // The port-conflict test is only worth running when every port is within its range.
  const int kvmResult = check_RemoteKvmPortInput(kvm, media, &list, 0);
  const int mediaResult = check_RemoteMediaPortInput(kvm, media, &list, kvmResult != 1 ? 1 : 0);
  return ReportValidation(this, kvmResult | mediaResult, list);
}

// ---- CControl ----

namespace {

constexpr int kControlControls[] = {8014, 8015, 8016, 0};

}  // namespace

CControl::CControl() : CSettingsPage(800) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) -> intptr_t {
    m_bootDevice = g_bootDevice < static_cast<uint32_t>(kBootDeviceCount)
                       ? static_cast<int>(g_bootDevice) : -1;
    update_data(false);
    return 0;
  });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) -> intptr_t {
    m_bootDevice = 0;
    update_data(false);
    return 0;
  });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) -> intptr_t {
    update_data(true);
    g_bootDevice = static_cast<uint32_t>(m_bootDevice);
    return 0;
  });
  HandlePageEnable(this, kControlControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {8014}, {});
  });
}

bool CControl::on_init_dialog() {
  for (int i = 0; i < kBootDeviceCount; ++i) {
    combo_add(8016, LoadProgramString(IDS_BOOT_DEVICE_FIRST + i));
  }
  return true;
}

void CControl::do_data_exchange(DataExchange& dx) { dx.combo_index(8016, m_bootDevice); }

// ---- CMiscellaneous ----

namespace {

constexpr int kMiscControls[] = {8017, 8018, 8009, 8010, 8011, 8019, 8020, 8003, 8004, 8005, 8021,
                                 8034, 8036, 8006, 8022, 8032, 8023, 8024, 8012, 8013, 8035, 8025,
                                 8026, 8007, 8008, 8098, 8027, 8033, 8028, 8029, 8030, 8031, 0};
constexpr int kDelayControls[] = {8021, 8032, 8006, 8022, 8034, 8036, 0};
constexpr int kDelayEntry[] = {8006, 8022, 8034, 8032, 0};
constexpr int kManagementDetails[] = {8027, 8028, 8029, 8030, 8031, 8033, 0};
constexpr int kAcLinkRadios[] = {8003, 8004, 8005, 0};
constexpr int kStayOff = 8003;
constexpr int kKeyChars = 16;
constexpr int kDelayChars = 3;

bool Blade() { return is_Blade() == 1; }
bool RandomSupported() { return is_RandomSupport() != 0; }

}  // namespace

CMiscellaneous::CMiscellaneous() : CSettingsPage(803) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  HandlePageEnable(this, kMiscControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {8017, 8019, 8023, 8025}, {8033, 8034});
  });
  for (int id : {8003, 8004, 8005}) on_command(id, BN_CLICKED, [this, id] { OnAcLink(id); });
  on_command(8036, BN_CLICKED, [this] { OnRandom(); });
  for (int id : {8007, 8008}) on_command(id, BN_CLICKED, [this, id] { OnManagement(id); });
}

bool CMiscellaneous::on_init_dialog() {
  const bool oem = isOEM() != 0;
  const bool meridex = isMdx3Disp() != 0;
  set_text(8098, LoadProgramString(oem ? (meridex ? IDS_NOTE_MERIDEX : IDS_NOTE_BMC)
                                       : (meridex ? IDS_NOTE_VENDOR_MERIDEX : IDS_NOTE_VENDOR_BMC)));
  set_limit(8006, kDelayChars);
  set_limit(8028, kKeyChars);
  if (Blade()) {
    show_list(kDelayControls, false);
    return true;
  }
  if (!RandomSupported()) {
    // The delay edit takes the place of the hidden check box; it already follows "Power On"
    // in the Tab order once the box is hidden.
    show(8036, false);
    QRect edit = control_rect(8006);
    edit.moveLeft(control_rect(8036).left());
    move_control(8006, edit);
    QRect seconds = control_rect(8022);
    seconds.moveLeft(edit.right() + 1 + 10);
    move_control(8022, seconds);
    QRect range = control_rect(8032);
    range.moveLeft(seconds.right() + 1 + 5);
    move_control(8032, range);
  }
  char range[64];
  std::snprintf(range, sizeof range, LoadProgramString(IDS_DELAY_RANGE).c_str(), getDelayTime());
  set_text(8032, range);
  return true;
}

void CMiscellaneous::do_data_exchange(DataExchange& dx) {
  dx.radio(8009, m_sel);
  dx.radio(8003, m_acLink);
  dx.check(8036, m_random);
  dx.text(8006, m_delay);
  dx.radio(8012, m_pef);
  dx.radio(8007, m_management);
  dx.text(8028, m_key);
  dx.radio(8030, m_redirection);
}

intptr_t CMiscellaneous::OnShow() {
  const BmcMiscRec& rec = g_bmcMiscRec;
  m_sel = static_cast<int>(rec.fullBehavior);
  m_acLink = rec.standbyPwSv == 0 ? 2 : static_cast<int>(rec.acLink);
  if (!Blade()) {
    if (RandomSupported()) m_random = rec.randomDelay == 0 ? 1 : 0;
    m_delay = record_text(rec.delay);
  }
  m_pef = static_cast<int>(rec.pefOff);
  m_management = static_cast<int>(rec.valid);
  m_redirection = static_cast<int>(rec.redirValid);
  m_loadedManagement = m_management;
  m_key = record_text(rec.password);
  update_data(false);
  OnAcLink(kStayOff + m_acLink);
  OnManagement(m_management == 0 ? 8007 : 8008);

  if (rec.standbyPwSv == 0 || rec.standbyPwSv == -1) {
    WarnOverPage(this, rec.standbyPwSv == 0 ? IDS_AC_LINK_FIXED : IDS_AC_LINK_UNKNOWN);
    enable_list(kAcLinkRadios, false);
  }
  return 0;
}

intptr_t CMiscellaneous::OnDefault() {
  const BmcMiscRec& rec = g_bmcMiscRec;
  m_sel = is_HighendServer() == 1 ? 0 : 2;
  m_acLink = rec.standbyPwSv == 0 ? 2 : 1;
  if (!Blade()) {
    if (RandomSupported()) m_random = 0;
    m_delay = std::to_string(rec.delayTime);
  }
  m_pef = 0;
  m_management = m_loadedManagement;
  // No shared factory key: the user types one before management can be applied.
  m_key.clear();
  m_redirection = 0;
  update_data(false);
  OnAcLink(m_acLink == 2 ? 8005 : 8004);
  OnManagement(m_management == 0 ? 8007 : 8008);
  return 0;
}

intptr_t CMiscellaneous::OnStore() {
  update_data(true);
  BmcMiscRec& rec = g_bmcMiscRec;
  rec.fullBehavior = static_cast<uint32_t>(m_sel);
  rec.acLink = static_cast<uint32_t>(m_acLink);
  if (!Blade() && m_acLink != 0) {
    if (RandomSupported() && m_random == 1) {
      rec.randomDelay = 0;
    } else {
      if (RandomSupported()) rec.randomDelay = 1;
      PutField(rec.delay, m_delay);
    }
  }
  rec.pefOff = static_cast<uint32_t>(m_pef);
  rec.valid = static_cast<uint32_t>(m_management);
  if (m_management == 0) {
    PutField(rec.password, m_key);
    rec.redirValid = static_cast<uint32_t>(m_redirection);
  }
  MessageList list = nullptr;
  return ReportValidation(this, check_MiscellaneousInput(rec, &list), list);
}

void CMiscellaneous::OnAcLink(int id) {
  if (Blade()) return;
  enable_list(kDelayControls, id != kStayOff);
  if (g_bmcMiscRec.randomDelay != -2 && id != kStayOff) OnRandom();
}

void CMiscellaneous::OnRandom() { enable_list(kDelayEntry, get_check(8036) == 0); }

void CMiscellaneous::OnManagement(int id) { enable_list(kManagementDetails, id == 8007); }
