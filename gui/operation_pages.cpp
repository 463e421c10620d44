/*
 * Drives the root page, whose buttons start the BMC jobs, and the settings pages for remote KVM
 * and media, the one-time boot device and miscellaneous options. The settings pages share one
 * cycle: a show message copies the global record into members and then into the controls, a
 * default message changes members and controls but not the record, and a store message reads the
 * controls back into the record. The KVM/media and miscellaneous pages then check the record
 * itself, so it already holds the typed values when the check runs. Enabling and disabling
 * dependent controls is done after the controls are filled, because some of those rules read the
 * controls.
 */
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
#include "gui/resources/ids/control_ids.h"
#include "gui/resources/ids/miscellaneous_ids.h"
#include "gui/resources/ids/root_ids.h"
#include "gui/resources/ids/system_operation_ids.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

namespace {

// Used both to fill the language list and to bound the stored value in OnShow, so a new language
// needs its string right after the last one and this count raised.
constexpr int kKeyboardCount = 4;
// Ties the strings from IDS_BOOT_DEVICE_FIRST onward to the accepted values of g_bootDevice, here
// 0 to 7.
constexpr int kBootDeviceCount = 8;

// ---- CMeridexEngine's controls ----

constexpr int kRootHiddenOnNoPilot[] = {
    IDC_ROOT_ALERT_LABEL,      IDC_ALERT_NOTE,         IDC_SYSTEM_OPERATION_LABEL,
    IDC_SYSTEM_OPERATION_NOTE, IDC_CONTROL_LABEL,      IDC_CONTROL_NOTE,
    IDC_MISCELLANEOUS_LABEL,   IDC_MISCELLANEOUS_NOTE, 0};

}  // namespace

CMeridexEngine::CMeridexEngine() : CSettingsPage(IDD_ROOT) {
  // The battery test is made at the click and picks just the wording; both questions lead to the
  // same STATUS_INIT_BMC job.
  on_command(IDC_CONFIG_INIT_BUTTON, BN_CLICKED, [this] {
    RunAfterQuestion(is_Battery() == 1 ? IDS_INIT_WITH_BATTERY_QUESTION : IDS_INIT_QUESTION,
                     STATUS_INIT_BMC);
  });
  on_command(IDC_RESET_BUTTON, BN_CLICKED,
             [this] { RunAfterQuestion(IDS_RESET_QUESTION, STATUS_RESET_BMC); });
  on_command(IDC_CLEAR_SEL_BUTTON, BN_CLICKED,
             [this] { RunAfterQuestion(IDS_CLEAR_SEL_QUESTION, STATUS_CLEAR_SEL); });
}

// The texts of the dialog template stand unless the machine is one of two special kinds, and the
// high-end test wins if both would hold. On a machine without the pilot device the user management
// row is reworded to serve as the alert row, which is why the template's own alert row is among
// the controls hidden.
bool CMeridexEngine::on_init_dialog() {
  if (is_HighendServer() == 1) {
    set_text(IDC_ALERT_NOTE, LoadProgramString(IDS_SNMP_ALERT_LINE));
    set_text(IDC_CONTROL_LABEL, LoadProgramString(IDS_MISCELLANEOUS));
    set_text(IDC_CONTROL_NOTE, LoadProgramString(IDS_MISCELLANEOUS_LINE));
    set_text(IDC_MISCELLANEOUS_LABEL, LoadProgramString(IDS_EXTENDED));
    set_text(IDC_MISCELLANEOUS_NOTE, LoadProgramString(IDS_EXTENDED_LINE));
  } else if (is_NoPilot3Server() == 1) {
    if (is_Battery() == 1)
      set_text(IDC_CONFIG_INIT_NOTE, LoadProgramString(IDS_INIT_WITH_BATTERY_LINE));
    set_text(IDC_NETWORK_NOTE, LoadProgramString(IDS_NETWORK_LINE));
    set_text(IDC_USER_MANAGEMENT_LABEL, LoadProgramString(IDS_ALERT));
    set_text(IDC_USER_MANAGEMENT_NOTE, LoadProgramString(IDS_SNMP_ALERT_LINE));
    show_list(kRootHiddenOnNoPilot, false);
  }
  return true;
}

