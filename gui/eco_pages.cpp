/*
 * Drives the settings pages for power saving: one starts an initialization, two show power
 * readings and two edit power limits, while a further group page only opens its dialog. The pages
 * work on global records: WM_PAGE_SHOW copies a record into the controls, WM_PAGE_STORE on the two
 * editing pages copies the controls back and validates them, and WM_PAGE_DEFAULT changes just the
 * page. CEcoInfo also rereads its record on a timer, through a worker that fills a copy which the
 * main thread then applies. In the records the policy flags are inverted, so 0 means switched on.
 */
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
#include "gui/resources/ids/eco_config_highend_ids.h"
#include "gui/resources/ids/eco_config_ids.h"
#include "gui/resources/ids/eco_highend_ids.h"
#include "gui/resources/ids/eco_ids.h"
#include "gui/resources/ids/eco_info_highend_ids.h"
#include "gui/resources/ids/eco_info_ids.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "settings/operation_exchange.h"

using namespace platform::ui;

namespace {

// Both timers of CEcoInfo arrive in one WM_TIMER handler, which tells them apart by id, so the two
// ids must differ. The readings are reread after 30 seconds, and the lamp changes picture each
// second while it blinks.
constexpr uint32_t kRefreshTimer = 1;
constexpr uint32_t kRefreshMs = 30000;
constexpr uint32_t kBlinkTimer = 1001;
constexpr uint32_t kBlinkMs = 1000;

// The number a text starts with, 0 for none; a long run of digits stops growing rather than
// overflowing.
long long LeadingValue(const std::string& text) {
  long long value = 0;
  for (char c : text) {
    // Stops at the first non-digit instead of rejecting the text: "250W" gives 250, while "W250"
    // and an empty text both give 0. A caller for whom an empty field differs from a typed 0 has
    // to test for it separately, as PaRange and PnRange do.
    if (c < '0' || c > '9') break;
    // The clamp is applied after each digit, so the largest intermediate result is 10,000,000,000
    // * 10 + 9, far inside the range of long long.
    value = std::min(value * 10 + (c - '0'), 10'000'000'000LL);
  }
  return value;
}

// Takes the array by reference so that N is deduced and record fields of different sizes can be
// passed without stating their length.
template <size_t N>
long long FieldValue(const char (&field)[N]) {
  return LeadingValue(record_text(field));
}

// Formats the hint shown beside an input field: "100" and "500" become "(100 - 500)". It takes
// texts rather than numbers, so a limit from a record can be shown just as it is stored there.
std::string RangeText(const std::string& low, const std::string& high) {
  return "(" + low + " - " + high + ")";
}

}  // namespace

// ---- CEco ----

namespace {
// The list is handed over as a plain pointer without a length, so the closing 0 marks its end. The
// other control lists passed to show_list and enable_list end the same way, and a new id has to go
// before the 0.
constexpr int kEcoDescriptions[] = {IDC_INFORMATION_LABEL, IDC_INFORMATION_NOTE,
                                    IDC_CONFIGURATION_LABEL, IDC_CONFIGURATION_NOTE, 0};
}  // namespace

CEco::CEco() : CSettingsPage(IDD_ECO) {
  on_command(IDC_ECO_CONFIGURATION_INITIALIZATION_BUTTON, BN_CLICKED, [this] { OnInitialize(); });
}

bool CEco::on_init_dialog() {
  // Machines without the pilot device have neither of the two pages below.
  if (is_NoPilot3Server() == 1) show_list(kEcoDescriptions, false);
  return true;
}

// Nothing happens unless the user agrees to the question. The status dialog is modal, so control
// returns to the page when that dialog has closed.
void CEco::OnInitialize() {
  int question = IDS_CONFIRM_ECO_INIT;
  if (is_NoPilot3Server() == 1) {
    // The OEM wording exists just for machines without the pilot device; with the device, the
    // general question is asked whatever isOEM reports.
    question = isOEM() == 1 ? IDS_CONFIRM_ECO_INIT_NOPILOT_OEM : IDS_CONFIRM_ECO_INIT_NOPILOT;
  }
  if (!AskOverPage(this, question, 0)) return;
  CInitResetSelStatusDlg status(this, STATUS_INIT_ECO);
  status.DoModal();
}

// ---- CEcoInfo ----

namespace {

// Indexed by ShowLed and walked with range-for, so this array has no closing 0 and must not be
// passed to show_list or enable_list. The order matters: the blink timer alternates between index
// 0 and index 1.
constexpr int kLedPictures[] = {IDC_POWER_CAPPING_LED_UNLIT, IDC_POWER_CAPPING_LED_LIT,
                                IDC_POWER_CAPPING_LED_DARK};  // unlit, lit, dark
// These controls are enabled or greyed as a block. The three lamp pictures are left out because
// they are switched by visibility instead.
constexpr int kInfoControls[] = {IDC_POWER_CAPPING_LED_GROUP,
                                 IDC_POWER_CAPPING_LED_STATE,
                                 IDC_ECO_INFO_REFERENCE_GROUP,
                                 IDC_ECO_INFO_MAXIMUM_POWER_CONSUMPTION_LABEL,
                                 IDC_ECO_INFO_MAXIMUM_POWER_CONSUMPTION_VALUE,
                                 IDC_ECO_INFO_MAXIMUM_POWER_CONSUMPTION_UNIT,
                                 IDC_ECO_INFO_MINIMUM_POWER_CONSUMPTION_LABEL,
                                 IDC_ECO_INFO_MINIMUM_POWER_CONSUMPTION_VALUE,
                                 IDC_ECO_INFO_MINIMUM_POWER_CONSUMPTION_UNIT,
                                 IDC_ECO_INFO_WARNING_LABEL,
                                 IDC_ECO_INFO_WARNING_NOTE,
                                 IDC_ECO_INFO_STATISTICS_GROUP,
                                 IDC_ECO_INFO_POWER_CONSUMPTION_GROUP,
                                 IDC_POWER_CONSUMPTION_CURRENT_LABEL,
                                 IDC_POWER_CONSUMPTION_MAXIMUM_LABEL,
                                 IDC_POWER_CONSUMPTION_MINIMUM_LABEL,
                                 IDC_POWER_CONSUMPTION_AVERAGE_LABEL,
                                 IDC_POWER_CONSUMPTION_CURRENT_VALUE,
                                 IDC_POWER_CONSUMPTION_MAXIMUM_VALUE,
                                 IDC_POWER_CONSUMPTION_MINIMUM_VALUE,
                                 IDC_POWER_CONSUMPTION_AVERAGE_VALUE,
                                 IDC_POWER_CONSUMPTION_CURRENT_UNIT,
                                 IDC_POWER_CONSUMPTION_MAXIMUM_UNIT,
                                 IDC_POWER_CONSUMPTION_MINIMUM_UNIT,
                                 IDC_POWER_CONSUMPTION_AVERAGE_UNIT,
                                 IDC_POWER_CONSUMPTION_RESET_BUTTON,
                                 IDC_CPU_THROTTLING_GROUP,
                                 IDC_CPU_THROTTLING_CURRENT_LABEL,
                                 IDC_CPU_THROTTLING_MAXIMUM_LABEL,
                                 IDC_CPU_THROTTLING_MINIMUM_LABEL,
                                 IDC_CPU_THROTTLING_AVERAGE_LABEL,
                                 IDC_CPU_THROTTLING_CURRENT_VALUE,
                                 IDC_CPU_THROTTLING_MAXIMUM_VALUE,
                                 IDC_CPU_THROTTLING_MINIMUM_VALUE,
                                 IDC_CPU_THROTTLING_AVERAGE_VALUE,
                                 IDC_CPU_THROTTLING_CURRENT_UNIT,
                                 IDC_CPU_THROTTLING_MAXIMUM_UNIT,
                                 IDC_CPU_THROTTLING_MINIMUM_UNIT,
                                 IDC_CPU_THROTTLING_AVERAGE_UNIT,
                                 IDC_CPU_THROTTLING_RESET_BUTTON,
                                 IDC_MEMORY_THROTTLING_GROUP,
                                 IDC_MEMORY_THROTTLING_CURRENT_LABEL,
                                 IDC_MEMORY_THROTTLING_MAXIMUM_LABEL,
                                 IDC_MEMORY_THROTTLING_MINIMUM_LABEL,
                                 IDC_MEMORY_THROTTLING_AVERAGE_LABEL,
                                 IDC_MEMORY_THROTTLING_CURRENT_VALUE,
                                 IDC_MEMORY_THROTTLING_MAXIMUM_VALUE,
                                 IDC_MEMORY_THROTTLING_MINIMUM_VALUE,
                                 IDC_MEMORY_THROTTLING_AVERAGE_VALUE,
                                 IDC_MEMORY_THROTTLING_CURRENT_UNIT,
                                 IDC_MEMORY_THROTTLING_MAXIMUM_UNIT,
                                 IDC_MEMORY_THROTTLING_MINIMUM_UNIT,
                                 IDC_MEMORY_THROTTLING_AVERAGE_UNIT,
                                 IDC_MEMORY_THROTTLING_RESET_BUTTON,
                                 0};
// A subset of kInfoControls, used for visibility where the larger list is used for enabling. A new
// memory throttling control belongs in both lists, or it would stay visible on machines without
// that reading or miss the greying after a failed load.
constexpr int kMemoryThrottling[] = {IDC_MEMORY_THROTTLING_GROUP,
                                     IDC_MEMORY_THROTTLING_CURRENT_VALUE,
                                     IDC_MEMORY_THROTTLING_MAXIMUM_VALUE,
                                     IDC_MEMORY_THROTTLING_MINIMUM_VALUE,
                                     IDC_MEMORY_THROTTLING_AVERAGE_VALUE,
                                     IDC_MEMORY_THROTTLING_CURRENT_UNIT,
                                     IDC_MEMORY_THROTTLING_MAXIMUM_UNIT,
                                     IDC_MEMORY_THROTTLING_MINIMUM_UNIT,
                                     IDC_MEMORY_THROTTLING_AVERAGE_UNIT,
                                     IDC_MEMORY_THROTTLING_CURRENT_LABEL,
                                     IDC_MEMORY_THROTTLING_MAXIMUM_LABEL,
                                     IDC_MEMORY_THROTTLING_MINIMUM_LABEL,
                                     IDC_MEMORY_THROTTLING_AVERAGE_LABEL,
                                     IDC_MEMORY_THROTTLING_RESET_BUTTON,
                                     0};

}  // namespace

CEcoInfo::CEcoInfo() : CSettingsPage(IDD_ECO_INFO) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_ENABLE, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    // Kept as a member because RefreshStatus needs it later: a page whose load failed has its next
    // refresh run the probe as well.
    m_loaded = wparam == 1;
    enable_list(kInfoControls, m_loaded);
    // Enabling makes the three pictures visible together, and ShowLed then cuts them down to one.
    // For that reason the page has to be enabled before OnShow runs, which is the order
    // ShowRefresh uses.
    for (int id : kLedPictures) show(id, m_loaded);
    return 0;
  });
  on_message(WM_SHOWWINDOW, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    if (wparam != 0) {
      // The readings are refreshed just while the page is visible, and the first refresh comes 30
      // seconds after it appears. Until then the page shows what OnShow took from the record.
      set_timer(kRefreshTimer, kRefreshMs);
    } else {
      kill_timer(kRefreshTimer);
      kill_timer(kBlinkTimer);
      // A new number makes answers still on their way from the worker out of date. A job started
      // at showing 4 finds 5 when it finishes and drops its result, even if the page is visible
      // again by then.
      ++m_showing;
    }
    return 0;
  });
  on_message(WM_TIMER, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    if (wparam == kRefreshTimer) {
      RefreshStatus();
    } else if (wparam == kBlinkTimer) {
      // The phase carries over between ticks, 0, 1, 0, 1, and picks the unlit or the lit picture.
      // ShowLedStatus does not reset it, so blinking resumes from the phase it was stopped in.
      m_blink = m_blink == 0 ? 1 : 0;
      ShowLed(m_blink);
    }
    return 0;
  });
  on_command(IDC_POWER_CONSUMPTION_RESET_BUTTON, BN_CLICKED, [this] { ResetStatistics(0); });
  on_command(IDC_CPU_THROTTLING_RESET_BUTTON, BN_CLICKED, [this] { ResetStatistics(1); });
  on_command(IDC_MEMORY_THROTTLING_RESET_BUTTON, BN_CLICKED, [this] { ResetStatistics(2); });
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc,
                {IDC_ECO_INFO_REFERENCE_GROUP, IDC_ECO_INFO_STATISTICS_GROUP,
                 IDC_ECO_INFO_POWER_CONSUMPTION_GROUP, IDC_CPU_THROTTLING_GROUP,
                 IDC_MEMORY_THROTTLING_GROUP, IDC_POWER_CAPPING_LED_GROUP},
                {});
  });
}

