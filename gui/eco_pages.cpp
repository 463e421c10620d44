#include "gui/eco_pages.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/message_list.h"
#include "common/record_text.h"
#include "common/validate_misc.h"
#include "engine/machine_info.h"
#include "engine/maintenance.h"
#include "engine/node_manager.h"
#include "gui/desktop_facts.h"
#include "gui/init_reset_sel_status_dlg.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "settings/operation_exchange.h"

using namespace platform::ui;

namespace {

constexpr int IDS_CONFIRM_ECO_INIT = 307;
constexpr int IDS_THRESHOLD_OUT_OF_RANGE = 308;
constexpr int IDS_TIP_AGGRESSIVE = 309;
constexpr int IDS_TIP_NON_AGGRESSIVE = 310;
constexpr int IDS_TIP_BOOT_TIME = 311;
constexpr int IDS_TIP_SAFE_POWER_CAPPING = 312;
constexpr int IDS_LED_WORKING = 313;
constexpr int IDS_LED_INVALID = 314;
constexpr int IDS_CONFIRM_RESET_POWER = 315;  // then CPU and memory throttling
constexpr int IDS_RESET_POWER_FAILED = 318;   // likewise
constexpr int IDS_CONFIRM_ECO_INIT_NOPILOT = 321;
constexpr int IDS_CONFIRM_ECO_INIT_NOPILOT_OEM = 322;
constexpr int IDS_TIP_PROACTIVE = 12031;
constexpr int IDS_THRESHOLD_OUT_OF_RANGE_HIGHEND = 12032;

constexpr uint32_t kRefreshTimer = 1;
constexpr uint32_t kRefreshMs = 30000;
constexpr uint32_t kBlinkTimer = 1001;
constexpr uint32_t kBlinkMs = 1000;

// The number a text starts with, 0 for none; a long run of digits stops growing rather than
// overflowing.
long long LeadingValue(const std::string& text) {
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min(value * 10 + (c - '0'), 10'000'000'000LL);
  }
  return value;
}

template <size_t N>
long long FieldValue(const char (&field)[N]) {
  return LeadingValue(record_text(field));
}

std::string RangeText(const std::string& low, const std::string& high) {
  return "(" + low + " - " + high + ")";
}

}  // namespace

// ---- CEco ----

namespace {
constexpr int kEcoDescriptions[] = {3108, 3109, 3110, 3115, 0};
}  // namespace

CEco::CEco() : CSettingsPage(304) {
  on_command(3000, BN_CLICKED, [this] { OnInitialize(); });
}

bool CEco::on_init_dialog() {
  // Machines without the pilot device have neither of the two pages below.
  if (is_NoPilot3Server() == 1) show_list(kEcoDescriptions, false);
  return true;
}

void CEco::OnInitialize() {
  int question = IDS_CONFIRM_ECO_INIT;
  if (is_NoPilot3Server() == 1) {
    question = isOEM() == 1 ? IDS_CONFIRM_ECO_INIT_NOPILOT_OEM : IDS_CONFIRM_ECO_INIT_NOPILOT;
  }
  if (!AskOverPage(this, question, 0)) return;
  CInitResetSelStatusDlg status(this, STATUS_INIT_ECO);
  status.DoModal();
}

// ---- CEcoInfo ----

namespace {

constexpr int kLedPictures[] = {3106, 3102, 3105};  // unlit, lit, dark
constexpr int kInfoControls[] = {
    3099, 3100, 3047, 3048, 3049, 3050, 3051, 3052, 3053, 3054, 3055, 3056, 3057,
    3058, 3059, 3060, 3061, 3062, 3063, 3064, 3065, 3066, 3067, 3068, 3069, 3070,
    3071, 3072, 3073, 3074, 3075, 3076, 3077, 3078, 3079, 3080, 3081, 3082, 3083,
    3084, 3085, 3086, 3087, 3088, 3089, 3090, 3091, 3092, 3093, 3094, 3095, 3096,
    3097, 3098, 0};
constexpr int kMemoryThrottling[] = {3085, 3090, 3091, 3092, 3093, 3094, 3095, 3096,
                                     3097, 3086, 3087, 3088, 3089, 3098, 0};

}  // namespace