// A refused question ends here with nothing started. The status dialog is a local object, so it
// must stay modal: DoModal has to return before the object goes out of scope.
void CMeridexEngine::RunAfterQuestion(uint32_t question, int mode) {
  if (!AskOverPage(this, question)) return;
  CInitResetSelStatusDlg status(this, mode);
  status.DoModal();
}

// ---- CSystemOperation ----

namespace {

// Handed to HandlePageEnable in the constructor, so a control added to this page belongs here too,
// ahead of the closing 0.
constexpr int kOperationControls[] = {IDC_REMOTE_KVM_CONSOLE_GROUP,
                                      IDC_REMOTE_KVM_CONSOLE_ENCRYPTION_LABEL,
                                      IDC_REMOTE_KVM_CONSOLE_ENCRYPTION_ENABLE,
                                      IDC_REMOTE_KVM_CONSOLE_ENCRYPTION_DISABLE,
                                      IDC_PORT_NO_ENCRYPTION_LABEL,
                                      IDC_PORT_NO_ENCRYPTION_REQUIRED,
                                      IDC_PORT_NO_ENCRYPTION,
                                      IDC_PORT_NO_ENCRYPTION_RANGE,
                                      IDC_PORT_ENCRYPTION_LABEL,
                                      IDC_PORT_ENCRYPTION_REQUIRED,
                                      IDC_PORT_ENCRYPTION,
                                      IDC_PORT_ENCRYPTION_RANGE,
                                      IDC_MOUSE_CURSOR_MODE_LABEL,
                                      IDC_MOUSE_CURSOR_MODE_SINGLE,
                                      IDC_MOUSE_CURSOR_MODE_DUAL,
                                      IDC_MOUSE_COORDINATE_MODE_LABEL,
                                      IDC_MOUSE_COORDINATE_MODE_RELATIVE,
                                      IDC_MOUSE_COORDINATE_MODE_ABSOLUTE,
                                      IDC_MOUSE_COORDINATE_MODE_NOTE,
                                      IDC_KEYBOARD_LANGUAGE_LABEL,
                                      IDC_KEYBOARD_LANGUAGE,
                                      IDC_REMOTE_MEDIA_GROUP,
                                      IDC_REMOTE_MEDIA_ENCRYPTION_ENABLE,
                                      IDC_REMOTE_MEDIA_ENCRYPTION_DISABLE,
                                      IDC_REMOTE_MEDIA_ENCRYPTION_LABEL,
                                      IDC_PORT_NO_ENCRYPTION_GROUP,
                                      IDC_PORT_ENCRYPTION_GROUP,
                                      IDC_PORT_NO_ENCRYPTION_REMOTE_CD_DVD_LABEL,
                                      IDC_PORT_NO_ENCRYPTION_REMOTE_CD_DVD_REQUIRED,
                                      IDC_PORT_NO_ENCRYPTION_REMOTE_CD_DVD,
                                      IDC_PORT_NO_ENCRYPTION_REMOTE_CD_DVD_RANGE,
                                      IDC_PORT_NO_ENCRYPTION_REMOTE_USB_MEMORY,
                                      IDC_PORT_NO_ENCRYPTION_REMOTE_USB_MEMORY_LABEL,
                                      IDC_PORT_NO_ENCRYPTION_REMOTE_FD,
                                      IDC_PORT_ENCRYPTION_REMOTE_CD_DVD,
                                      IDC_PORT_ENCRYPTION_REMOTE_CD_DVD_LABEL,
                                      IDC_PORT_ENCRYPTION_REMOTE_CD_DVD_RANGE,
                                      IDC_PORT_ENCRYPTION_REMOTE_CD_DVD_REQUIRED,
                                      IDC_PORT_ENCRYPTION_REMOTE_USB_MEMORY,
                                      IDC_PORT_ENCRYPTION_REMOTE_USB_MEMORY_LABEL,
                                      IDC_PORT_ENCRYPTION_REMOTE_FD,
                                      IDC_PORT_NO_ENCRYPTION_REMOTE_FD_LABEL,
                                      IDC_PORT_ENCRYPTION_REMOTE_FD_LABEL,
                                      0};
constexpr int kOperationMargin = 30;
// Five digits hold the highest port, 65535. The same number limits the edits and cuts the text in
// DerivePorts.
constexpr int kPortChars = 5;
// Ports 0 to 1023 are the well-known ones, so the media ports start just above them.
constexpr long kLowestMediaPort = 1024;
// The FD port lies three above the CD/DVD port, and 65532 + 3 = 65535 is the last valid port. A
// larger offset in DerivePorts would need a lower limit here.
constexpr long kHighestMediaPort = 65532;

// One scroll rule: the state of Shift, the control that has the focus when Tab is pressed, and the
// WM_VSCROLL code to send.
struct TabScroll {
  bool shift;
  int focus;
  int code;
};
// The rows name the control the focus is leaving, not the one it reaches. Tab from the keyboard
// language scrolls down to the media settings, and Shift+Tab from the media encryption radios
// scrolls back up. Both buttons of a radio pair are listed because the focus may be on either.
constexpr TabScroll kTabScrolls[] = {
    {true, IDC_PORT_ENCRYPTION_REMOTE_CD_DVD, SB_PAGEDOWN},
    {true, IDC_REMOTE_MEDIA_ENCRYPTION_ENABLE, SB_TOP},
    {true, IDC_REMOTE_MEDIA_ENCRYPTION_DISABLE, SB_TOP},
    {false, IDC_REMOTE_KVM_CONSOLE_ENCRYPTION_ENABLE, SB_TOP},
    {false, IDC_REMOTE_KVM_CONSOLE_ENCRYPTION_DISABLE, SB_TOP},
    {false, IDC_KEYBOARD_LANGUAGE, SB_BOTTOM},
};

}  // namespace

