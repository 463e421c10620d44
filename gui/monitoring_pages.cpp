/*
 * Edits the two hang monitoring records, g_wdtMonitorSetting and g_sdMonitorSetting, through one
 * page each. WM_PAGE_SHOW copies the record into members, pushes them to the controls and then
 * sets the action lists and ranges. WM_PAGE_STORE goes the other way: it stops if the driver is
 * not working, puts the typed text into the record, has it validated, and only then converts it to
 * numbers. The action lists are read and written directly, outside do_data_exchange. The check box
 * on each page decides which controls are enabled and whether more than the enable flag is stored.
 */
#include "gui/monitoring_pages.h"

#include <cstdio>
#include <cstdlib>

#include "common/monitoring_registry.h"
#include "common/validate_misc.h"
#include "common/watchdog_driver.h"
#include "gui/desktop_facts.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "gui/resources/ids/monitoring_ids.h"
#include "gui/resources/ids/monitoring_shutdown_ids.h"
#include "gui/resources/ids/monitoring_wdt_ids.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

namespace {

// The action lists' items: "None", "NMI", then "System", "Reset", "Power off", "Power cycle".
constexpr int kAtTimeoutItems = 2;
// Also the bound for a stored after-timeout value: 0 to 3 are list positions.
constexpr int kAfterTimeoutItems = 4;

// The record fields hold four characters.
constexpr int kTimeoutChars = 4;

// The string IDs of each list must be consecutive and in item order, because the position in the
// list is what ShowActions and ReadActions translate to and from the record's action value.
void FillActionLists(Dialog* page, int atTimeout, int afterTimeout) {
  for (int i = 0; i < kAtTimeoutItems; ++i) {
    page->combo_add(atTimeout, LoadProgramString(IDS_ACTION_NONE + i));
  }
  for (int i = 0; i < kAfterTimeoutItems; ++i) {
    page->combo_add(afterTimeout, LoadProgramString(IDS_ACTION_SYSTEM + i));
  }
}

// One action value holds both choices: the kActionNmi bit picks item 0 or 1 of the first list, and
// the bits under kActionAfterTimeoutMask are the position in the second. With only the NMI bit
// set, the lists show item 1 and item 0.
void ShowActions(Dialog* page, int atTimeout, int afterTimeout, uint32_t actions) {
  page->combo_select(atTimeout, (actions & kActionNmi) != 0 ? 1 : 0);
  const uint32_t after = actions & kActionAfterTimeoutMask;
  // A masked value of 4 or more has no item and shows the first one instead.
  page->combo_select(afterTimeout, after < kAfterTimeoutItems ? static_cast<int>(after) : 0);
}

// The inverse of ShowActions. Position 2 in the second list with item 1 in the first gives
// kActionNmi + 2. A selection that is negative counts as 0, so it cannot disturb the NMI bit in
// the sum.
uint32_t ReadActions(const Dialog* page, int atTimeout, int afterTimeout) {
  const int after = page->combo_selection(afterTimeout);
  return (page->combo_selection(atTimeout) == 1 ? kActionNmi : 0) +
         static_cast<uint32_t>(after > 0 ? after : 0);
}

// The range label of an edit, and its limit: the digits of the largest value, never more than
// the record's field holds.
void ShowRange(Dialog* page, int label, int edit, uint32_t min, uint32_t max) {
  // The range is shown as signed numbers, while the digits below are counted from the unsigned
  // maximum.
  char text[32];
  std::snprintf(text, sizeof text, "(%d - %d)", static_cast<int>(min), static_cast<int>(max));
  page->set_text(label, text);
  // snprintf with no buffer only returns the length it would write: a maximum of 600 gives 3
  // digits and a limit of 3, while 65535 gives 5 and is cut to the 4 characters of the record's
  // field.
  const int digits = std::snprintf(nullptr, 0, "%u", max);
  page->set_limit(edit, digits < kTimeoutChars ? digits : kTimeoutChars);
}

// Apply never reaches the registry while the watchdog driver is not working; both pages ask.
bool DriverMissing(Dialog* page) {
  // Only a result of 1 from checkWDTDriver lets the caller go on; for any other result the warning
  // is shown first and the caller gives up its store.
  if (checkWDTDriver() != 1) return false;
  WarnOverPage(page, IDS_WDT_NOT_WORKING);
  return true;
}

// All controls of the page, for HandlePageEnable. The 0 closes the list and has to stay last; a
// control added to the page belongs here and, if it follows the check box, in kWdtDependent too.
constexpr int kWdtControls[] = {IDC_MONITOR_SYSTEM_HANGS_GROUP,
                                IDC_MONITOR_SYSTEM_HANGS_CHECK,
                                IDC_WDT_TIMEOUT_LABEL,
                                IDC_WDT_TIMEOUT_REQUIRED,
                                IDC_WDT_TIMEOUT,
                                IDC_WDT_TIMEOUT_UNIT,
                                IDC_WDT_TIMEOUT_RANGE,
                                IDC_INTERVAL_LABEL,
                                IDC_INTERVAL_REQUIRED,
                                IDC_INTERVAL,
                                IDC_INTERVAL_UNIT,
                                IDC_INTERVAL_RANGE,
                                IDC_WDT_ACTION_AT_TIMEOUT_LABEL,
                                IDC_WDT_ACTION_AT_TIMEOUT,
                                IDC_WDT_ACTION_AFTER_TIMEOUT_LABEL,
                                IDC_WDT_ACTION_AFTER_TIMEOUT,
                                0};
// Every control but the group box and the check box follows the check box.
constexpr int kWdtDependent[] = {IDC_WDT_TIMEOUT_LABEL,
                                 IDC_WDT_TIMEOUT_REQUIRED,
                                 IDC_WDT_TIMEOUT,
                                 IDC_WDT_TIMEOUT_UNIT,
                                 IDC_WDT_TIMEOUT_RANGE,
                                 IDC_INTERVAL_LABEL,
                                 IDC_INTERVAL_REQUIRED,
                                 IDC_INTERVAL,
                                 IDC_INTERVAL_UNIT,
                                 IDC_INTERVAL_RANGE,
                                 IDC_WDT_ACTION_AT_TIMEOUT_LABEL,
                                 IDC_WDT_ACTION_AT_TIMEOUT,
                                 IDC_WDT_ACTION_AFTER_TIMEOUT_LABEL,
                                 IDC_WDT_ACTION_AFTER_TIMEOUT,
                                 0};
// The shutdown page's counterpart of kWdtControls, closed by 0 in the same way.
constexpr int kShutdownControls[] = {IDC_MONITOR_SHUTDOWN_HANGS_GROUP,
                                     IDC_MONITOR_SHUTDOWN_HANGS_CHECK,
                                     IDC_SHUTDOWN_TIMEOUT_LABEL,
                                     IDC_SHUTDOWN_TIMEOUT_REQUIRED,
                                     IDC_SHUTDOWN_TIMEOUT,
                                     IDC_SHUTDOWN_TIMEOUT_UNIT,
                                     IDC_SHUTDOWN_TIMEOUT_RANGE,
                                     IDC_SHUTDOWN_ACTION_AT_TIMEOUT_LABEL,
                                     IDC_SHUTDOWN_ACTION_AT_TIMEOUT,
                                     IDC_SHUTDOWN_ACTION_AFTER_TIMEOUT_LABEL,
                                     IDC_SHUTDOWN_ACTION_AFTER_TIMEOUT,
                                     0};
// Leaves out the group box and the check box, as the check box must stay usable to switch
// monitoring on again.
constexpr int kShutdownDependent[] = {IDC_SHUTDOWN_TIMEOUT_LABEL,
                                      IDC_SHUTDOWN_TIMEOUT_REQUIRED,
                                      IDC_SHUTDOWN_TIMEOUT,
                                      IDC_SHUTDOWN_TIMEOUT_UNIT,
                                      IDC_SHUTDOWN_TIMEOUT_RANGE,
                                      IDC_SHUTDOWN_ACTION_AT_TIMEOUT_LABEL,
                                      IDC_SHUTDOWN_ACTION_AT_TIMEOUT,
                                      IDC_SHUTDOWN_ACTION_AFTER_TIMEOUT_LABEL,
                                      IDC_SHUTDOWN_ACTION_AFTER_TIMEOUT,
                                      0};

}  // namespace