bool CEcoInfo::on_init_dialog() {
  // First decision, made while the dialog is set up, and it hides the group on 0 alone.
  // ShowStatistics decides again each time it fills the page, and there just 1 makes the group
  // visible.
  if (is_MemThr() == 0) show_list(kMemoryThrottling, false);
  return true;
}

// The two reference values come from getter functions, not from the status record, so
// ShowStatistics does not cover them. A periodic refresh leaves them alone, except when it
// completes a failed load and calls this method.
intptr_t CEcoInfo::OnShow() {
  ShowLedStatus();
  set_text(IDC_ECO_INFO_MAXIMUM_POWER_CONSUMPTION_VALUE, std::to_string(getMaxDuring()));
  set_text(IDC_ECO_INFO_MINIMUM_POWER_CONSUMPTION_VALUE, std::to_string(getMinInstandby()));
  ShowStatistics();
  return 0;
}

void CEcoInfo::ShowLedStatus() {
  // Stopped before the status is looked at, so that a lamp leaving status 1 does not go on
  // blinking over its new picture. Status 1 starts the timer again below.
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
    // With an unknown status the word stays empty, the timer stays off and the pictures are left
    // as they are.
    default:
      break;
  }
  set_text(IDC_POWER_CAPPING_LED_STATE, word);
}