CSystemOperation::CSystemOperation() : CSettingsPage(IDD_SYSTEM_OPERATION) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  HandlePageEnable(this, kOperationControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {IDC_REMOTE_KVM_CONSOLE_GROUP, IDC_REMOTE_MEDIA_GROUP},
                {IDC_PORT_NO_ENCRYPTION_REQUIRED, IDC_PORT_ENCRYPTION_REQUIRED,
                 IDC_PORT_NO_ENCRYPTION_REMOTE_CD_DVD_REQUIRED,
                 IDC_PORT_ENCRYPTION_REMOTE_CD_DVD_REQUIRED});
  });
  // Deriving waits until the field loses the focus, since DerivePorts rewrites the controls and
  // would otherwise interfere with a half-typed port.
  on_command(IDC_PORT_NO_ENCRYPTION_REMOTE_CD_DVD, EN_KILLFOCUS, [this] { DerivePorts(false); });
  on_command(IDC_PORT_ENCRYPTION_REMOTE_CD_DVD, EN_KILLFOCUS, [this] { DerivePorts(true); });
}

bool CSystemOperation::on_init_dialog() {
  for (int id : {IDC_PORT_NO_ENCRYPTION, IDC_PORT_ENCRYPTION, IDC_PORT_NO_ENCRYPTION_REMOTE_CD_DVD,
                 IDC_PORT_ENCRYPTION_REMOTE_CD_DVD})
    set_limit(id, kPortChars);
  // The list position is what gets stored as kbType, so the strings must have consecutive IDs and
  // the combo must keep them in this order.
  for (int i = 0; i < kKeyboardCount; ++i)
    combo_add(IDC_KEYBOARD_LANGUAGE, LoadProgramString(IDS_KEYBOARD_FIRST + i));
  // Taken before the main dialog sizes the page. OnShow needs this height for the scroll range and
  // could no longer measure it by then.
  m_designedHeight = window_rect().height();
  return true;
}

