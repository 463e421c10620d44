/*
 * Drives the battery pages: one shows the pack and controller records as text, another edits the
 * controller's settings. The pages work on global records and react to page messages: WM_PAGE_SHOW
 * copies a record into the controls, WM_PAGE_DEFAULT puts fixed values into the settings controls,
 * and WM_PAGE_STORE writes the controls back and validates the record. The records must therefore
 * be filled before WM_PAGE_SHOW arrives. On the settings page the shutdown radios decide which
 * other controls can be used, and that rule has to run again whenever code or the user changes
 * them.
 */
#include "gui/battery_pages.h"

#include <cstdio>

#include "common/record_text.h"
#include "common/validate_misc.h"
#include "gui/desktop_facts.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "gui/resources/ids/battery_controller_ids.h"
#include "gui/resources/ids/battery_ids.h"
#include "gui/resources/ids/battery_info_ids.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"

using namespace platform::ui;

namespace {

// Beyond the designed height the information page scrolls this much further.
constexpr int kInfoMargin = 40;

// The closing 0 ends the list, so a control added to the page has to be entered before it. The
// value fields named here appear again in kPackValues when they belong to the pack and must go
// blank without one.
constexpr int kInfoControls[] = {IDC_BATTERY_PACK_INFORMATION_GROUP,
                                 IDC_STATUS_LABEL,
                                 IDC_CHARGE_STATUS_LABEL,
                                 IDC_BATTERY_PACK_REPLACEMENT_LABEL,
                                 IDC_REMAINING_CHARGE_LABEL,
                                 IDC_FULL_CHARGE_CAPACITY_LABEL,
                                 IDC_BATTERY_PACK_RATED_CAPACITY_LABEL,
                                 IDC_VOLTAGE_LABEL,
                                 IDC_BATTERY_INFO_CURRENT_LABEL,
                                 IDC_BATTERY_PACK_MANUFACTURER_NAME_LABEL,
                                 IDC_MODEL_NAME_LABEL,
                                 IDC_BATTERY_TYPE_LABEL,
                                 IDC_TOTAL_WORKING_HOURS_LABEL,
                                 IDC_RECHARGED_COUNT_LABEL,
                                 IDC_FULL_CHARGED_COUNT_LABEL,
                                 IDC_STATUS_VALUE,
                                 IDC_CHARGE_STATUS_VALUE,
                                 IDC_BATTERY_PACK_REPLACEMENT_VALUE,
                                 IDC_REMAINING_CHARGE_VALUE,
                                 IDC_FULL_CHARGE_CAPACITY_VALUE,
                                 IDC_BATTERY_PACK_RATED_CAPACITY_VALUE,
                                 IDC_VOLTAGE_VALUE,
                                 IDC_BATTERY_INFO_CURRENT_VALUE,
                                 IDC_BATTERY_PACK_MANUFACTURER_NAME_VALUE,
                                 IDC_MODEL_NAME_VALUE,
                                 IDC_BATTERY_TYPE_VALUE,
                                 IDC_TOTAL_WORKING_HOURS_VALUE,
                                 IDC_RECHARGED_COUNT_VALUE,
                                 IDC_FULL_CHARGED_COUNT_VALUE,
                                 IDC_BATTERY_CONTROLLER_INFORMATION_GROUP,
                                 IDC_BATTERY_CONTROLLER_MANUFACTURER_NAME_LABEL,
                                 IDC_DEVICE_NAME_LABEL,
                                 IDC_FIRMWARE_REVISION_LABEL,
                                 IDC_SUPPORTED_BATTERY_TYPE_LABEL,
                                 IDC_BACKUP_TIME_CURRENT_LOAD_LABEL,
                                 IDC_BACKUP_TIME_MAXIMUM_LOAD_LABEL,
                                 IDC_BATTERY_CONTROLLER_RATED_CAPACITY_LABEL,
                                 IDC_RATED_POWER_LABEL,
                                 IDC_PEAK_VA_LABEL,
                                 IDC_CHARGE_POWER_LABEL,
                                 IDC_BATTERY_CONTROLLER_MANUFACTURER_NAME_VALUE,
                                 IDC_DEVICE_NAME_VALUE,
                                 IDC_FIRMWARE_REVISION_VALUE,
                                 IDC_BATTERY_CONTROLLER_SUPPORTED_BATTERY_TYPE_VALUE,
                                 IDC_BACKUP_TIME_CURRENT_LOAD_VALUE,
                                 IDC_BACKUP_TIME_MAXIMUM_LOAD_VALUE,
                                 IDC_BATTERY_CONTROLLER_RATED_CAPACITY_VALUE,
                                 IDC_RATED_POWER_VALUE,
                                 IDC_PEAK_VA_VALUE,
                                 IDC_CHARGE_POWER_VALUE,
                                 0};
// The pack's value fields after its status.
constexpr int kPackValues[] = {IDC_CHARGE_STATUS_VALUE,
                               IDC_BATTERY_PACK_REPLACEMENT_VALUE,
                               IDC_REMAINING_CHARGE_VALUE,
                               IDC_FULL_CHARGE_CAPACITY_VALUE,
                               IDC_BATTERY_PACK_RATED_CAPACITY_VALUE,
                               IDC_VOLTAGE_VALUE,
                               IDC_BATTERY_INFO_CURRENT_VALUE,
                               IDC_BATTERY_PACK_MANUFACTURER_NAME_VALUE,
                               IDC_MODEL_NAME_VALUE,
                               IDC_BATTERY_TYPE_VALUE,
                               IDC_TOTAL_WORKING_HOURS_VALUE,
                               IDC_RECHARGED_COUNT_VALUE,
                               IDC_FULL_CHARGED_COUNT_VALUE,
                               0};

// The whole page, for HandlePageEnable. kShutdownDependent below repeats this list without the
// group box and the shutdown row's label and two radios, which have to stay usable so that the
// user can switch shutdown on again. A new control that depends on shutdown belongs in both lists.
constexpr int kControllerControls[] = {IDC_BATTERY_CONTROLLER_CONFIGURATION_GROUP,
                                       IDC_SHUTDOWN_POWER_LOST_LABEL,
                                       IDC_SHUTDOWN_POWER_LOST_ENABLE,
                                       IDC_SHUTDOWN_POWER_LOST_DISABLE,
                                       IDC_SHUTDOWN_DELAY_TIME_LABEL,
                                       IDC_SHUTDOWN_DELAY_TIME,
                                       IDC_SHUTDOWN_DELAY_TIME_RANGE,
                                       IDC_BATTERY_TURN_OFF_DELAY_TIME,
                                       IDC_BATTERY_TURN_OFF_DELAY_TIME_LABEL,
                                       IDC_BATTERY_TURN_OFF_DELAY_TIME_RANGE,
                                       IDC_BOOT_AFTER_POWER_RECOVERY_LABEL,
                                       IDC_BOOT_AFTER_POWER_RECOVERY_ENABLE,
                                       IDC_BOOT_AFTER_POWER_RECOVERY_DISABLE,
                                       IDC_BOOT_TIMEOUT_AFTER_DC_LABEL,
                                       IDC_BOOT_TIMEOUT_AFTER_DC,
                                       IDC_BOOT_TIMEOUT_AFTER_DC_RANGE,
                                       IDC_SHUTDOWN_DELAY_TIME_REQUIRED,
                                       IDC_BATTERY_TURN_OFF_DELAY_TIME_REQUIRED,
                                       IDC_BOOT_TIMEOUT_AFTER_DC_REQUIRED,
                                       IDC_POWER_SWITCH_NOTE,
                                       IDC_BOOT_AFTER_POWER_RECOVERY_NOTE,
                                       0};
// What "Disable" of shutdown at power loss greys, the boot switch included.
constexpr int kShutdownDependent[] = {IDC_SHUTDOWN_DELAY_TIME_LABEL,
                                      IDC_SHUTDOWN_DELAY_TIME,
                                      IDC_SHUTDOWN_DELAY_TIME_RANGE,
                                      IDC_BATTERY_TURN_OFF_DELAY_TIME,
                                      IDC_BATTERY_TURN_OFF_DELAY_TIME_LABEL,
                                      IDC_BATTERY_TURN_OFF_DELAY_TIME_RANGE,
                                      IDC_BOOT_AFTER_POWER_RECOVERY_LABEL,
                                      IDC_BOOT_AFTER_POWER_RECOVERY_ENABLE,
                                      IDC_BOOT_AFTER_POWER_RECOVERY_DISABLE,
                                      IDC_BOOT_TIMEOUT_AFTER_DC_LABEL,
                                      IDC_BOOT_TIMEOUT_AFTER_DC,
                                      IDC_BOOT_TIMEOUT_AFTER_DC_RANGE,
                                      IDC_SHUTDOWN_DELAY_TIME_REQUIRED,
                                      IDC_BATTERY_TURN_OFF_DELAY_TIME_REQUIRED,
                                      IDC_BOOT_TIMEOUT_AFTER_DC_REQUIRED,
                                      IDC_POWER_SWITCH_NOTE,
                                      IDC_BOOT_AFTER_POWER_RECOVERY_NOTE,
                                      0};

// One space separates the two parts: "4200" and "mAh" become "4200 mAh". An empty value still gets
// the space and the unit.
std::string WithUnit(const std::string& value, const std::string& unit) {
  return value + " " + unit;
}

}  // namespace

