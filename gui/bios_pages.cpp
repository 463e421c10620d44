#include "gui/bios_pages.h"

#include <iterator>

#include "common/validate_misc.h"
#include "engine/machine_info.h"
#include "gui/desktop_facts.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"

using namespace platform::ui;

namespace {

// One row of the page: its label, current-value text, and the first of its two radios or its
// drop-down list.
struct Row {
  int label, current, control;
};

constexpr Row kPostErrorPause{4021, 4022, 4023};
constexpr Row kMemoryError{4025, 4026, 4072};
constexpr Row kCliSetup{4027, 4028, 4006};
constexpr Row kStandby{4069, 4068, 4071};
constexpr Row kFan{4073, 4074, 4075};
constexpr Row kSerialA{4032, 4033, 4003};
constexpr Row kBaseA{4034, 4035, 4036};
constexpr Row kIrqA{4037, 4038, 4007};
constexpr Row kSerialB{4042, 4043, 4004};
constexpr Row kBaseB{4044, 4045, 4046};
constexpr Row kIrqB{4047, 4048, 4008};
constexpr Row kRedirectionCombos[] = {{4052, 4053, 4009}, {4054, 4055, 4010}, {4056, 4057, 4011},
                                      {4058, 4059, 4012}, {4060, 4061, 4013}, {4062, 4063, 4014},
                                      {4064, 4065, 4015}};
constexpr Row kContinueAfterPost{4066, 4067, 4016};

// The second radio of each pair.
constexpr int kSecondRadio[][2] = {{4023, 4024}, {4072, 4005}, {4006, 4002}, {4071, 4070},
                                   {4075, 4076}, {4003, 4000}, {4004, 4001}, {4016, 4017}};

int SecondRadio(int first) {
  for (const auto& pair : kSecondRadio) {
    if (pair[0] == first) return pair[1];
  }
  return 0;
}

const char* const kBaseItems[] = {"3F8h", "2F8h", "3E8h", "2E8h"};
const char* const kIrqItems[] = {"IRQ 3", "IRQ 4"};
// Words of the language in force; the rest are names and numbers that read alike in both.
const int kPortItems[] = {IDS_BIOS_DISABLED, IDS_BIOS_SERIAL_PORT_A, IDS_BIOS_SERIAL_PORT_B};
const char* const kTerminalItems[] = {"VT-100+", "VT-UTF8", "PC-ANSI"};
const char* const kBaudItems[] = {"9600", "19200", "57600", "115200"};
const char* const kDataBitsItems[] = {"7", "8"};
const char* const kStopBitsItems[] = {"1", "2"};
const int kParityItems[] = {IDS_BIOS_NONE, IDS_BIOS_PARITY_EVEN, IDS_BIOS_PARITY_ODD};
const int kFlowItems[] = {IDS_BIOS_NONE, IDS_BIOS_FLOW_HARDWARE};

// Rows that follow the basic group's rows when it shrinks or goes away.
constexpr int kBasicGroup[] = {4018, 4019, 4020, 4021, 4022, 4023, 4024, 4025, 4026, 4072, 4005,
                               4027, 4028, 4006, 4002, 4069, 4068, 4071, 4070, 4073, 4074, 4075,
                               4076, 0};
constexpr int kStandbyRow[] = {4069, 4068, 4071, 4070, 0};
constexpr int kFanRow[] = {4073, 4074, 4075, 4076, 0};
constexpr int kBelowBasic[] = {
    4029, 4030, 4031, 4032, 4033, 4003, 4000, 4034, 4035, 4036, 4037, 4038, 4007, 4039, 4040,
    4041, 4042, 4043, 4004, 4001, 4044, 4045, 4046, 4047, 4048, 4008, 4049, 4050, 4051, 4052,
    4053, 4009, 4054, 4055, 4010, 4056, 4057, 4011, 4058, 4059, 4012, 4060, 4061, 4013, 4062,
    4063, 4014, 4064, 4065, 4015, 4066, 4067, 4016, 4017, 0};

// The page area's height in pixels, and the room kept below the last group when scrolled down.
constexpr int kPageAreaHeight = 430;
constexpr int kBottomMargin = 10;

// A record value as the index of a radio pair or a list; anything else is no choice.
int Choice(uint32_t value, int count) {
  return value < static_cast<uint32_t>(count) ? static_cast<int>(value) : -1;
}

void ShowRadio(Dialog* page, const Row& row, uint32_t value) {
  page->set_radio(row.control, Choice(value, 2));
}

// The radio pair's current-value word: "Enable"/"Disable" from the string table, or the
// radios' own words.
void ShowCurrentRadio(Dialog* page, const Row& row, uint32_t value, bool enableWords) {
  const int index = Choice(value, 2);
  std::string text;
  if (index >= 0) {
    text = enableWords ? LoadProgramString(index == 0 ? IDS_ENABLE : IDS_DISABLE)
                       : page->get_text(index == 0 ? row.control : SecondRadio(row.control));
  }
  page->set_text(row.current, text);
}

void ShowCurrentCombo(Dialog* page, const Row& row, uint32_t value) {
  const int index = Choice(value, page->combo_count(row.control));
  page->set_text(row.current, index >= 0 ? page->combo_text(row.control, index) : "");
}

void ShowCombo(Dialog* page, const Row& row, uint32_t value) {
  page->combo_select(row.control, Choice(value, page->combo_count(row.control)));
}

// A radio pair or a list without a choice (the BMC sent a value they do not offer) keeps the
// value it had, so a setting the user did not touch is never rewritten.
template <typename Field>
void ReadRadio(const Dialog* page, const Row& row, Field& field) {
  const int index = page->get_radio(row.control);
  if (index >= 0) field = index == 0 ? 0 : 1;
}

void ReadCombo(const Dialog* page, const Row& row, uint32_t& field) {
  const int index = page->combo_selection(row.control);
  if (index >= 0) field = static_cast<uint32_t>(index);
}

template <size_t N>
void FillCombo(Dialog* page, int id, const char* const (&items)[N]) {
  for (const char* item : items) page->combo_add(id, item);
}

template <size_t N>
void FillCombo(Dialog* page, int id, const int (&strings)[N]) {
  for (int string : strings) page->combo_add(id, LoadProgramString(string));
}

uint32_t* RedirectionField(BiosConsRedirRec& rec, int index) {
  uint32_t* fields[] = {&rec.redirectionPort, &rec.terminalType, &rec.baudRate, &rec.dataBits,
                        &rec.stopBits,        &rec.parity,       &rec.flowControl};
  return fields[index];
}

}  // namespace