// Serves both directions of update_data. A radio member is the index of the chosen button counted
// from the one named here, so 0 in m_kvmEncrypt or m_mediaEncrypt means encryption is enabled.
void CSystemOperation::do_data_exchange(DataExchange& dx) {
  dx.radio(IDC_REMOTE_KVM_CONSOLE_ENCRYPTION_ENABLE, m_kvmEncrypt);
  dx.text(IDC_PORT_NO_ENCRYPTION, m_kvmPort);
  dx.text(IDC_PORT_ENCRYPTION, m_kvmPortEnc);
  dx.radio(IDC_MOUSE_CURSOR_MODE_SINGLE, m_cursor);
  dx.radio(IDC_MOUSE_COORDINATE_MODE_RELATIVE, m_coordinate);
  dx.combo_index(IDC_KEYBOARD_LANGUAGE, m_kbType);
  dx.radio(IDC_REMOTE_MEDIA_ENCRYPTION_ENABLE, m_mediaEncrypt);
  dx.text(IDC_PORT_NO_ENCRYPTION_REMOTE_CD_DVD, m_cdPort);
  dx.text(IDC_PORT_NO_ENCRYPTION_REMOTE_USB_MEMORY, m_usbPort);
  dx.text(IDC_PORT_NO_ENCRYPTION_REMOTE_FD, m_fdPort);
  dx.text(IDC_PORT_ENCRYPTION_REMOTE_CD_DVD, m_cdPortEnc);
  dx.text(IDC_PORT_ENCRYPTION_REMOTE_USB_MEMORY, m_usbPortEnc);
  dx.text(IDC_PORT_ENCRYPTION_REMOTE_FD, m_fdPortEnc);
}

// Scrolls ahead of the focus change so that the next control is in view. It returns false even
// after a match, because the Tab key must still go on to move the focus.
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
  // A stored value outside the list, such as 4, becomes -1 and leaves the combo without a
  // selection.
  m_kbType = kvm.kbType < static_cast<uint32_t>(kKeyboardCount) ? static_cast<int>(kvm.kbType) : -1;
  m_mediaEncrypt = static_cast<int>(media.encrypt);
  m_cdPort = record_text(media.port);
  m_cdPortEnc = record_text(media.portEnc);
  // Must come before DerivePorts, which starts by reading the controls; without it the values just
  // loaded would be replaced by what the controls held before.
  update_data(false);
  DerivePorts(false);
  DerivePorts(true);
  return 0;
}