// ---- CBattery ----

CBattery::CBattery() : CSettingsPage(IDD_BATTERY) {}

// ---- CBatteryInfo ----

CBatteryInfo::CBatteryInfo() : CSettingsPage(IDD_BATTERY_INFO) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  HandlePageEnable(this, kInfoControls);
  // The second list is empty because this page takes no input; the controller page passes its
  // marks for required fields there.
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc,
                {IDC_BATTERY_PACK_INFORMATION_GROUP, IDC_BATTERY_CONTROLLER_INFORMATION_GROUP}, {});
  });
  // The main dialog sizes the page once before it is first shown.
  on_message(WM_SHOWWINDOW, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    // A nonzero wparam means the page is being shown, not hidden. m_sizedFor starts at -1, which
    // no real height equals, so the first show sets the scroll range; later shows do so only after
    // the height has changed.
    if (wparam != 0 && client_rect().height() != m_sizedFor) {
      m_sizedFor = client_rect().height();
      SetTallPageRange(this, m_designedHeight, kInfoMargin);
    }
    return 0;
  });
}

bool CBatteryInfo::on_init_dialog() {
  // Taken while the page still has its designed size. Once the main dialog has resized the page,
  // window_rect() would give the new height and the scroll range would no longer cover the
  // designed contents.
  m_designedHeight = window_rect().height();
  return true;
}