// Hides the three pictures before showing the chosen one, so exactly one remains whichever was
// visible before. The argument is used as an index without a check and must be 0, 1 or 2.
void CEcoInfo::ShowLed(int picture) {
  for (int id : kLedPictures) show(id, false);
  show(kLedPictures[picture], true);
}

// Fills the reading fields from the global record without touching the lamp, which lets
// ShowRefresh update the readings when the lamp status could not be read.
void CEcoInfo::ShowStatistics() {
  const EcoStatusRec& rec = g_ecoStatusRec;
  const std::string power[] = {record_text(rec.powerCurrent), record_text(rec.powerMaximum),
                               record_text(rec.powerMinimum), record_text(rec.powerAverage)};
  const std::string cpu[] = {record_text(rec.cpuCurrent), record_text(rec.cpuMaximum),
                             record_text(rec.cpuMinimum), record_text(rec.cpuAverage)};
  const std::string memory[] = {record_text(rec.memCurrent), record_text(rec.memMaximum),
                                record_text(rec.memMinimum), record_text(rec.memAverage)};
  // The probe may have decided since the page was made.
  const bool withMemory = is_MemThr() == 1;
  show_list(kMemoryThrottling, withMemory);
  // Relies on the four value ids of each group being consecutive numbers in the order current,
  // maximum, minimum, average, the same order as in the arrays above. With i = 2, for example, the
  // minimum goes to IDC_POWER_CONSUMPTION_CURRENT_VALUE + 2. Renumbering these ids would put
  // readings into the wrong fields.
  for (int i = 0; i < 4; ++i) {
    set_text(IDC_POWER_CONSUMPTION_CURRENT_VALUE + i, power[i]);
    set_text(IDC_CPU_THROTTLING_CURRENT_VALUE + i, cpu[i]);
    if (withMemory) set_text(IDC_MEMORY_THROTTLING_CURRENT_VALUE + i, memory[i]);
  }
}

namespace {

// Worker thread: into a copy of the record, which only the main thread shows and keeps. After a
// failed load it reads what the load reads, the probe's findings first.
EcoRefresh ReadStatus(const EcoStatusRec& rec, bool loaded) {
  EcoRefresh refresh{rec};
  refresh.loaded = loaded;
  // The && order matters: after a successful load the probe is not run at all, and after a failed
  // one its failure ends the job before the two reads. ShowRefresh tests probeResult first and so
  // discards such a result.
  if (!loaded && (refresh.probeResult = get_EcoSupportInfo()) != 0) return refresh;
  // The two reads report separately, and the second is made even if the first fails, so that
  // ShowRefresh can use whichever half succeeded.
  refresh.statusResult = get_NodeManagerStatus(&refresh.rec);
  refresh.ledResult = get_LedStatus(&refresh.rec.ledStatus);
  return refresh;
}

}  // namespace

// A tick that comes while the engine has not answered the last one waits for the next.
void CEcoInfo::RefreshStatus() {
  if (m_worker.Busy()) return;
  // Remembered before the job starts, because m_showing may have moved on by the time the result
  // is delivered.
  const int showing = m_showing;
  // The loaded flag and the record are captured as copies on the main thread, so the worker does
  // not read the members or the global record while the page may be changing them. What the job
  // returns is a second function, which puts the result on the page.
  m_worker.Run([this, showing, loaded = m_loaded, rec = g_ecoStatusRec]() -> PageWorker::Outcome {
    const EcoRefresh refresh = ReadStatus(rec, loaded);
    return [this, showing, refresh] { ShowRefresh(showing, refresh); };
  });
}