// The BMC serves USB memory and FD two and three ports above the CD/DVD port.
void CSystemOperation::DerivePorts(bool encrypted) {
  // Reads the whole page, not just the CD/DVD port, because the update_data(false) at the end
  // writes every field back and would undo edits not yet read.
  update_data(true);
  std::string& cd = encrypted ? m_cdPortEnc : m_cdPort;
  std::string& usb = encrypted ? m_usbPortEnc : m_usbPort;
  std::string& fd = encrypted ? m_fdPortEnc : m_fdPort;
  // Cleared first, so that an empty, non-numeric or out-of-range CD/DVD port leaves both derived
  // fields blank. For example, 5120 gives 5122 and 5123, while 1023 and 65533 give nothing.
  usb.clear();
  fd.clear();
  if (!cd.empty()) {
    // With at most five characters, all digits, std::stol sees no more than 99999 and can neither
    // overflow nor throw for lack of a number.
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

// Fills the page only; the records keep their values until the page is stored.
intptr_t CSystemOperation::OnDefault() {
  m_kvmEncrypt = 0;
  m_kvmPort = "7578";
  m_kvmPortEnc = "7582";
  m_cursor = 1;
  m_coordinate = 1;
  // Selects the first keyboard entry for a Japanese user interface and the second for others.
  m_kbType = IsJapaneseUi() == 1 ? 0 : 1;
  m_mediaEncrypt = 0;
  // The USB and FD ports are written out here because DerivePorts is not called; they must keep
  // the offsets of 2 and 3 from the CD/DVD port.
  m_cdPort = "5120", m_usbPort = "5122", m_fdPort = "5123";
  m_cdPortEnc = "5124", m_usbPortEnc = "5126", m_fdPortEnc = "5127";
  update_data(false);
  return 0;
}

// The USB memory and FD ports are not stored, as OnShow derives them again from the CD/DVD port.
// The checks take the records, so these have to be filled first, and they keep the new values
// whatever the checks return.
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
  // The KVM check ran with the conflict test off, as the media ports had not been checked yet. A
  // KVM result of 1 passes 0 and keeps the test off here too; any other result passes 1. Both
  // checks run in either case, so one list can gather the messages of both.
  const int mediaResult = check_RemoteMediaPortInput(kvm, media, &list, kvmResult != 1 ? 1 : 0);
  return ReportValidation(this, kvmResult | mediaResult, list);
}

// ---- CControl ----

namespace {

constexpr int kControlControls[] = {IDC_ONE_TIME_BOOT_DEVICE_GROUP, IDC_BOOT_DEVICE_LABEL,
                                    IDC_BOOT_DEVICE, 0};

}  // namespace

CControl::CControl() : CSettingsPage(IDD_CONTROL) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) -> intptr_t {
    // Values of 8 and above match no entry and show as no selection.
    m_bootDevice = g_bootDevice < static_cast<uint32_t>(kBootDeviceCount)
                       ? static_cast<int>(g_bootDevice)
                       : -1;
    update_data(false);
    return 0;
  });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) -> intptr_t {
    m_bootDevice = 0;
    update_data(false);
    return 0;
  });
  // Nothing is validated, since the value is a list position and not typed text. No selection, -1,
  // is stored as 4294967295, which the show handler turns back into no selection.
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) -> intptr_t {
    update_data(true);
    g_bootDevice = static_cast<uint32_t>(m_bootDevice);
    return 0;
  });
  HandlePageEnable(this, kControlControls);
  on_ctl_color(
      [](int id, ColorContext& dc) { ColorLabels(id, dc, {IDC_ONE_TIME_BOOT_DEVICE_GROUP}, {}); });
}

bool CControl::on_init_dialog() {
  // The list position is the stored boot device number, so the strings must keep consecutive IDs
  // in this order.
  for (int i = 0; i < kBootDeviceCount; ++i) {
    combo_add(IDC_BOOT_DEVICE, LoadProgramString(IDS_BOOT_DEVICE_FIRST + i));
  }
  return true;
}

void CControl::do_data_exchange(DataExchange& dx) { dx.combo_index(IDC_BOOT_DEVICE, m_bootDevice); }

// ---- CMiscellaneous ----