CEcoInfo::CEcoInfo() : CSettingsPage(300) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_ENABLE, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    enable_list(kInfoControls, wparam == 1);
    for (int id : kLedPictures) show(id, wparam == 1);
    return 0;
  });
  on_message(WM_SHOWWINDOW, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    if (wparam != 0) {
      set_timer(kRefreshTimer, kRefreshMs);
    } else {
      kill_timer(kRefreshTimer);
      kill_timer(kBlinkTimer);
    }
    return 0;
  });
  on_message(WM_TIMER, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    if (wparam == kRefreshTimer) {
      RefreshStatus();
    } else if (wparam == kBlinkTimer) {
      m_blink = m_blink == 0 ? 1 : 0;
      ShowLed(m_blink);
    }
    return 0;
  });
  on_command(3070, BN_CLICKED, [this] { ResetStatistics(0); });
  on_command(3084, BN_CLICKED, [this] { ResetStatistics(1); });
  on_command(3098, BN_CLICKED, [this] { ResetStatistics(2); });
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {3047, 3056, 3057, 3071, 3085, 3099}, {});
  });
}

bool CEcoInfo::on_init_dialog() {
  if (is_MemThr() == 0) show_list(kMemoryThrottling, false);
  return true;
}

intptr_t CEcoInfo::OnShow() {
  ShowLedStatus();
  set_text(3049, std::to_string(getMaxDuring()));
  set_text(3052, std::to_string(getMinInstandby()));
  ShowStatistics();
  return 0;
}

void CEcoInfo::ShowLedStatus() {
  kill_timer(kBlinkTimer);
  std::string word;
  switch (g_ecoStatusRec.ledStatus) {
    case 0:
      ShowLed(0);
      word = LoadProgramString(IDS_DISABLE);
      break;
    case 1:
      // The lamp changes with the first tick.
      set_timer(kBlinkTimer, kBlinkMs);
      word = LoadProgramString(IDS_LED_WORKING);
      break;
    case 2:
      ShowLed(1);
      word = LoadProgramString(IDS_ENABLE);
      break;
    case 3:
      ShowLed(2);
      word = LoadProgramString(IDS_LED_INVALID);
      break;
    default:
      break;
  }
  set_text(3100, word);
}

void CEcoInfo::ShowLed(int picture) {
  for (int id : kLedPictures) show(id, false);
  show(kLedPictures[picture], true);
}

void CEcoInfo::ShowStatistics() {
  const EcoStatusRec& rec = g_ecoStatusRec;
  const std::string power[] = {record_text(rec.powerCurrent), record_text(rec.powerMaximum),
                               record_text(rec.powerMinimum), record_text(rec.powerAverage)};
  const std::string cpu[] = {record_text(rec.cpuCurrent), record_text(rec.cpuMaximum),
                             record_text(rec.cpuMinimum), record_text(rec.cpuAverage)};
  const std::string memory[] = {record_text(rec.memCurrent), record_text(rec.memMaximum),
                                record_text(rec.memMinimum), record_text(rec.memAverage)};
  const bool withMemory = is_MemThr() == 1;
  for (int i = 0; i < 4; ++i) {
    set_text(3062 + i, power[i]);
    set_text(3076 + i, cpu[i]);
    if (withMemory) set_text(3090 + i, memory[i]);
  }
}

// Failures leave the page as it was and say nothing: the next tick tries again.
void CEcoInfo::RefreshStatus() {
  if (get_NodeManagerStatus(&g_ecoStatusRec) == 0) ShowStatistics();
  if (get_LedStatus(&g_ecoStatusRec.ledStatus) == 0) ShowLedStatus();
}

void CEcoInfo::ResetStatistics(int kind) {
  if (!AskOverPage(this, IDS_CONFIRM_RESET_POWER + kind)) return;
  kill_timer(kRefreshTimer);
  if (reset_NodeManagerStat(kind) == -1) {
    WarnOverPage(this, IDS_RESET_POWER_FAILED + kind);
    return;
  }
  RefreshStatus();
  set_timer(kRefreshTimer, kRefreshMs);
}

// ---- CEcoConfig ----

namespace {

constexpr int kFrameList[] = {3010, 3009, 3042, 3021, 3020, 3043, 3046, 3033, 3044, 3034, 0};
constexpr int kAggressiveList[] = {3011, 3012, 3004, 3014, 3015, 3016, 3017, 3019, 3037, 3035, 3038, 0};
constexpr int kNonAggressiveList[] = {3022, 3013, 3023, 3024, 3025, 3002, 3026, 3039, 3036, 3040, 0};
constexpr int kBootFrameList[] = {3027, 3028, 3045, 0};
constexpr int kBootList[] = {3029, 3030, 3005, 3031, 3032, 3003, 3041, 0};
constexpr int kSafePowerCappingList[] = {3033, 3044, 3046, 3034, 0};

constexpr int kLayoutOffset = 74;
constexpr int kLayoutOffsetJapanese = 58;

void SetUpTooltip(platform::ui::Tooltip& tip) {
  tip.set_max_width(400);
  tip.set_delays(100, 30000);
}

}  // namespace