// Failures leave the page and its record as they were and say nothing: the next tick tries
// again. A refresh that does all a failed load did not leaves the page as a load does.
void CEcoInfo::ShowRefresh(int showing, const EcoRefresh& refresh) {
  // The page was hidden after this job started, so its values are dropped, even if the page has
  // been shown again since.
  if (showing != m_showing) return;
  if (!refresh.loaded) {
    // After a failed load nothing is taken over piecemeal: one failed step out of the three leaves
    // the page greyed until a later tick succeeds with all of them.
    if (refresh.probeResult != 0 || refresh.statusResult != 0 || refresh.ledResult != 0) return;
    g_ecoStatusRec = refresh.rec;
    // Sets m_loaded through the page's own handler, so the next tick takes the shorter path
    // without the probe. It has to come before OnShow, which narrows the lamp pictures that the
    // handler makes visible.
    send_message(WM_PAGE_ENABLE, 1);
    OnShow();
    return;
  }
  if (refresh.statusResult == 0) {
    // The lamp status is saved around the copy because it has a result of its own. If the readings
    // arrive and the lamp read fails, the page shows the new numbers beside the previous lamp
    // status.
    const uint8_t led = g_ecoStatusRec.ledStatus;
    g_ecoStatusRec = refresh.rec;
    g_ecoStatusRec.ledStatus = led;
    ShowStatistics();
  }
  // Independent of the branch above: a lamp status that was read successfully is shown even if the
  // readings failed. ShowLedStatus also restarts the blink timer when the status is still 1.
  if (refresh.ledResult == 0) {
    g_ecoStatusRec.ledStatus = refresh.rec.ledStatus;
    ShowLedStatus();
  }
}

// The kind is 0 for power, 1 for processor and 2 for memory throttling. It is also added to the
// first confirmation and the first failure text, so each set of three string ids must stay
// consecutive and in this order.
void CEcoInfo::ResetStatistics(int kind) {
  if (!AskOverPage(this, IDS_CONFIRM_RESET_POWER + kind)) return;
  // Stopped after the user has agreed, so declining leaves the refresh running. No refresh tick
  // falls due while the reset is at work, and the completion below starts a full 30 seconds anew.
  kill_timer(kRefreshTimer);
  const int showing = m_showing;
  m_worker.Run([this, kind, showing, rec = g_ecoStatusRec]() -> PageWorker::Outcome {
    // The reset and the reading that follows run in one job, so the values put on the page were
    // read after the reset. The reading is done with loaded set to true, which skips the probe.
    // After a failed reset nothing is read, and the empty result is not used.
    const bool failed = reset_NodeManagerStat(kind) == -1;
    const EcoRefresh refresh = failed ? EcoRefresh{} : ReadStatus(rec, true);
    return [this, kind, showing, failed, refresh] {
      // Hidden since: showing the page again started its timer, and what the reset came to is
      // dropped, as a refresh's values are.
      if (showing != m_showing) return;
      // The refresh goes on, whether the reset worked or not.
      set_timer(kRefreshTimer, kRefreshMs);
      if (failed) {
        WarnOverPage(this, IDS_RESET_POWER_FAILED + kind);
      } else {
        ShowRefresh(showing, refresh);
      }
    };
  });
}

// ---- CEcoConfig ----

namespace {

// Holds the policy check boxes and their surroundings apart from the input fields. The check boxes
// must stay usable while their policy is off, or it could not be switched on again.
constexpr int kFrameList[] = {IDC_AGGRESSIVE_MODE_GROUP,
                              IDC_AGGRESSIVE_MODE_CHECK,
                              IDC_AGGRESSIVE_MODE_HELP_MARK,
                              IDC_NON_AGGRESSIVE_MODE_GROUP,
                              IDC_NON_AGGRESSIVE_MODE_CHECK,
                              IDC_NON_AGGRESSIVE_MODE_HELP_MARK,
                              IDC_SAFE_POWER_CAPPING_GROUP,
                              IDC_SAFE_POWER_CAPPING_LABEL,
                              IDC_SAFE_POWER_CAPPING_HELP_MARK,
                              IDC_POWER_READING_TIMEOUT_CHECK,
                              0};
// The fields that AggressiveRule greys while its check box is clear. The check box itself is in
// kFrameList; adding it here would lock the policy in the off state.
constexpr int kAggressiveList[] = {IDC_ECO_CONFIG_POWER_THRESHOLD_PA_LABEL,
                                   IDC_POWER_THRESHOLD_PA_VALUE,
                                   IDC_ECO_CONFIG_POWER_THRESHOLD_PA,
                                   IDC_ECO_CONFIG_POWER_THRESHOLD_PA_UNIT,
                                   IDC_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT_LABEL,
                                   IDC_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT,
                                   IDC_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT_UNIT,
                                   IDC_SHUTDOWN_SYSTEM_CHECK,
                                   IDC_ECO_CONFIG_POWER_THRESHOLD_PA_REQUIRED,
                                   IDC_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT_VALUE,
                                   IDC_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT_REQUIRED,
                                   0};
constexpr int kNonAggressiveList[] = {IDC_POWER_THRESHOLD_PN_LABEL,
                                      IDC_POWER_THRESHOLD_PN_VALUE,
                                      IDC_POWER_THRESHOLD_PN,
                                      IDC_POWER_THRESHOLD_PN_UNIT,
                                      IDC_NON_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT_LABEL,
                                      IDC_NON_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT,
                                      IDC_NON_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT_UNIT,
                                      IDC_POWER_THRESHOLD_PN_REQUIRED,
                                      IDC_NON_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT_VALUE,
                                      IDC_NON_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT_REQUIRED,
                                      0};
// Split from kBootList for enabling, since BootTimeRule greys just the fields. ShowOfferedPolicies
// moves and shows both lists together, so a new boot time control has to be in one of them to
// follow its group.
constexpr int kBootFrameList[] = {IDC_BOOT_TIME_CONFIGURATION_CHECK,
                                  IDC_BOOT_TIME_CONFIGURATION_GROUP, IDC_BOOT_TIME_HELP_MARK, 0};
constexpr int kBootList[] = {
    IDC_PERFORMANCE_MODE_LABEL,           IDC_PERFORMANCE_MODE_PERFORMANCE_OPTIMIZED,
    IDC_PERFORMANCE_MODE_POWER_OPTIMIZED, IDC_DISABLE_CPU_CORES_LABEL,
    IDC_DISABLE_CPU_CORES_VALUE,          IDC_DISABLE_CPU_CORES,
    IDC_DISABLE_CPU_CORES_REQUIRED,       0};
constexpr int kSafePowerCappingList[] = {
    IDC_SAFE_POWER_CAPPING_LABEL, IDC_SAFE_POWER_CAPPING_HELP_MARK, IDC_SAFE_POWER_CAPPING_GROUP,
    IDC_POWER_READING_TIMEOUT_CHECK, 0};

// Distance the boot time group moves up when the safe power capping group is hidden. The Japanese
// interface uses a smaller distance of its own.
constexpr int kLayoutOffset = 74;
constexpr int kLayoutOffsetJapanese = 58;

// Shared by both configuration pages so that their help marks behave alike.
void SetUpTooltip(platform::ui::Tooltip& tip) {
  tip.set_max_width(400);
  tip.set_delays(100, 30000);
}

}  // namespace