namespace {

constexpr int kMiscControls[] = {IDC_SEL_GROUP,
                                 IDC_BEHAVIOR_WHEN_SEL_REPOSITORY_FULL_LABEL,
                                 IDC_STOP_LOGGING_SEL,
                                 IDC_CLEAR_ALL_SEL,
                                 IDC_OVERWRITE_OLDEST_SEL,
                                 IDC_POWER_RESTORE_DELAY_GROUP,
                                 IDC_AC_LINK_LABEL,
                                 IDC_AC_LINK_STAY_OFF,
                                 IDC_AC_LINK_LAST_STATE,
                                 IDC_AC_LINK_POWER_ON,
                                 IDC_DELAY_TIME_LABEL,
                                 IDC_DELAY_TIME_REQUIRED,
                                 IDC_DELAY_TIME_RANDOM_CHECK,
                                 IDC_DELAY_TIME,
                                 IDC_DELAY_TIME_UNIT,
                                 IDC_DELAY_TIME_VALUE,
                                 IDC_PLATFORM_EVENT_FILTER_GROUP,
                                 IDC_PLATFORM_EVENT_FILTER_LABEL,
                                 IDC_PLATFORM_EVENT_FILTER_ENABLE,
                                 IDC_PLATFORM_EVENT_FILTER_DISABLE,
                                 IDC_PLATFORM_EVENT_FILTER_NOTE,
                                 IDC_MANAGEMENT_SOFTWARE_GROUP,
                                 IDC_CORVANE_MANAGEMENT_LABEL,
                                 IDC_CORVANE_MANAGEMENT_ENABLE,
                                 IDC_CORVANE_MANAGEMENT_DISABLE,
                                 IDC_CORVANE_MANAGEMENT_VALUE,
                                 IDC_AUTHENTICATION_KEY_LABEL,
                                 IDC_AUTHENTICATION_KEY_REQUIRED,
                                 IDC_AUTHENTICATION_KEY,
                                 IDC_REDIRECTION_LABEL,
                                 IDC_REDIRECTION_ENABLE,
                                 IDC_REDIRECTION_DISABLE,
                                 0};
// The whole delay row, including the random check box. It is hidden on blades, and elsewhere
// follows the AC link choice.
constexpr int kDelayControls[] = {IDC_DELAY_TIME_LABEL,
                                  IDC_DELAY_TIME_VALUE,
                                  IDC_DELAY_TIME,
                                  IDC_DELAY_TIME_UNIT,
                                  IDC_DELAY_TIME_REQUIRED,
                                  IDC_DELAY_TIME_RANDOM_CHECK,
                                  0};
// The delay row without its label and check box. The check box has to stay out, or ticking it
// would disable the very control needed to untick it.
constexpr int kDelayEntry[] = {IDC_DELAY_TIME, IDC_DELAY_TIME_UNIT, IDC_DELAY_TIME_REQUIRED,
                               IDC_DELAY_TIME_VALUE, 0};
constexpr int kManagementDetails[] = {IDC_AUTHENTICATION_KEY_LABEL,
                                      IDC_AUTHENTICATION_KEY,
                                      IDC_REDIRECTION_LABEL,
                                      IDC_REDIRECTION_ENABLE,
                                      IDC_REDIRECTION_DISABLE,
                                      IDC_AUTHENTICATION_KEY_REQUIRED,
                                      0};
constexpr int kAcLinkRadios[] = {IDC_AC_LINK_STAY_OFF, IDC_AC_LINK_LAST_STATE, IDC_AC_LINK_POWER_ON,
                                 0};
// OnShow adds the AC link index to this ID, so the three radio IDs must be consecutive: +0 stay
// off, +1 last state, +2 power on.
constexpr int kStayOff = IDC_AC_LINK_STAY_OFF;
constexpr int kKeyChars = 16;
constexpr int kDelayChars = 3;

bool Blade() { return is_Blade() == 1; }
// Any nonzero answer counts as support, whereas Blade() accepts just 1.
bool RandomSupported() { return is_RandomSupport() != 0; }

}  // namespace

CMiscellaneous::CMiscellaneous() : CSettingsPage(IDD_MISCELLANEOUS) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  HandlePageEnable(this, kMiscControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc,
                {IDC_SEL_GROUP, IDC_POWER_RESTORE_DELAY_GROUP, IDC_PLATFORM_EVENT_FILTER_GROUP,
                 IDC_MANAGEMENT_SOFTWARE_GROUP},
                {IDC_AUTHENTICATION_KEY_REQUIRED, IDC_DELAY_TIME_REQUIRED});
  });
  // The ID is captured by value because the handler runs long after the loop variable is gone.
  for (int id : {IDC_AC_LINK_STAY_OFF, IDC_AC_LINK_LAST_STATE, IDC_AC_LINK_POWER_ON})
    on_command(id, BN_CLICKED, [this, id] { OnAcLink(id); });
  on_command(IDC_DELAY_TIME_RANDOM_CHECK, BN_CLICKED, [this] { OnRandom(); });
  for (int id : {IDC_CORVANE_MANAGEMENT_ENABLE, IDC_CORVANE_MANAGEMENT_DISABLE})
    on_command(id, BN_CLICKED, [this, id] { OnManagement(id); });
}