CEcoConfig::CEcoConfig() : CSettingsPage(305) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_ENABLE, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    for (const int* list : {kFrameList, kAggressiveList, kNonAggressiveList, kBootFrameList,
                            kBootList, kSafePowerCappingList, kFrameList}) {
      enable_list(list, wparam == 1);
    }
    return 0;
  });
  on_command(3009, BN_CLICKED, [this] { AggressiveRule(); });
  on_command(3020, BN_CLICKED, [this] { NonAggressiveRule(); });
  on_command(3027, BN_CLICKED, [this] { BootTimeRule(); });
  on_command(3004, EN_KILLFOCUS, [this] {
    PnRange();
    PaCorrectionRange();
  });
  on_command(3023, EN_KILLFOCUS, [this] {
    PaRange();
    PaCorrectionRange();
  });
  on_command(3002, EN_KILLFOCUS, [this] { PaCorrectionRange(); });
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {3009, 3020, 3027, 3033}, {3037, 3038, 3039, 3040, 3041});
  });
}

bool CEcoConfig::on_init_dialog() {
  set_limit(3004, 5);
  set_limit(3023, 5);
  for (int id : {3016, 3002, 3003}) set_limit(id, 3);

  m_tooltip = std::make_unique<Tooltip>(*this);
  SetUpTooltip(*m_tooltip);
  m_tooltip->add_tool(3042, LoadProgramString(IDS_TIP_AGGRESSIVE));
  m_tooltip->add_tool(3043, LoadProgramString(IDS_TIP_NON_AGGRESSIVE));
  m_tooltip->add_tool(3045, LoadProgramString(IDS_TIP_BOOT_TIME));
  m_tooltip->add_tool(3044, LoadProgramString(IDS_TIP_SAFE_POWER_CAPPING));

  const int offset = IsJapaneseUi() == 1 ? kLayoutOffsetJapanese : kLayoutOffset;
  if (is_SafePowerCapping() == 0) {
    show_list(kSafePowerCappingList, false);
    ShiftControlsUp(this, kBootList, offset);
    ShiftControlsUp(this, kBootFrameList, offset);
  }
  if (is_BootTime() == 0) {
    show_list(kBootFrameList, false);
    show_list(kBootList, false);
  }
  return true;
}

void CEcoConfig::do_data_exchange(DataExchange& dx) {
  dx.check(3009, m_aggressive);
  dx.text(3004, m_pa);
  dx.text(3016, m_paTime);
  dx.check(3019, m_shutdown);
  dx.check(3020, m_nonAggressive);
  dx.text(3023, m_pn);
  dx.text(3002, m_pnTime);
  dx.check(3027, m_bootTime);
  dx.radio(3030, m_mode);
  dx.text(3003, m_cores);
  dx.check(3034, m_safeCap);
}

bool CEcoConfig::pre_translate_message(const Message& message) {
  if (message.message != WM_MOUSEMOVE) return false;
  if (m_tooltip) m_tooltip->relay_mouse_move(message.pos);
  return true;
}

intptr_t CEcoConfig::OnShow() {
  NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  const long long min = FieldValue(rec.powerMin);
  const long long max = FieldValue(rec.powerMax);
  const std::string timeMin = record_text(rec.timeMin);

  // Policies that the BMC does not hold yet are shown, and kept, disabled with defaults.
  if (rec.paMissing == 1) {
    rec.paOff = 1;
    PutField(rec.paPower, record_text(rec.powerMax));
    PutField(rec.paTime, LeadingValue(timeMin) > 2 ? timeMin : "2");
    rec.paShutdown = 0;
  }
  m_aggressive = rec.paOff == 0 ? 1 : 0;
  m_pa = record_text(rec.paPower);
  m_paTime = record_text(rec.paTime);
  m_shutdown = rec.paShutdown == 1 ? 1 : 0;

  if (rec.pnMissing == 1) {
    rec.pnOff = 1;
    PutField(rec.pnPower, std::to_string(std::max(max - 10, min + 10)));
    PutField(rec.pnTime, LeadingValue(timeMin) > 10 ? timeMin : "10");
  }
  m_nonAggressive = rec.pnOff == 0 ? 1 : 0;
  m_pn = record_text(rec.pnPower);
  m_pnTime = record_text(rec.pnTime);

  if (is_BootTime() == 1) {
    set_text(3032, RangeText("0", std::to_string(rec.maxCores)));
    if (rec.coresMissing == 1) {
      rec.coresOff = 1;
      rec.coresMode = 0;
      PutField(rec.cores, "0");
    }
    m_bootTime = rec.coresOff == 0 ? 1 : 0;
    m_mode = rec.coresMode;
    m_cores = record_text(rec.cores);
  }

  if (is_SafePowerCapping() == 1) {
    if (rec.safeCapMissing == 1) rec.safeCapOff = 1;
    m_safeCap = rec.safeCapOff == 0 ? 1 : 0;
  }

  update_data(false);
  AggressiveRule();
  NonAggressiveRule();
  BootTimeRule();
  if (check_EcoValueRange(&rec) == -1) WarnOverPage(this, IDS_THRESHOLD_OUT_OF_RANGE);
  PnRange();
  PaRange();
  PaCorrectionRange();
  set_text(3036, RangeText(timeMin, record_text(rec.timeMax)));
  return 0;
}

