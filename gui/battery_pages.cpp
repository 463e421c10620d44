#include "gui/battery_pages.h"

#include <cstdio>

#include "common/record_text.h"
#include "common/validate_misc.h"
#include "gui/desktop_facts.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"

using namespace platform::ui;

namespace {

constexpr int IDS_UNKNOWN = 1020;
constexpr int IDS_WARNING = 1021;
constexpr int IDS_ERROR = 1022;
constexpr int IDS_NORMAL = 2092;
constexpr int IDS_NOT_MOUNTED = 2093;
constexpr int IDS_CHARGING = 2094;
constexpr int IDS_FULLY_CHARGED = 2095;
constexpr int IDS_DISCHARGING = 2096;  // "Discharging(%s%%)"
constexpr int IDS_NEED = 2097;
constexpr int IDS_NO_NEED = 2098;
constexpr int IDS_HOURS = 2099;
constexpr int IDS_TIMES = 2100;

// Beyond the designed height the information page scrolls this much further.
constexpr int kInfoMargin = 40;

constexpr int kInfoControls[] = {
    2021, 2024, 2025, 2026, 2027, 2028, 2029, 2030, 2031, 2032, 2033, 2034, 2035, 2036, 2037,
    2039, 2040, 2041, 2042, 2043, 2044, 2045, 2046, 2047, 2048, 2049, 2050, 2051, 2052, 2069,
    2070, 2071, 2072, 2073, 2074, 2075, 2076, 2077, 2078, 2079, 2080, 2081, 2082, 2083, 2084,
    2085, 2086, 2087, 2088, 2089, 0};
// The pack's value fields after its status.
constexpr int kPackValues[] = {2040, 2041, 2042, 2043, 2044, 2045, 2046,
                               2047, 2048, 2049, 2050, 2051, 2052, 0};

constexpr int kControllerControls[] = {2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009,
                                       2010, 2011, 2012, 2013, 2014, 2015, 2016, 2017,
                                       2018, 2019, 2020, 2091, 2090, 0};
// What "Disable" of shutdown at power loss greys, the boot switch included.
constexpr int kShutdownDependent[] = {2006, 2007, 2008, 2009, 2010, 2011, 2012, 2013, 2014,
                                      2015, 2016, 2017, 2018, 2019, 2020, 2091, 2090, 0};

std::string WithUnit(const std::string& value, const std::string& unit) {
  return value + " " + unit;
}

}  // namespace

// ---- CBattery ----

CBattery::CBattery() : CSettingsPage(200) {}

// ---- CBatteryInfo ----

CBatteryInfo::CBatteryInfo() : CSettingsPage(201) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  HandlePageEnable(this, kInfoControls);
  on_ctl_color([](int id, ColorContext& dc) { ColorLabels(id, dc, {2021, 2069}, {}); });
  // The main dialog sizes the page once before it is first shown.
  on_message(WM_SHOWWINDOW, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    if (wparam != 0 && client_rect().height() != m_sizedFor) {
      m_sizedFor = client_rect().height();
      SetTallPageRange(this, m_designedHeight, kInfoMargin);
    }
    return 0;
  });
}

bool CBatteryInfo::on_init_dialog() {
  m_designedHeight = window_rect().height();
  return true;
}

intptr_t CBatteryInfo::OnShow() {
  ShowPack();
  ShowController();
  return 0;
}