// ---- CMonitoring ----

CMonitoring::CMonitoring() : CSettingsPage(IDD_MONITORING) {}

// ---- CMonitoringWdt ----

CMonitoringWdt::CMonitoringWdt() : CSettingsPage(IDD_MONITORING_WDT) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  HandlePageEnable(this, kWdtControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {IDC_MONITOR_SYSTEM_HANGS_CHECK},
                {IDC_WDT_TIMEOUT_REQUIRED, IDC_INTERVAL_REQUIRED});
  });
  // A click applies the rule at once; OnShow calls the same rule for the state loaded from the
  // record.
  on_command(IDC_MONITOR_SYSTEM_HANGS_CHECK, BN_CLICKED, [this] { EnableRule(); });
}

void CMonitoringWdt::do_data_exchange(DataExchange& dx) {
  dx.check(IDC_MONITOR_SYSTEM_HANGS_CHECK, m_enable);
  dx.text(IDC_WDT_TIMEOUT, m_timeoutText);
  dx.text(IDC_INTERVAL, m_intervalText);
}

// The lists are filled once here, so OnShow only has to select items in them.
bool CMonitoringWdt::on_init_dialog() {
  FillActionLists(this, IDC_WDT_ACTION_AT_TIMEOUT, IDC_WDT_ACTION_AFTER_TIMEOUT);
  return true;
}