intptr_t CEcoConfig::OnDefault() {
  const NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  const long long min = FieldValue(rec.powerMin);
  const long long max = FieldValue(rec.powerMax);
  const std::string timeMin = record_text(rec.timeMin);
  update_data(true);
  m_aggressive = 0;
  m_pa = std::to_string(max);
  m_paTime = LeadingValue(timeMin) > 2 ? timeMin : "2";
  m_shutdown = 0;
  m_nonAggressive = 0;
  m_pn = std::to_string(std::max(max - 10, min + 10));
  m_pnTime = LeadingValue(timeMin) > 10 ? timeMin : "10";
  if (is_BootTime() == 1) {
    m_bootTime = 0;
    m_mode = 0;
    m_cores = "0";
  }
  if (is_SafePowerCapping() == 1) m_safeCap = 0;
  update_data(false);
  PnRange();
  PaRange();
  PaCorrectionRange();
  AggressiveRule();
  NonAggressiveRule();
  BootTimeRule();
  return 0;
}

intptr_t CEcoConfig::OnStore() {
  update_data(true);
  NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  if (m_aggressive != 0) {
    rec.paOff = 0;
    PutField(rec.paPower, m_pa);
    PutField(rec.paTime, m_paTime);
    rec.paShutdown = m_shutdown != 0 ? 1 : 0;
  } else {
    rec.paOff = 1;
  }
  if (m_nonAggressive != 0) {
    rec.pnOff = 0;
    PutField(rec.pnPower, m_pn);
    PutField(rec.pnTime, m_pnTime);
  } else {
    rec.pnOff = 1;
  }
  if (is_BootTime() == 1) {
    if (m_bootTime != 0) {
      rec.coresOff = 0;
      rec.coresMode = m_mode;
      PutField(rec.cores, m_cores);
    } else {
      rec.coresOff = 1;
    }
  }
  if (is_SafePowerCapping() == 1) rec.safeCapOff = m_safeCap != 0 ? 0 : 1;

  MessageList list = nullptr;
  const int result = check_EcoConfigInput(rec, &list);
  return ReportValidation(this, result, list);
}

void CEcoConfig::AggressiveRule() {
  enable_list(kAggressiveList, get_check(3009) != 0);
  PnRange();
  PaCorrectionRange();
}

void CEcoConfig::NonAggressiveRule() {
  enable_list(kNonAggressiveList, get_check(3020) != 0);
  PaRange();
  PaCorrectionRange();
}

void CEcoConfig::BootTimeRule() { enable_list(kBootList, get_check(3027) != 0); }

// Pa may not lie below a valid Pn of an enabled non-aggressive policy.
void CEcoConfig::PaRange() {
  const NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  const long long min = FieldValue(rec.powerMin);
  const long long max = FieldValue(rec.powerMax);
  m_pn = get_text(3023);
  long long low = min;
  const long long pn = LeadingValue(m_pn);
  if (get_check(3020) != 0 && !m_pn.empty() && pn >= min && pn <= max) low = pn;
  set_text(3012, RangeText(std::to_string(low), std::to_string(max)));
}

// Pn may not lie above a valid Pa of an enabled aggressive policy.
void CEcoConfig::PnRange() {
  const NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  const long long min = FieldValue(rec.powerMin);
  const long long max = FieldValue(rec.powerMax);
  m_pa = get_text(3004);
  long long high = max;
  const long long pa = LeadingValue(m_pa);
  if (get_check(3009) != 0 && !m_pa.empty() && pa >= min && pa <= max) high = pa;
  set_text(3013, RangeText(std::to_string(min), std::to_string(high)));
}