// Runs on each WM_PAGE_SHOW and rewrites both halves from the records, so nothing from an earlier
// showing remains. The controller half is filled even when ShowPack returns early for a missing
// pack.
intptr_t CBatteryInfo::OnShow() {
  ShowPack();
  ShowController();
  return 0;
}

// Shows the first pack entry only. The status is handled first because it decides whether the
// other fields of the entry mean anything: 0, 1 and 2 go on to the details, any other value ends
// the method early.
void CBatteryInfo::ShowPack() {
  const BatteryPackEntry& pack = g_batteryPackInfoRec.pack[0];
  switch (pack.status) {
    case 0:
      set_text(IDC_STATUS_VALUE, LoadProgramString(IDS_NORMAL));
      break;
    case 1:
      set_text(IDC_STATUS_VALUE, LoadProgramString(IDS_WARNING));
      break;
    case 2:
      set_text(IDC_STATUS_VALUE, LoadProgramString(IDS_ERROR));
      break;
    default:
      set_text(IDC_STATUS_VALUE, LoadProgramString(IDS_NOT_MOUNTED));
      // Each remaining pack field gets a dash, up to the list's closing 0. Without this, the
      // fields would keep the figures of a pack shown earlier. The return then keeps the code
      // below from filling them out of the record.
      for (const int* id = kPackValues; *id != 0; ++id) set_text(*id, "-");
      return;
  }

  std::string charge;
  switch (pack.chargeStatus) {
    case 0:
      charge = LoadProgramString(IDS_CHARGING);
      break;
    case 1:
      charge = LoadProgramString(IDS_FULLY_CHARGED);
      break;
    case 2: {
      char text[64];
      // The string from the table serves as the printf format and receives the percentage as text,
      // so each translation needs exactly one %s, and a literal percent sign must be written as
      // %%. A format such as "Discharging (%s%%)" with "80" would give "Discharging (80%)".
      // snprintf keeps at most 63 bytes plus the terminator and cuts the rest. The temporaries
      // behind the c_str() calls live until the statement ends.
      std::snprintf(text, sizeof text, LoadProgramString(IDS_DISCHARGING).c_str(),
                    record_text(pack.chargePercent).c_str());
      charge = text;
      break;
    }
    default:
      // Unlike an unknown pack status, an unknown charge status affects this one field; the fields
      // below are still filled.
      charge = LoadProgramString(IDS_UNKNOWN);
      break;
  }
  set_text(IDC_CHARGE_STATUS_VALUE, charge);
  // 0 means the pack needs replacing; any other value reads as no need.
  set_text(IDC_BATTERY_PACK_REPLACEMENT_VALUE,
           LoadProgramString(pack.replacement == 0 ? IDS_NEED : IDS_NO_NEED));
  // The figures appear as the record holds them, without scaling. Unit symbols are fixed text
  // here, while the units that are words, hours and times, come from the string table and so
  // follow the language.
  set_text(IDC_REMAINING_CHARGE_VALUE, WithUnit(record_text(pack.remainingCharge), "mAh"));
  set_text(IDC_FULL_CHARGE_CAPACITY_VALUE, WithUnit(record_text(pack.fullChargeCapacity), "mAh"));
  set_text(IDC_BATTERY_PACK_RATED_CAPACITY_VALUE, WithUnit(record_text(pack.ratedCapacity), "mAh"));
  set_text(IDC_VOLTAGE_VALUE, WithUnit(record_text(pack.voltage), "mV"));
  set_text(IDC_BATTERY_INFO_CURRENT_VALUE, WithUnit(record_text(pack.current), "mA"));
  set_text(IDC_BATTERY_PACK_MANUFACTURER_NAME_VALUE, record_text(pack.manufacturer));
  set_text(IDC_MODEL_NAME_VALUE, record_text(pack.model));
  set_text(IDC_BATTERY_TYPE_VALUE, record_text(pack.batteryType));
  set_text(IDC_TOTAL_WORKING_HOURS_VALUE,
           WithUnit(record_text(pack.workingHours), LoadProgramString(IDS_HOURS)));
  set_text(IDC_RECHARGED_COUNT_VALUE,
           WithUnit(record_text(pack.rechargedCount), LoadProgramString(IDS_TIMES)));
  set_text(IDC_FULL_CHARGED_COUNT_VALUE,
           WithUnit(record_text(pack.fullChargedCount), LoadProgramString(IDS_TIMES)));
}