void CBatteryInfo::ShowPack() {
  const BatteryPackEntry& pack = g_batteryPackInfoRec.pack[0];
  switch (pack.status) {
    case 0: set_text(2039, LoadProgramString(IDS_NORMAL)); break;
    case 1: set_text(2039, LoadProgramString(IDS_WARNING)); break;
    case 2: set_text(2039, LoadProgramString(IDS_ERROR)); break;
    default:
      set_text(2039, LoadProgramString(IDS_NOT_MOUNTED));
      for (const int* id = kPackValues; *id != 0; ++id) set_text(*id, "-");
      return;
  }

  std::string charge;
  switch (pack.chargeStatus) {
    case 0: charge = LoadProgramString(IDS_CHARGING); break;
    case 1: charge = LoadProgramString(IDS_FULLY_CHARGED); break;
    case 2: {
      char text[64];
      std::snprintf(text, sizeof text, LoadProgramString(IDS_DISCHARGING).c_str(),
                    record_text(pack.chargePercent).c_str());
      charge = text;
      break;
    }
    default: charge = LoadProgramString(IDS_UNKNOWN); break;
  }
  set_text(2040, charge);
  set_text(2041, LoadProgramString(pack.replacement == 0 ? IDS_NEED : IDS_NO_NEED));
  set_text(2042, WithUnit(record_text(pack.remainingCharge), "mAh"));
  set_text(2043, WithUnit(record_text(pack.fullChargeCapacity), "mAh"));
  set_text(2044, WithUnit(record_text(pack.ratedCapacity), "mAh"));
  set_text(2045, WithUnit(record_text(pack.voltage), "mV"));
  set_text(2046, WithUnit(record_text(pack.current), "mA"));
  set_text(2047, record_text(pack.manufacturer));
  set_text(2048, record_text(pack.model));
  set_text(2049, record_text(pack.batteryType));
  set_text(2050, WithUnit(record_text(pack.workingHours), LoadProgramString(IDS_HOURS)));
  set_text(2051, WithUnit(record_text(pack.rechargedCount), LoadProgramString(IDS_TIMES)));
  set_text(2052, WithUnit(record_text(pack.fullChargedCount), LoadProgramString(IDS_TIMES)));
}

void CBatteryInfo::ShowController() {
  const BatteryControllerInfoRec& info = g_batteryControllerInfoRec;
  set_text(2080, record_text(info.manufacturer));
  set_text(2081, record_text(info.device));
  set_text(2082, record_text(info.firmware));
  set_text(2083, record_text(info.batteryType));
  set_text(2084, record_text(info.backupTimeCurrent));
  set_text(2085, record_text(info.backupTimeMaximum));
  set_text(2086, WithUnit(record_text(info.ratedCapacity), "mAh"));
  set_text(2087, WithUnit(record_text(info.ratedPower), "W"));
  set_text(2088, WithUnit(record_text(info.peakVa), "W"));
  set_text(2089, WithUnit(record_text(info.chargePower), "W"));
}

// ---- CBatteryController ----

CBatteryController::CBatteryController() : CSettingsPage(202) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) -> intptr_t {
    const BatteryControllerSettingRec& rec = g_batteryControllerSettingRec;
    m_shutdown = static_cast<int>(rec.shutdownOff);
    m_boot = static_cast<int>(rec.bootOff);
    m_shutdownDelay = record_text(rec.shutdownDelay);
    m_turnOffDelay = record_text(rec.turnOffDelay);
    m_bootTimeout = record_text(rec.bootTimeout);
    update_data(false);
    ShutdownRule();
    return 0;
  });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) -> intptr_t {
    m_shutdown = 0;
    m_shutdownDelay = "30";
    m_turnOffDelay = "3600";
    m_boot = 0;
    m_bootTimeout = "0";
    update_data(false);
    ShutdownRule();
    return 0;
  });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  HandlePageEnable(this, kControllerControls);
  on_ctl_color([](int id, ColorContext& dc) { ColorLabels(id, dc, {2002}, {2018, 2019, 2020}); });
  for (int id : {2004, 2005}) on_command(id, BN_CLICKED, [this] { ShutdownRule(); });
}

bool CBatteryController::on_init_dialog() {
  set_limit(2007, 3);
  set_limit(2009, 4);
  set_limit(2016, 4);
  return true;
}

void CBatteryController::do_data_exchange(DataExchange& dx) {
  dx.radio(2004, m_shutdown);
  dx.text(2007, m_shutdownDelay);
  dx.text(2009, m_turnOffDelay);
  dx.radio(2013, m_boot);
  dx.text(2016, m_bootTimeout);
}

intptr_t CBatteryController::OnStore() {
  update_data(true);
  BatteryControllerSettingRec& rec = g_batteryControllerSettingRec;
  rec.shutdownOff = m_shutdown == 0 ? 0 : 1;
  if (rec.shutdownOff == 0) {
    PutField(rec.shutdownDelay, m_shutdownDelay);
    PutField(rec.turnOffDelay, m_turnOffDelay);
    PutField(rec.bootTimeout, m_bootTimeout);
    rec.bootOff = m_boot == 0 ? 0 : 1;
  }
  MessageList list = nullptr;
  return ReportValidation(this, check_BatteryControllerInput(&rec, &list), list);
}

void CBatteryController::ShutdownRule() { enable_list(kShutdownDependent, get_check(2005) == 0); }