// With both policies on the same threshold, the aggressive one may not correct sooner than
// the non-aggressive one.
void CEcoConfig::PaCorrectionRange() {
  const NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  const std::string timeMin = record_text(rec.timeMin);
  const std::string timeMax = record_text(rec.timeMax);
  m_pa = get_text(3004);
  m_pn = get_text(3023);
  m_pnTime = get_text(3002);
  std::string low = timeMin;
  const long long pnTime = LeadingValue(m_pnTime);
  if (get_check(3009) != 0 && get_check(3020) != 0 && LeadingValue(m_pa) == LeadingValue(m_pn) &&
      !m_pnTime.empty() && HasNonDigit(m_pnTime.c_str()) == 0 &&
      pnTime >= LeadingValue(timeMin) && pnTime <= LeadingValue(timeMax)) {
    low = std::to_string(pnTime);
  }
  set_text(3035, RangeText(low, timeMax));
}

// ---- CEcoHighend ----

CEcoHighend::CEcoHighend() : CSettingsPage(12000) {}

// ---- CEcoInfoHighend ----

namespace {

constexpr int kInfoHighendControls[] = {12007, 12008, 12009, 12010, 12011, 12012, 12013,
                                        12014, 12015, 12016, 12017, 12018, 12019, 12020, 0};
constexpr const char* kNotAvailable = "N/A";

}  // namespace

CEcoInfoHighend::CEcoInfoHighend() : CSettingsPage(12001) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) -> intptr_t {
    const BmcEcoConfigHighendRec& rec = g_bmcEcoConfigHighendRec;
    // The reference values mean something only while proactive mode is on.
    const bool proactive = rec.proactive == 0;
    set_text(12009, proactive ? record_text(rec.max) : kNotAvailable);
    set_text(12012, proactive ? record_text(rec.min) : kNotAvailable);
    set_text(12019, record_text(rec.current));
    return 0;
  });
  HandlePageEnable(this, kInfoHighendControls);
  on_ctl_color([](int id, ColorContext& dc) { ColorLabels(id, dc, {12007, 12016, 12017}, {}); });
}

// ---- CEcoConfigurationHighend ----

namespace {

constexpr int kConfigHighendControls[] = {12021, 12022, 12023, 12024, 12025,
                                          12026, 12027, 12028, 12029, 0};
constexpr int kThresholdFields[] = {12024, 12025, 12026, 12027, 12028, 12029, 0};

}  // namespace

CEcoConfigurationHighend::CEcoConfigurationHighend() : CSettingsPage(12002) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) -> intptr_t {
    m_proactive = 0;
    m_pa.clear();
    update_data(false);
    ThresholdRule();
    return 0;
  });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  HandlePageEnable(this, kConfigHighendControls);
  on_command(12022, BN_CLICKED, [this] { ThresholdRule(); });
  on_ctl_color([](int id, ColorContext& dc) { ColorLabels(id, dc, {12022}, {12025}); });
}

bool CEcoConfigurationHighend::on_init_dialog() {
  set_limit(12026, 5);
  m_tooltip = std::make_unique<Tooltip>(*this);
  SetUpTooltip(*m_tooltip);
  m_tooltip->add_tool(12023, LoadProgramString(IDS_TIP_PROACTIVE));
  return true;
}

void CEcoConfigurationHighend::do_data_exchange(DataExchange& dx) {
  dx.check(12022, m_proactive);
  dx.text(12026, m_pa);
}

bool CEcoConfigurationHighend::pre_translate_message(const Message& message) {
  if (message.message != WM_MOUSEMOVE) return false;
  if (m_tooltip) m_tooltip->relay_mouse_move(message.pos);
  return true;
}

intptr_t CEcoConfigurationHighend::OnShow() {
  BmcEcoConfigHighendRec& rec = g_bmcEcoConfigHighendRec;
  m_proactive = rec.proactive == 0 ? 1 : 0;
  m_pa = record_text(rec.cap);
  set_text(12028, RangeText(record_text(rec.minCopy), record_text(rec.limit)));
  update_data(false);
  ThresholdRule();
  if (check_EcoValueRangeHighend(&rec) == -1) {
    WarnOverPage(this, IDS_THRESHOLD_OUT_OF_RANGE_HIGHEND);
  }
  return 0;
}

intptr_t CEcoConfigurationHighend::OnStore() {
  update_data(true);
  BmcEcoConfigHighendRec& rec = g_bmcEcoConfigHighendRec;
  if (m_proactive != 0) {
    rec.proactive = 0;
    PutField(rec.cap, m_pa);
  } else {
    rec.proactive = 1;
  }
  MessageList list = nullptr;
  const int result = check_EcoConfigHighendInput(rec, &list);
  return ReportValidation(this, result, list);
}

void CEcoConfigurationHighend::ThresholdRule() {
  enable_list(kThresholdFields, get_check(12022) != 0);
}