// There is no status to test here, so the fields are always filled from the record.
void CBatteryInfo::ShowController() {
  const BatteryControllerInfoRec& info = g_batteryControllerInfoRec;
  set_text(IDC_BATTERY_CONTROLLER_MANUFACTURER_NAME_VALUE, record_text(info.manufacturer));
  set_text(IDC_DEVICE_NAME_VALUE, record_text(info.device));
  set_text(IDC_FIRMWARE_REVISION_VALUE, record_text(info.firmware));
  set_text(IDC_BATTERY_CONTROLLER_SUPPORTED_BATTERY_TYPE_VALUE, record_text(info.batteryType));
  // The two backup times get no unit from this page; the field shows just what record_text
  // returns.
  set_text(IDC_BACKUP_TIME_CURRENT_LOAD_VALUE, record_text(info.backupTimeCurrent));
  set_text(IDC_BACKUP_TIME_MAXIMUM_LOAD_VALUE, record_text(info.backupTimeMaximum));
  set_text(IDC_BATTERY_CONTROLLER_RATED_CAPACITY_VALUE,
           WithUnit(record_text(info.ratedCapacity), "mAh"));
  set_text(IDC_RATED_POWER_VALUE, WithUnit(record_text(info.ratedPower), "W"));
  set_text(IDC_PEAK_VA_VALUE, WithUnit(record_text(info.peakVa), "W"));
  set_text(IDC_CHARGE_POWER_VALUE, WithUnit(record_text(info.chargePower), "W"));
}

// ---- CBatteryController ----