CEcoConfig::CEcoConfig() : CSettingsPage(IDD_ECO_CONFIG) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_ENABLE, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    // Enables the fields without regard to the check boxes. OnShow runs the three rules afterwards
    // and greys the fields of policies that are off, so a page that is enabled has to be shown
    // after that.
    for (const int* list : {kFrameList, kAggressiveList, kNonAggressiveList, kBootFrameList,
                            kBootList, kSafePowerCappingList, kFrameList}) {
      enable_list(list, wparam == 1);
    }
    return 0;
  });
  on_command(IDC_AGGRESSIVE_MODE_CHECK, BN_CLICKED, [this] { AggressiveRule(); });
  on_command(IDC_NON_AGGRESSIVE_MODE_CHECK, BN_CLICKED, [this] { NonAggressiveRule(); });
  on_command(IDC_BOOT_TIME_CONFIGURATION_CHECK, BN_CLICKED, [this] { BootTimeRule(); });
  // Leaving the Pa field renews the two hints that depend on it: the upper limit of Pn, and the
  // lower limit of the aggressive correction time, which changes when the two thresholds become
  // equal or stop being so.
  on_command(IDC_ECO_CONFIG_POWER_THRESHOLD_PA, EN_KILLFOCUS, [this] {
    PnRange();
    PaCorrectionRange();
  });
  // The mirror case: Pn sets the lower limit of Pa and takes part in the same comparison of
  // thresholds.
  on_command(IDC_POWER_THRESHOLD_PN, EN_KILLFOCUS, [this] {
    PaRange();
    PaCorrectionRange();
  });
  // The aggressive correction time has no such handler, because no other hint is worked out from
  // it.
  on_command(IDC_NON_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT, EN_KILLFOCUS,
             [this] { PaCorrectionRange(); });
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(
        id, dc,
        {IDC_AGGRESSIVE_MODE_CHECK, IDC_NON_AGGRESSIVE_MODE_CHECK,
         IDC_BOOT_TIME_CONFIGURATION_CHECK, IDC_SAFE_POWER_CAPPING_LABEL},
        {IDC_ECO_CONFIG_POWER_THRESHOLD_PA_REQUIRED,
         IDC_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT_REQUIRED, IDC_POWER_THRESHOLD_PN_REQUIRED,
         IDC_NON_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT_REQUIRED, IDC_DISABLE_CPU_CORES_REQUIRED});
  });
}

bool CEcoConfig::on_init_dialog() {
  set_limit(IDC_ECO_CONFIG_POWER_THRESHOLD_PA, 5);
  set_limit(IDC_POWER_THRESHOLD_PN, 5);
  for (int id : {IDC_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT,
                 IDC_NON_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT, IDC_DISABLE_CPU_CORES})
    set_limit(id, 3);

  // Created here and not in the constructor, so m_tooltip is null until the dialog has been set
  // up.
  m_tooltip = std::make_unique<Tooltip>(*this);
  SetUpTooltip(*m_tooltip);
  m_tooltip->add_tool(IDC_AGGRESSIVE_MODE_HELP_MARK, LoadProgramString(IDS_TIP_AGGRESSIVE));
  m_tooltip->add_tool(IDC_NON_AGGRESSIVE_MODE_HELP_MARK, LoadProgramString(IDS_TIP_NON_AGGRESSIVE));
  m_tooltip->add_tool(IDC_BOOT_TIME_HELP_MARK, LoadProgramString(IDS_TIP_BOOT_TIME));
  m_tooltip->add_tool(IDC_SAFE_POWER_CAPPING_HELP_MARK,
                      LoadProgramString(IDS_TIP_SAFE_POWER_CAPPING));

  ShowOfferedPolicies();
  return true;
}

// The probe may decide after the page was made. Without safe power capping its group is hidden
// and the boot time group takes its place.
void CEcoConfig::ShowOfferedPolicies() {
  const bool safeCap = is_SafePowerCapping() == 1;
  show_list(kSafePowerCappingList, safeCap);
  // No shift with safe power capping, otherwise 58 for the Japanese interface and 74 for the
  // others.
  const int shift = safeCap ? 0 : IsJapaneseUi() == 1 ? kLayoutOffsetJapanese : kLayoutOffset;
  // Moves by the difference from the shift already applied, because this method runs again each
  // time the page is shown. Starting from 0, the first call without safe power capping moves the
  // group up by 74 and the second by 74 - 74 = 0. If the probe finds the feature later, 0 - 74 =
  // -74 brings the group back down.
  ShiftControlsUp(this, kBootList, shift - m_bootShift);
  ShiftControlsUp(this, kBootFrameList, shift - m_bootShift);
  // Must follow both moves, since each of them needs the old value.
  m_bootShift = shift;
  const bool bootTime = is_BootTime() == 1;
  show_list(kBootFrameList, bootTime);
  show_list(kBootList, bootTime);
}

// One table serves both directions: update_data(true) reads the controls into the members,
// update_data(false) writes the members into the controls. A new field has to be listed here to be
// loaded, reset and stored.
void CEcoConfig::do_data_exchange(DataExchange& dx) {
  dx.check(IDC_AGGRESSIVE_MODE_CHECK, m_aggressive);
  dx.text(IDC_ECO_CONFIG_POWER_THRESHOLD_PA, m_pa);
  dx.text(IDC_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT, m_paTime);
  dx.check(IDC_SHUTDOWN_SYSTEM_CHECK, m_shutdown);
  dx.check(IDC_NON_AGGRESSIVE_MODE_CHECK, m_nonAggressive);
  dx.text(IDC_POWER_THRESHOLD_PN, m_pn);
  dx.text(IDC_NON_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT, m_pnTime);
  dx.check(IDC_BOOT_TIME_CONFIGURATION_CHECK, m_bootTime);
  dx.radio(IDC_PERFORMANCE_MODE_PERFORMANCE_OPTIMIZED, m_mode);
  dx.text(IDC_DISABLE_CPU_CORES, m_cores);
  dx.check(IDC_POWER_READING_TIMEOUT_CHECK, m_safeCap);
}