bool CMiscellaneous::on_init_dialog() {
  const bool oem = isOEM() != 0;
  const bool meridex = isMdx3Disp() != 0;
  // Two independent flags, OEM machine and Meridex display, choose one of four notes.
  set_text(IDC_CORVANE_MANAGEMENT_VALUE,
           LoadProgramString(oem ? (meridex ? IDS_NOTE_MERIDEX : IDS_NOTE_BMC)
                                 : (meridex ? IDS_NOTE_VENDOR_MERIDEX : IDS_NOTE_VENDOR_BMC)));
  set_limit(IDC_DELAY_TIME, kDelayChars);
  set_limit(IDC_AUTHENTICATION_KEY, kKeyChars);
  // A blade has no delay row, so the layout and the range text below are skipped. OnShow,
  // OnDefault, OnStore and OnAcLink make the same test and leave the delay alone.
  if (Blade()) {
    show_list(kDelayControls, false);
    return true;
  }
  if (!RandomSupported()) {
    // The delay edit takes the place of the hidden check box; it already follows "Power On"
    // in the Tab order once the box is hidden.
    show(IDC_DELAY_TIME_RANDOM_CHECK, false);
    QRect edit = control_rect(IDC_DELAY_TIME);
    edit.moveLeft(control_rect(IDC_DELAY_TIME_RANDOM_CHECK).left());
    move_control(IDC_DELAY_TIME, edit);
    QRect seconds = control_rect(IDC_DELAY_TIME_UNIT);
    // QRect::right() is left + width - 1, so the + 1 gives the true edge and the 10 is the gap. An
    // edit at 100 with width 40 has right() 139, and the unit label starts at 150. Each move
    // builds on the rectangle moved before it, so the order matters.
    seconds.moveLeft(edit.right() + 1 + 10);
    move_control(IDC_DELAY_TIME_UNIT, seconds);
    QRect range = control_rect(IDC_DELAY_TIME_VALUE);
    range.moveLeft(seconds.right() + 1 + 5);
    move_control(IDC_DELAY_TIME_VALUE, range);
  }
  char range[64];
  // The resource string is the format, so each translation must hold exactly one conversion that
  // fits the type of getDelayTime(). Text beyond 63 characters is cut off.
  std::snprintf(range, sizeof range, LoadProgramString(IDS_DELAY_RANGE).c_str(), getDelayTime());
  set_text(IDC_DELAY_TIME_VALUE, range);
  return true;
}

void CMiscellaneous::do_data_exchange(DataExchange& dx) {
  dx.radio(IDC_STOP_LOGGING_SEL, m_sel);
  dx.radio(IDC_AC_LINK_STAY_OFF, m_acLink);
  dx.check(IDC_DELAY_TIME_RANDOM_CHECK, m_random);
  dx.text(IDC_DELAY_TIME, m_delay);
  dx.radio(IDC_PLATFORM_EVENT_FILTER_ENABLE, m_pef);
  dx.radio(IDC_CORVANE_MANAGEMENT_ENABLE, m_management);
  dx.text(IDC_AUTHENTICATION_KEY, m_key);
  dx.radio(IDC_REDIRECTION_ENABLE, m_redirection);
}

intptr_t CMiscellaneous::OnShow() {
  const BmcMiscRec& rec = g_bmcMiscRec;
  m_sel = static_cast<int>(rec.fullBehavior);
  // When standbyPwSv is 0 the stored AC link value is ignored and "Power On" is shown; the radios
  // are locked further down.
  m_acLink = rec.standbyPwSv == 0 ? 2 : static_cast<int>(rec.acLink);
  if (!Blade()) {
    // The record and the check box have opposite senses: randomDelay 0 means random is on and
    // ticks the box, while any other value leaves it clear.
    if (RandomSupported()) m_random = rec.randomDelay == 0 ? 1 : 0;
    m_delay = record_text(rec.delay);
  }
  m_pef = static_cast<int>(rec.pefOff);
  m_management = static_cast<int>(rec.valid);
  m_redirection = static_cast<int>(rec.redirValid);
  // Kept for OnDefault, which returns to the loaded management state instead of a fixed one.
  m_loadedManagement = m_management;
  m_key = record_text(rec.password);
  update_data(false);
  // Has to follow update_data(false), because OnAcLink can lead to OnRandom, which reads the check
  // box from the screen and not from m_random.
  OnAcLink(kStayOff + m_acLink);
  OnManagement(m_management == 0 ? IDC_CORVANE_MANAGEMENT_ENABLE : IDC_CORVANE_MANAGEMENT_DISABLE);

  // With 0 the policy is fixed and with -1 it is unknown. Both warn and lock the radios, but with
  // -1 the stored choice stays on display.
  if (rec.standbyPwSv == 0 || rec.standbyPwSv == -1) {
    WarnOverPage(this, rec.standbyPwSv == 0 ? IDS_AC_LINK_FIXED : IDS_AC_LINK_UNKNOWN);
    enable_list(kAcLinkRadios, false);
  }
  return 0;
}