CBatteryController::CBatteryController() : CSettingsPage(IDD_BATTERY_CONTROLLER) {
  // Copies the record into the members, then the members into the controls. The flags need no
  // conversion: 0 in shutdownOff or bootOff means enabled, and index 0 is the Enable radio, the
  // first of its pair.
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) -> intptr_t {
    const BatteryControllerSettingRec& rec = g_batteryControllerSettingRec;
    m_shutdown = static_cast<int>(rec.shutdownOff);
    m_boot = static_cast<int>(rec.bootOff);
    m_shutdownDelay = record_text(rec.shutdownDelay);
    m_turnOffDelay = record_text(rec.turnOffDelay);
    m_bootTimeout = record_text(rec.bootTimeout);
    // false moves the members to the controls. It has to come before ShutdownRule, which reads the
    // radio's state from the control and would otherwise act on the previous choice.
    update_data(false);
    ShutdownRule();
    return 0;
  });
  // Changes the members and controls only. The record keeps its values until WM_PAGE_STORE, so
  // defaults that are not stored leave it as it was.
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) -> intptr_t {
    m_shutdown = 0;
    m_shutdownDelay = "30";
    m_turnOffDelay = "3600";
    m_boot = 0;
    m_bootTimeout = "0";
    update_data(false);
    // The defaults choose Enable, so fields greyed by an earlier Disable have to become usable
    // again. The rule is called here directly because on_command reacts to clicks only.
    ShutdownRule();
    return 0;
  });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  HandlePageEnable(this, kControllerControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {IDC_BATTERY_CONTROLLER_CONFIGURATION_GROUP},
                {IDC_SHUTDOWN_DELAY_TIME_REQUIRED, IDC_BATTERY_TURN_OFF_DELAY_TIME_REQUIRED,
                 IDC_BOOT_TIMEOUT_AFTER_DC_REQUIRED});
  });
  // Both radios need the handler, since a click on either one can change the state of the
  // dependent controls.
  for (int id : {IDC_SHUTDOWN_POWER_LOST_ENABLE, IDC_SHUTDOWN_POWER_LOST_DISABLE})
    on_command(id, BN_CLICKED, [this] { ShutdownRule(); });
}

bool CBatteryController::on_init_dialog() {
  // These limit the length of the input, not its value: three digits allow up to 999, four up to
  // 9999. The defaults 30 and 3600 fit. Whether a number is acceptable is decided on store by
  // check_BatteryControllerInput.
  set_limit(IDC_SHUTDOWN_DELAY_TIME, 3);
  set_limit(IDC_BATTERY_TURN_OFF_DELAY_TIME, 4);
  set_limit(IDC_BOOT_TIMEOUT_AFTER_DC, 4);
  return true;
}

// One routine serves both directions: update_data(false) fills the controls from the members,
// update_data(true) reads them back. A radio pair is named by its first button, so the member
// holds 0 for Enable and 1 for Disable.
void CBatteryController::do_data_exchange(DataExchange& dx) {
  dx.radio(IDC_SHUTDOWN_POWER_LOST_ENABLE, m_shutdown);
  dx.text(IDC_SHUTDOWN_DELAY_TIME, m_shutdownDelay);
  dx.text(IDC_BATTERY_TURN_OFF_DELAY_TIME, m_turnOffDelay);
  dx.radio(IDC_BOOT_AFTER_POWER_RECOVERY_ENABLE, m_boot);
  dx.text(IDC_BOOT_TIMEOUT_AFTER_DC, m_bootTimeout);
}

intptr_t CBatteryController::OnStore() {
  // Brings the members up to date with the controls; without it the record would get the values
  // from the last show or default.
  update_data(true);
  BatteryControllerSettingRec& rec = g_batteryControllerSettingRec;
  // Any index other than 0 is stored as 1, so this line leaves nothing but 0 or 1 in the record.
  rec.shutdownOff = m_shutdown == 0 ? 0 : 1;
  // With shutdown disabled the other controls are greyed, and their record fields keep the values
  // they had. Text left in a greyed field is thus not carried into the record.
  if (rec.shutdownOff == 0) {
    PutField(rec.shutdownDelay, m_shutdownDelay);
    PutField(rec.turnOffDelay, m_turnOffDelay);
    PutField(rec.bootTimeout, m_bootTimeout);
    rec.bootOff = m_boot == 0 ? 0 : 1;
  }
  MessageList list = nullptr;
  // The check reads the record, not the controls, so it has to follow the writes above. It may put
  // messages into list, which starts out null; ReportValidation turns both into the answer to
  // WM_PAGE_STORE.
  return ReportValidation(this, check_BatteryControllerInput(&rec, &list), list);
}

// Tests the Disable radio, so the dependent controls are greyed only when it is checked. If
// neither radio is chosen, they stay usable.
void CBatteryController::ShutdownRule() {
  enable_list(kShutdownDependent, get_check(IDC_SHUTDOWN_POWER_LOST_DISABLE) == 0);
}