bool CEcoConfig::pre_translate_message(const Message& message) {
  if (message.message != WM_MOUSEMOVE) return false;
  // Mouse moves may arrive before on_init_dialog has created the tooltip, hence the test.
  if (m_tooltip) m_tooltip->relay_mouse_move(message.pos);
  return true;
}

intptr_t CEcoConfig::OnShow() {
  ShowOfferedPolicies();
  // Not const, because showing the page also fills in policies that are marked as missing. The
  // defaults then stand in the record itself, even if the user stores nothing.
  NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  const long long min = FieldValue(rec.powerMin);
  const long long max = FieldValue(rec.powerMax);
  const std::string timeMin = record_text(rec.timeMin);

  // Policies that the BMC does not hold yet are shown, and kept, disabled with defaults.
  if (rec.paMissing == 1) {
    rec.paOff = 1;
    PutField(rec.paPower, record_text(rec.powerMax));
    // The larger of 2 and the shortest time permitted: a timeMin of "1" gives "2", and a timeMin
    // of "5" gives "5".
    PutField(rec.paTime, LeadingValue(timeMin) > 2 ? timeMin : "2");
    rec.paShutdown = 0;
  }
  m_aggressive = rec.paOff == 0 ? 1 : 0;
  m_pa = record_text(rec.paPower);
  m_paTime = record_text(rec.paTime);
  m_shutdown = rec.paShutdown == 1 ? 1 : 0;

  if (rec.pnMissing == 1) {
    rec.pnOff = 1;
    // Ten below the maximum, but at least ten above the minimum. Limits of 100 and 500 give 490;
    // limits of 100 and 115 give 110, because 115 - 10 = 105 lies below 100 + 10.
    PutField(rec.pnPower, std::to_string(std::max(max - 10, min + 10)));
    PutField(rec.pnTime, LeadingValue(timeMin) > 10 ? timeMin : "10");
  }
  m_nonAggressive = rec.pnOff == 0 ? 1 : 0;
  m_pn = record_text(rec.pnPower);
  m_pnTime = record_text(rec.pnTime);

  // Without the boot time feature its members and its part of the record are left untouched, and
  // OnStore skips them under the same condition.
  if (is_BootTime() == 1) {
    set_text(IDC_DISABLE_CPU_CORES_VALUE,
             RangeText("0", std::to_string(coresOffered(rec.maxCores))));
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
    // A missing entry counts as switched off, and just the flag is needed because this policy has
    // no values of its own on the page.
    if (rec.safeCapMissing == 1) rec.safeCapOff = 1;
    m_safeCap = rec.safeCapOff == 0 ? 1 : 0;
  }

  // Has to come before the rules and the range methods: they read the check boxes and texts from
  // the controls, not from the members. Called earlier, they would grey fields and work out hints
  // from what the page showed before.
  update_data(false);
  AggressiveRule();
  NonAggressiveRule();
  BootTimeRule();
  // Asked after the page has been filled, so the user sees the values the warning is about. The
  // warning does not stop the rest of the page from being set up.
  if (check_EcoValueRange(&rec) == -1) WarnOverPage(this, IDS_THRESHOLD_OUT_OF_RANGE);
  PnRange();
  PaRange();
  PaCorrectionRange();
  set_text(IDC_NON_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT_VALUE,
           RangeText(timeMin, record_text(rec.timeMax)));
  return 0;
}

// Changes the page but not the record, in contrast to OnShow, which writes defaults for missing
// policies into it. The new values reach the record when OnStore runs.
intptr_t CEcoConfig::OnDefault() {
  const NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  const long long min = FieldValue(rec.powerMin);
  const long long max = FieldValue(rec.powerMax);
  const std::string timeMin = record_text(rec.timeMin);
  // Read first because the boot time and safe power capping members are reset just where the
  // feature is offered. Without this call, update_data(false) below would write old member values
  // over those controls.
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
// GCC 12 takes the assignment of a one-character literal for an overlapping copy
// (its bug 105329): the literal and the string never overlap.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    m_cores = "0";
#pragma GCC diagnostic pop
  }
  if (is_SafePowerCapping() == 1) m_safeCap = 0;
  // The cleared check boxes have to be in the controls before the methods below run. With both
  // policies off, the hints fall back to the full limits of the record.
  update_data(false);
  PnRange();
  PaRange();
  PaCorrectionRange();
  AggressiveRule();
  NonAggressiveRule();
  BootTimeRule();
  return 0;
}