CSystemBios::CSystemBios() : CSettingsPage(400) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_ENABLE, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    for (int id = 4000; id <= 4076; ++id) {
      if (has_control(id)) enable(id, wparam == 1);
    }
    return 0;
  });
  on_ctl_color(
      [](int id, ColorContext& dc) { ColorLabels(id, dc, {4018, 4029, 4039, 4049}, {}); });
  for (int id : {4003, 4000, 4004, 4001}) on_command(id, BN_CLICKED, [this] { SerialRules(); });
}

bool CSystemBios::StandbyShown() const { return is_BiosBasic() != 0 && is_StandbyPwSv() == 1; }
bool CSystemBios::FanShown() const { return is_BiosBasic() != 0 && is_AdvancedFanCtrl() == 1; }

bool CSystemBios::on_init_dialog() {
  FillCombo(this, kBaseA.control, kBaseItems);
  FillCombo(this, kIrqA.control, kIrqItems);
  FillCombo(this, kBaseB.control, kBaseItems);
  FillCombo(this, kIrqB.control, kIrqItems);
  FillCombo(this, 4009, kPortItems);
  FillCombo(this, 4010, kTerminalItems);
  FillCombo(this, 4011, kBaudItems);
  FillCombo(this, 4012, kDataBitsItems);
  FillCombo(this, 4013, kStopBitsItems);
  FillCombo(this, 4014, kParityItems);
  FillCombo(this, 4015, kFlowItems);

  const int row =
      control_rect(kMemoryError.label).top() - control_rect(kPostErrorPause.label).top();
  int hidden = 0;
  if (is_BiosBasic() == 0) {
    show_list(kBasicGroup, false);
    hidden = control_rect(4029).top() - control_rect(4018).top();
  } else {
    if (!StandbyShown()) {
      show_list(kStandbyRow, false);
      ShiftControlsUp(this, kFanRow, row);
      hidden += row;
    }
    if (!FanShown()) {
      show_list(kFanRow, false);
      hidden += row;
    }
    QRect box = control_rect(4018);
    box.setHeight(box.height() - hidden);
    move_control(4018, box);
  }
  ShiftControlsUp(this, kBelowBasic, hidden);

  const int bottom = control_rect(4049).bottom() + 1 + kBottomMargin;
  ScrollInfo info;
  info.min = 0;
  // The scroll limit (max - page + 1) brings the redirection group's bottom into view.
  const int overflow = bottom > kPageAreaHeight ? bottom - kPageAreaHeight : 0;
  info.max = overflow * 10 / 9;
  info.page = info.max / 10;
  info.pos = 0;
  set_scroll_info(info);
  return true;
}

bool CSystemBios::pre_translate_message(const Message& message) {
  AutoScrollOnTab(this, message);
  return false;
}

intptr_t CSystemBios::OnShow() {
  send_message(WM_VSCROLL, SB_TOP, 0);
  ShowCurrent();
  ShowSettings(kNextBlock);
  return 0;
}

intptr_t CSystemBios::OnDefault() {
  ShowSettings(kDefaultBlock);
  return 0;
}