// The order matters: update_data pushes the members to the controls, and EnableRule comes last
// because it reads the check box rather than m_enable.
intptr_t CMonitoringWdt::OnShow() {
  const WDTMonitorSetting& rec = g_wdtMonitorSetting;
  // Any stored value other than 1 shows as switched off.
  m_enable = rec.enable == 1 ? 1 : 0;
  m_timeoutText = std::to_string(rec.timeout);
  m_intervalText = std::to_string(rec.interval);
  update_data(false);
  ShowActions(this, IDC_WDT_ACTION_AT_TIMEOUT, IDC_WDT_ACTION_AFTER_TIMEOUT, rec.actions);
  ShowRange(this, IDC_WDT_TIMEOUT_RANGE, IDC_WDT_TIMEOUT, rec.timeoutMin, rec.timeoutMax);
  ShowRange(this, IDC_INTERVAL_RANGE, IDC_INTERVAL, rec.intervalMin, rec.intervalMax);
  EnableRule();
  return 0;
}

intptr_t CMonitoringWdt::OnStore() {
  // Asked before anything is read, so the record stays untouched when the driver is not working.
  if (DriverMissing(this)) return 1;
  update_data(true);
  WDTMonitorSetting& rec = g_wdtMonitorSetting;
  rec.enable = m_enable == 1 ? 1 : 0;
  // With monitoring off the stored texts, numbers and actions keep their old values, as the
  // controls are disabled then.
  if (rec.enable == 1) {
    // Cut to the field's four characters, so a text of "12345" would be stored as "1234".
    PutField(rec.timeoutText, m_timeoutText.substr(0, kTimeoutChars));
    PutField(rec.intervalText, m_intervalText.substr(0, kTimeoutChars));
  }
  MessageList list = nullptr;
  // The check works on the record, so the flag and the texts have to be in it first. A nonzero
  // report ends the store before the numbers are converted.
  if (ReportValidation(this, check_MonitoringWdtInput(rec, &list), list) != 0) return 1;
  if (rec.enable == 1) {
    // Converted from the record's text and not from the member, so the number is the one that was
    // validated.
    rec.timeout = static_cast<uint32_t>(std::strtoul(rec.timeoutText, nullptr, 10));
    rec.interval = static_cast<uint32_t>(std::strtoul(rec.intervalText, nullptr, 10));
    rec.actions = ReadActions(this, IDC_WDT_ACTION_AT_TIMEOUT, IDC_WDT_ACTION_AFTER_TIMEOUT);
  }
  return 0;
}