// The record is filled before it is checked, so input that fails the check is already in it when
// the messages are reported. The value returned to the caller is the one from ReportValidation.
intptr_t CEcoConfig::OnStore() {
  update_data(true);
  NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  if (m_aggressive != 0) {
    rec.paOff = 0;
    PutField(rec.paPower, m_pa);
    PutField(rec.paTime, m_paTime);
    rec.paShutdown = m_shutdown != 0 ? 1 : 0;
  } else {
    // Just the flag changes. Threshold, time and shutdown choice keep their recorded values, so
    // text left in the greyed fields is dropped and the earlier values return when the page is
    // next shown.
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
  // The check box says on while the record says off, so the value is turned round: checked stores
  // 0 and clear stores 1.
  if (is_SafePowerCapping() == 1) rec.safeCapOff = m_safeCap != 0 ? 0 : 1;

  MessageList list = nullptr;
  const int result = check_EcoConfigInput(rec, &list);
  return ReportValidation(this, result, list);
}

// Runs on a click and after the page has been filled. Besides greying the fields it renews the
// hints that depend on this policy: an aggressive policy that is off no longer limits Pn or takes
// part in the comparison of correction times.
void CEcoConfig::AggressiveRule() {
  enable_list(kAggressiveList, get_check(IDC_AGGRESSIVE_MODE_CHECK) != 0);
  PnRange();
  PaCorrectionRange();
}

// Counterpart of AggressiveRule: switching this policy changes the lower limit of Pa, so PaRange
// is renewed here where the other rule renews PnRange.
void CEcoConfig::NonAggressiveRule() {
  enable_list(kNonAggressiveList, get_check(IDC_NON_AGGRESSIVE_MODE_CHECK) != 0);
  PaRange();
  PaCorrectionRange();
}

// No hint depends on the boot time policy, so greying the fields is enough.
void CEcoConfig::BootTimeRule() {
  enable_list(kBootList, get_check(IDC_BOOT_TIME_CONFIGURATION_CHECK) != 0);
}

// Pa may not lie below a valid Pn of an enabled non-aggressive policy.
void CEcoConfig::PaRange() {
  const NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  const long long min = FieldValue(rec.powerMin);
  const long long max = FieldValue(rec.powerMax);
  m_pn = get_text(IDC_POWER_THRESHOLD_PN);
  long long low = min;
  const long long pn = LeadingValue(m_pn);
  // With limits of 100 and 500 and an enabled Pn of 300 the hint reads "(300 - 500)". If the
  // policy is off, or the field is empty or holds 600, it stays "(100 - 500)", so a mistyped Pn
  // does not distort the hint for Pa. Just the hint changes here; the text in the Pa field is not
  // corrected.
  if (get_check(IDC_NON_AGGRESSIVE_MODE_CHECK) != 0 && !m_pn.empty() && pn >= min && pn <= max)
    low = pn;
  set_text(IDC_POWER_THRESHOLD_PA_VALUE, RangeText(std::to_string(low), std::to_string(max)));
}

// Pn may not lie above a valid Pa of an enabled aggressive policy.
void CEcoConfig::PnRange() {
  const NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  const long long min = FieldValue(rec.powerMin);
  const long long max = FieldValue(rec.powerMax);
  m_pa = get_text(IDC_ECO_CONFIG_POWER_THRESHOLD_PA);
  long long high = max;
  const long long pa = LeadingValue(m_pa);
  // With limits of 100 and 500 and an enabled Pa of 300 the hint for Pn reads "(100 - 300)". A Pa
  // of 50 lies outside the limits and is ignored, which leaves "(100 - 500)".
  if (get_check(IDC_AGGRESSIVE_MODE_CHECK) != 0 && !m_pa.empty() && pa >= min && pa <= max)
    high = pa;
  set_text(IDC_POWER_THRESHOLD_PN_VALUE, RangeText(std::to_string(min), std::to_string(high)));
}

// With both policies on the same threshold, the aggressive one may not correct sooner than
// the non-aggressive one.
void CEcoConfig::PaCorrectionRange() {
  const NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  const std::string timeMin = record_text(rec.timeMin);
  const std::string timeMax = record_text(rec.timeMax);
  m_pa = get_text(IDC_ECO_CONFIG_POWER_THRESHOLD_PA);
  m_pn = get_text(IDC_POWER_THRESHOLD_PN);
  m_pnTime = get_text(IDC_NON_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT);
  std::string low = timeMin;
  const long long pnTime = LeadingValue(m_pnTime);
  // The thresholds are compared as numbers, so "0300" equals "300". With both policies on at 300,
  // times permitted from 1 to 600 and a non-aggressive time of 10, the hint reads "(10 - 600)". If
  // one of the conditions fails, it stays "(1 - 600)".
  if (get_check(IDC_AGGRESSIVE_MODE_CHECK) != 0 && get_check(IDC_NON_AGGRESSIVE_MODE_CHECK) != 0 &&
      LeadingValue(m_pa) == LeadingValue(m_pn) && !m_pnTime.empty() &&
      HasNonDigit(m_pnTime.c_str()) == 0 && pnTime >= LeadingValue(timeMin) &&
      pnTime <= LeadingValue(timeMax)) {
    // Built from the number and not from the typed text, so "010" appears as 10 in the hint.
    low = std::to_string(pnTime);
  }
  set_text(IDC_AGGRESSIVE_MODE_CORRECTION_TIME_LIMIT_VALUE, RangeText(low, timeMax));
}

// ---- CEcoHighend ----

CEcoHighend::CEcoHighend() : CSettingsPage(IDD_ECO_HIGHEND) {}

// ---- CEcoInfoHighend ----

namespace {

// Greyed or enabled together through HandlePageEnable, which is enough here because this page has
// no lamp and no timers to look after.
constexpr int kInfoHighendControls[] = {IDC_ECO_INFO_HE_REFERENCE_GROUP,
                                        IDC_ECO_INFO_HE_MAXIMUM_POWER_CONSUMPTION_LABEL,
                                        IDC_ECO_INFO_HE_MAXIMUM_POWER_CONSUMPTION_VALUE,
                                        IDC_ECO_INFO_HE_MAXIMUM_POWER_CONSUMPTION_UNIT,
                                        IDC_ECO_INFO_HE_MINIMUM_POWER_CONSUMPTION_LABEL,
                                        IDC_ECO_INFO_HE_MINIMUM_POWER_CONSUMPTION_VALUE,
                                        IDC_ECO_INFO_HE_MINIMUM_POWER_CONSUMPTION_UNIT,
                                        IDC_ECO_INFO_HE_WARNING_LABEL,
                                        IDC_ECO_INFO_HE_WARNING_NOTE,
                                        IDC_ECO_INFO_HE_STATISTICS_GROUP,
                                        IDC_ECO_INFO_HE_POWER_CONSUMPTION_GROUP,
                                        IDC_ECO_INFO_HE_CURRENT_LABEL,
                                        IDC_ECO_INFO_HE_CURRENT_VALUE,
                                        IDC_CURRENT_UNIT,
                                        0};
constexpr const char* kNotAvailable = "N/A";

}  // namespace

CEcoInfoHighend::CEcoInfoHighend() : CSettingsPage(IDD_ECO_INFO_HIGHEND) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) -> intptr_t {
    const BmcEcoConfigHighendRec& rec = g_bmcEcoConfigHighendRec;
    // The reference values mean something only while proactive mode is on.
    const bool proactive = rec.proactive == 0;
    // A proactive flag of 0 shows the recorded maximum and minimum; another value shows "N/A" in
    // both fields, although the record may still hold numbers.
    set_text(IDC_ECO_INFO_HE_MAXIMUM_POWER_CONSUMPTION_VALUE,
             proactive ? record_text(rec.max) : kNotAvailable);
    set_text(IDC_ECO_INFO_HE_MINIMUM_POWER_CONSUMPTION_VALUE,
             proactive ? record_text(rec.min) : kNotAvailable);
    // The current consumption is a reading and not a reference value, so it is shown in either
    // mode.
    set_text(IDC_ECO_INFO_HE_CURRENT_VALUE, record_text(rec.current));
    return 0;
  });
  HandlePageEnable(this, kInfoHighendControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc,
                {IDC_ECO_INFO_HE_REFERENCE_GROUP, IDC_ECO_INFO_HE_STATISTICS_GROUP,
                 IDC_ECO_INFO_HE_POWER_CONSUMPTION_GROUP},
                {});
  });
}