void CSystemBios::ShowCurrent() {
  if (is_BiosBasic() != 0) {
    const BiosBasicRec& basic = g_biosBasicRec[kCurrentBlock];
    ShowCurrentRadio(this, kPostErrorPause, basic.postErrorPause, true);
    ShowCurrentRadio(this, kMemoryError, basic.memoryError, false);
    ShowCurrentRadio(this, kCliSetup, basic.cliSetup, true);
    if (StandbyShown()) {
      ShowCurrentRadio(this, kStandby, static_cast<uint32_t>(basic.standbyPowerSave), true);
    }
    if (FanShown()) ShowCurrentRadio(this, kFan, basic.advancedFanControl, true);
  }
  const BiosSrlPortRec& ports = g_biosSrlPortRec[kCurrentBlock];
  ShowCurrentRadio(this, kSerialA, ports.serialA, true);
  ShowCurrentCombo(this, kBaseA, ports.baseA);
  ShowCurrentCombo(this, kIrqA, ports.irqA);
  ShowCurrentRadio(this, kSerialB, ports.serialB, true);
  ShowCurrentCombo(this, kBaseB, ports.baseB);
  ShowCurrentCombo(this, kIrqB, ports.irqB);
  BiosConsRedirRec redirection = g_biosConsRedirRec[kCurrentBlock];
  for (size_t i = 0; i < std::size(kRedirectionCombos); ++i) {
    ShowCurrentCombo(this, kRedirectionCombos[i],
                     *RedirectionField(redirection, static_cast<int>(i)));
  }
  ShowCurrentRadio(this, kContinueAfterPost, redirection.continueAfterPost, true);
}

void CSystemBios::ShowSettings(int block) {
  if (is_BiosBasic() != 0) {
    const BiosBasicRec& basic = g_biosBasicRec[block];
    ShowRadio(this, kPostErrorPause, basic.postErrorPause);
    ShowRadio(this, kMemoryError, basic.memoryError);
    ShowRadio(this, kCliSetup, basic.cliSetup);
    if (StandbyShown()) ShowRadio(this, kStandby, static_cast<uint32_t>(basic.standbyPowerSave));
    if (FanShown()) ShowRadio(this, kFan, basic.advancedFanControl);
  }
  const BiosSrlPortRec& ports = g_biosSrlPortRec[block];
  ShowRadio(this, kSerialA, ports.serialA);
  ShowCombo(this, kBaseA, ports.baseA);
  ShowCombo(this, kIrqA, ports.irqA);
  ShowRadio(this, kSerialB, ports.serialB);
  ShowCombo(this, kBaseB, ports.baseB);
  ShowCombo(this, kIrqB, ports.irqB);
  BiosConsRedirRec redirection = g_biosConsRedirRec[block];
  for (size_t i = 0; i < std::size(kRedirectionCombos); ++i) {
    ShowCombo(this, kRedirectionCombos[i], *RedirectionField(redirection, static_cast<int>(i)));
  }
  ShowRadio(this, kContinueAfterPost, redirection.continueAfterPost);
  SerialRules();
}

intptr_t CSystemBios::OnStore() {
  if (is_BiosBasic() != 0) {
    BiosBasicRec& basic = g_biosBasicRec[kNextBlock];
    ReadRadio(this, kPostErrorPause, basic.postErrorPause);
    ReadRadio(this, kMemoryError, basic.memoryError);
    ReadRadio(this, kCliSetup, basic.cliSetup);
    if (StandbyShown()) ReadRadio(this, kStandby, basic.standbyPowerSave);
    if (FanShown()) ReadRadio(this, kFan, basic.advancedFanControl);
  }
  BiosSrlPortRec& ports = g_biosSrlPortRec[kNextBlock];
  ReadRadio(this, kSerialA, ports.serialA);
  if (ports.serialA == 0) {
    ReadCombo(this, kBaseA, ports.baseA);
    ReadCombo(this, kIrqA, ports.irqA);
  }
  ReadRadio(this, kSerialB, ports.serialB);
  if (ports.serialB == 0) {
    ReadCombo(this, kBaseB, ports.baseB);
    ReadCombo(this, kIrqB, ports.irqB);
  }
  BiosConsRedirRec& redirection = g_biosConsRedirRec[kNextBlock];
  for (size_t i = 0; i < std::size(kRedirectionCombos); ++i) {
    ReadCombo(this, kRedirectionCombos[i], *RedirectionField(redirection, static_cast<int>(i)));
  }
  ReadRadio(this, kContinueAfterPost, redirection.continueAfterPost);

  MessageList list = nullptr;
  int result = check_BiosSerialPortInput(ports, &list);
  result |= check_BiosRedirectionInput(redirection, ports, &list);
  return ReportValidation(this, result, list);
}

void CSystemBios::SerialRules() {
  const bool a = get_radio(kSerialA.control) == 0;
  enable(kBaseA.control, a);
  enable(kIrqA.control, a);
  const bool b = get_radio(kSerialB.control) == 0;
  enable(kBaseB.control, b);
  enable(kIrqB.control, b);
}