// Reads the control itself, so it is right after a click even though m_enable has not been
// refreshed yet.
void CMonitoringWdt::EnableRule() {
  enable_list(kWdtDependent, get_check(IDC_MONITOR_SYSTEM_HANGS_CHECK) != 0);
}

// ---- CMonitoringShutdown ----

CMonitoringShutdown::CMonitoringShutdown() : CSettingsPage(IDD_MONITORING_SHUTDOWN) {
  // The messages and the click are wired as on the watchdog page, with this page's own record and
  // lists.
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  HandlePageEnable(this, kShutdownControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {IDC_MONITOR_SHUTDOWN_HANGS_CHECK}, {IDC_SHUTDOWN_TIMEOUT_REQUIRED});
  });
  on_command(IDC_MONITOR_SHUTDOWN_HANGS_CHECK, BN_CLICKED, [this] { EnableRule(); });
}

// Needed before the first OnShow, which selects items by position.
bool CMonitoringShutdown::on_init_dialog() {
  FillActionLists(this, IDC_SHUTDOWN_ACTION_AT_TIMEOUT, IDC_SHUTDOWN_ACTION_AFTER_TIMEOUT);
  return true;
}

void CMonitoringShutdown::do_data_exchange(DataExchange& dx) {
  dx.check(IDC_MONITOR_SHUTDOWN_HANGS_CHECK, m_enable);
  dx.text(IDC_SHUTDOWN_TIMEOUT, m_timeoutText);
}

// Same order as the watchdog page: members, controls, action lists, range, and the enable rule
// last. There is no interval here, so only the timeout gets a range and a limit.
intptr_t CMonitoringShutdown::OnShow() {
  const SDMonitorSetting& rec = g_sdMonitorSetting;
  m_enable = rec.enable == 1 ? 1 : 0;
  m_timeoutText = std::to_string(rec.timeout);
  update_data(false);
  ShowActions(this, IDC_SHUTDOWN_ACTION_AT_TIMEOUT, IDC_SHUTDOWN_ACTION_AFTER_TIMEOUT, rec.action);
  ShowRange(this, IDC_SHUTDOWN_TIMEOUT_RANGE, IDC_SHUTDOWN_TIMEOUT, rec.timeoutMin, rec.timeoutMax);
  EnableRule();
  return 0;
}

// Follows the same steps as CMonitoringWdt::OnStore: driver, controls, flag and text, validation,
// number. The return value is 1 when the driver is not working or the input is refused, and 0 once
// the record is complete.
intptr_t CMonitoringShutdown::OnStore() {
  if (DriverMissing(this)) return 1;
  update_data(true);
  SDMonitorSetting& rec = g_sdMonitorSetting;
  rec.enable = m_enable == 1 ? 1 : 0;
  if (rec.enable == 1) PutField(rec.timeoutText, m_timeoutText.substr(0, kTimeoutChars));
  MessageList list = nullptr;
  if (ReportValidation(this, check_MonitoringShutdownInput(rec, &list), list) != 0) return 1;
  // Timeout and action change together, and only for validated input with monitoring on.
  if (rec.enable == 1) {
    rec.timeout = static_cast<uint32_t>(std::strtoul(rec.timeoutText, nullptr, 10));
    rec.action =
        ReadActions(this, IDC_SHUTDOWN_ACTION_AT_TIMEOUT, IDC_SHUTDOWN_ACTION_AFTER_TIMEOUT);
  }
  return 0;
}

// Called on show and on every click, so the dependent controls match the check box in both cases.
void CMonitoringShutdown::EnableRule() {
  enable_list(kShutdownDependent, get_check(IDC_MONITOR_SHUTDOWN_HANGS_CHECK) != 0);
}