intptr_t CMiscellaneous::OnDefault() {
  const BmcMiscRec& rec = g_bmcMiscRec;
  // High-end machines default to the first choice, stop logging; the others default to the third.
  m_sel = is_HighendServer() == 1 ? 0 : 2;
  m_acLink = rec.standbyPwSv == 0 ? 2 : 1;
  if (!Blade()) {
    if (RandomSupported()) m_random = 0;
    // The default comes from the record's delayTime, a different field from delay, which OnShow
    // displays.
    m_delay = std::to_string(rec.delayTime);
  }
  m_pef = 0;
  m_management = m_loadedManagement;
  // No shared factory key: the user types one before management can be applied.
  m_key.clear();
  m_redirection = 0;
  update_data(false);
  // m_acLink is 1 or 2 at this point, so "Stay Off" needs no case. As in OnShow, the rules run
  // after the controls have been filled.
  OnAcLink(m_acLink == 2 ? IDC_AC_LINK_POWER_ON : IDC_AC_LINK_LAST_STATE);
  OnManagement(m_management == 0 ? IDC_CORVANE_MANAGEMENT_ENABLE : IDC_CORVANE_MANAGEMENT_DISABLE);
  return 0;
}

intptr_t CMiscellaneous::OnStore() {
  update_data(true);
  BmcMiscRec& rec = g_bmcMiscRec;
  rec.fullBehavior = static_cast<uint32_t>(m_sel);
  rec.acLink = static_cast<uint32_t>(m_acLink);
  // With "Stay Off" chosen the delay row is disabled, so the record keeps its earlier delay
  // settings.
  if (!Blade() && m_acLink != 0) {
    // A ticked box stores the inverted 0 and leaves the old fixed delay in the record. Otherwise
    // the typed delay is stored, and randomDelay is set to 1 just on machines that support it.
    if (RandomSupported() && m_random == 1) {
      rec.randomDelay = 0;
    } else {
      if (RandomSupported()) rec.randomDelay = 1;
      PutField(rec.delay, m_delay);
    }
  }
  rec.pefOff = static_cast<uint32_t>(m_pef);
  rec.valid = static_cast<uint32_t>(m_management);
  // With management disabled, the key and redirection fields are disabled too, and their recorded
  // values are left as they were.
  if (m_management == 0) {
    PutField(rec.password, m_key);
    rec.redirValid = static_cast<uint32_t>(m_redirection);
  }
  MessageList list = nullptr;
  return ReportValidation(this, check_MiscellaneousInput(rec, &list), list);
}

void CMiscellaneous::OnAcLink(int id) {
  if (Blade()) return;
  // Switches the whole row, entry fields included, so OnRandom must come afterwards to disable the
  // entry again if random is ticked. In the reverse order a ticked box would end up beside an
  // enabled edit. A randomDelay of -2 skips that step and leaves the row enabled.
  enable_list(kDelayControls, id != kStayOff);
  if (g_bmcMiscRec.randomDelay != -2 && id != kStayOff) OnRandom();
}

// Reads the control directly, so it works straight from a click without an update_data call that
// would also pull in the other fields.
void CMiscellaneous::OnRandom() {
  enable_list(kDelayEntry, get_check(IDC_DELAY_TIME_RANDOM_CHECK) == 0);
}

// Takes the ID of the button clicked, or the one OnShow and OnDefault derive from m_management,
// where 0 means enabled.
void CMiscellaneous::OnManagement(int id) {
  enable_list(kManagementDetails, id == IDC_CORVANE_MANAGEMENT_ENABLE);
}