// ---- CEcoConfigurationHighend ----

namespace {

constexpr int kConfigHighendControls[] = {IDC_PROACTIVE_MODE_GROUP,
                                          IDC_PROACTIVE_MODE_CHECK,
                                          IDC_PROACTIVE_MODE_HELP_MARK,
                                          IDC_ECO_CONFIG_HE_POWER_THRESHOLD_PA_LABEL,
                                          IDC_ECO_CONFIG_HE_POWER_THRESHOLD_PA_REQUIRED,
                                          IDC_ECO_CONFIG_HE_POWER_THRESHOLD_PA,
                                          IDC_ECO_CONFIG_HE_POWER_THRESHOLD_PA_UNIT,
                                          IDC_POWER_THRESHOLD_PA_RANGE,
                                          IDC_POWER_THRESHOLD_PA_NOTE,
                                          0};
// The part of kConfigHighendControls that depends on the proactive mode. The check box and its
// help mark are left out, so the mode can still be switched on while the threshold is greyed.
constexpr int kThresholdFields[] = {IDC_ECO_CONFIG_HE_POWER_THRESHOLD_PA_LABEL,
                                    IDC_ECO_CONFIG_HE_POWER_THRESHOLD_PA_REQUIRED,
                                    IDC_ECO_CONFIG_HE_POWER_THRESHOLD_PA,
                                    IDC_ECO_CONFIG_HE_POWER_THRESHOLD_PA_UNIT,
                                    IDC_POWER_THRESHOLD_PA_RANGE,
                                    IDC_POWER_THRESHOLD_PA_NOTE,
                                    0};

}  // namespace

CEcoConfigurationHighend::CEcoConfigurationHighend() : CSettingsPage(IDD_ECO_CONFIG_HIGHEND) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) -> intptr_t {
    // Proactive mode off and an empty threshold, on the page alone. The record keeps its values
    // until OnStore, which in this state changes the flag and leaves the recorded threshold in
    // place.
    m_proactive = 0;
    m_pa.clear();
    update_data(false);
    // Comes after update_data(false) because the rule looks at the check box, which has to show
    // the cleared state by then.
    ThresholdRule();
    return 0;
  });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  HandlePageEnable(this, kConfigHighendControls);
  on_command(IDC_PROACTIVE_MODE_CHECK, BN_CLICKED, [this] { ThresholdRule(); });
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {IDC_PROACTIVE_MODE_CHECK},
                {IDC_ECO_CONFIG_HE_POWER_THRESHOLD_PA_REQUIRED});
  });
}

bool CEcoConfigurationHighend::on_init_dialog() {
  set_limit(IDC_ECO_CONFIG_HE_POWER_THRESHOLD_PA, 5);
  m_tooltip = std::make_unique<Tooltip>(*this);
  SetUpTooltip(*m_tooltip);
  m_tooltip->add_tool(IDC_PROACTIVE_MODE_HELP_MARK, LoadProgramString(IDS_TIP_PROACTIVE));
  return true;
}

void CEcoConfigurationHighend::do_data_exchange(DataExchange& dx) {
  dx.check(IDC_PROACTIVE_MODE_CHECK, m_proactive);
  dx.text(IDC_ECO_CONFIG_HE_POWER_THRESHOLD_PA, m_pa);
}

bool CEcoConfigurationHighend::pre_translate_message(const Message& message) {
  if (message.message != WM_MOUSEMOVE) return false;
  if (m_tooltip) m_tooltip->relay_mouse_move(message.pos);
  return true;
}

intptr_t CEcoConfigurationHighend::OnShow() {
  BmcEcoConfigHighendRec& rec = g_bmcEcoConfigHighendRec;
  // The flag is turned round for the check box: 0 in the record gives a checked box, another value
  // a clear one. OnStore turns it back.
  m_proactive = rec.proactive == 0 ? 1 : 0;
  m_pa = record_text(rec.cap);
  // The hint comes straight from the record. With a single threshold on this page, it does not
  // depend on what the user types, so showing the page is the one place that sets it.
  set_text(IDC_POWER_THRESHOLD_PA_RANGE,
           RangeText(record_text(rec.minCopy), record_text(rec.limit)));
  update_data(false);
  ThresholdRule();
  // Checked when the controls are filled and greyed, so the warning appears over a finished page.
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
    // The threshold is not copied while the mode is off. If the user types 400, clears the check
    // box and stores, the record keeps its earlier threshold, and the page shows that one the next
    // time.
    rec.proactive = 1;
  }
  // The check runs on the record after it has been filled, and it runs with the mode off as well.
  MessageList list = nullptr;
  const int result = check_EcoConfigHighendInput(rec, &list);
  return ReportValidation(this, result, list);
}

// Reads the check box itself and not m_proactive, because a click changes the control while the
// member keeps its old value until the next update_data(true).
void CEcoConfigurationHighend::ThresholdRule() {
  enable_list(kThresholdFields, get_check(IDC_PROACTIVE_MODE_CHECK) != 0);
}
