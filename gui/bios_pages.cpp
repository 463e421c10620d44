/*
 * Runs the system BIOS page, which sets the value in force beside the value wanted after the next
 * reboot. Each record array has blocks: the current block fills the read-only texts, the next
 * block fills the controls and receives them on store, and the default block only fills the
 * controls. Lists and radios work by index, so a record value is the position of its choice, and a
 * value outside the choices is shown as none and kept on store. When the dialog starts, rows the
 * machine lacks are hidden and the rest moves up; the same support tests later decide which fields
 * are shown and stored.
 */
#include "gui/bios_pages.h"

#include <iterator>

#include "common/validate_misc.h"
#include "engine/machine_info.h"
#include "gui/desktop_facts.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "gui/resources/ids/system_bios_ids.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"

using namespace platform::ui;

namespace {

// One row of the page: its label, current-value text, and the first of its two radios or its
// drop-down list.
struct Row {
  // For a radio pair, control has to be the first button: record value 0 stands for it, and
  // SecondRadio finds the other button by its ID.
  int label, current, control;
};

constexpr Row kPostErrorPause{IDC_POST_ERROR_PAUSE_LABEL, IDC_POST_ERROR_PAUSE_VALUE,
                              IDC_POST_ERROR_PAUSE_ENABLE};
// This is not an enable/disable pair, so ShowCurrentRadio is told to take the current-value word
// from the buttons' own captions.
constexpr Row kMemoryError{IDC_MEMORY_ERROR_LABEL, IDC_MEMORY_ERROR_VALUE, IDC_MEMORY_ERROR_HALT};
constexpr Row kCliSetup{IDC_CLI_SETUP_LABEL, IDC_CLI_SETUP_VALUE, IDC_CLI_SETUP_ENABLE};
constexpr Row kStandby{IDC_STANDBY_POWER_SAVE_LABEL, IDC_STANDBY_POWER_SAVE_VALUE,
                       IDC_STANDBY_POWER_SAVE_ENABLE};
constexpr Row kFan{IDC_ADVANCED_FAN_CONTROL_LABEL, IDC_ADVANCED_FAN_CONTROL_VALUE,
                   IDC_ADVANCED_FAN_CONTROL_ENABLE};
constexpr Row kSerialA{IDC_SERIAL_PORT_A_LABEL, IDC_SERIAL_PORT_A_VALUE, IDC_SERIAL_PORT_A_ENABLE};
constexpr Row kBaseA{IDC_SERIAL_A_BASE_I_O_LABEL, IDC_SERIAL_A_BASE_I_O_VALUE,
                     IDC_SERIAL_A_BASE_I_O};
constexpr Row kIrqA{IDC_SERIAL_A_INTERRUPT_LABEL, IDC_SERIAL_A_INTERRUPT_VALUE,
                    IDC_SERIAL_A_INTERRUPT};
constexpr Row kSerialB{IDC_SERIAL_PORT_B_LABEL, IDC_SERIAL_PORT_B_VALUE, IDC_SERIAL_PORT_B_ENABLE};
constexpr Row kBaseB{IDC_SERIAL_B_BASE_I_O_LABEL, IDC_SERIAL_B_BASE_I_O_VALUE,
                     IDC_SERIAL_B_BASE_I_O};
constexpr Row kIrqB{IDC_SERIAL_B_INTERRUPT_LABEL, IDC_SERIAL_B_INTERRUPT_VALUE,
                    IDC_SERIAL_B_INTERRUPT};
// The order must match the field order in RedirectionField, because both are walked with the same
// index. Swapping two rows here alone would show and store each setting in the other's field.
constexpr Row kRedirectionCombos[] = {
    {IDC_BIOS_REDIRECTION_PORT_LABEL, IDC_BIOS_REDIRECTION_PORT_VALUE, IDC_BIOS_REDIRECTION_PORT},
    {IDC_TERMINAL_TYPE_LABEL, IDC_TERMINAL_TYPE_VALUE, IDC_TERMINAL_TYPE},
    {IDC_BAUD_RATE_LABEL, IDC_BAUD_RATE_VALUE, IDC_BAUD_RATE},
    {IDC_DATA_BITS_LABEL, IDC_DATA_BITS_VALUE, IDC_DATA_BITS},
    {IDC_STOP_BITS_LABEL, IDC_STOP_BITS_VALUE, IDC_STOP_BITS},
    {IDC_PARITY_LABEL, IDC_PARITY_VALUE, IDC_PARITY},
    {IDC_FLOW_CONTROL_LABEL, IDC_FLOW_CONTROL_VALUE, IDC_FLOW_CONTROL}};
constexpr Row kContinueAfterPost{IDC_CONTINUE_C_R_AFTER_POST_LABEL,
                                 IDC_CONTINUE_C_R_AFTER_POST_VALUE,
                                 IDC_CONTINUE_C_R_AFTER_POST_ENABLE};

// The second radio of each pair.
constexpr int kSecondRadio[][2] = {
    {IDC_POST_ERROR_PAUSE_ENABLE, IDC_POST_ERROR_PAUSE_DISABLE},
    {IDC_MEMORY_ERROR_HALT, IDC_MEMORY_ERROR_BOOT},
    {IDC_CLI_SETUP_ENABLE, IDC_CLI_SETUP_DISABLE},
    {IDC_STANDBY_POWER_SAVE_ENABLE, IDC_STANDBY_POWER_SAVE_DISABLE},
    {IDC_ADVANCED_FAN_CONTROL_ENABLE, IDC_ADVANCED_FAN_CONTROL_DISABLE},
    {IDC_SERIAL_PORT_A_ENABLE, IDC_SERIAL_PORT_A_DISABLE},
    {IDC_SERIAL_PORT_B_ENABLE, IDC_SERIAL_PORT_B_DISABLE},
    {IDC_CONTINUE_C_R_AFTER_POST_ENABLE, IDC_CONTINUE_C_R_AFTER_POST_DISABLE}};

// Finds the partner of a pair's first button. An ID that is not in the table gives 0, so a new
// pair that shows its own captions as current value needs an entry above.
int SecondRadio(int first) {
  for (const auto& pair : kSecondRadio) {
    if (pair[0] == first) return pair[1];
  }
  return 0;
}

// In this and the following lists the position is the value kept in the record: a base of 0 reads
// "3F8h" and 1 reads "2F8h". Reordering or inserting entries would change the meaning of stored
// values; the order is part of the data format.
const char* const kBaseItems[] = {"3F8h", "2F8h", "3E8h", "2E8h"};
const char* const kIrqItems[] = {"IRQ 3", "IRQ 4"};
// Words of the language in force; the rest are names and numbers that read alike in both.
const int kPortItems[] = {IDS_BIOS_DISABLED, IDS_BIOS_SERIAL_PORT_A, IDS_BIOS_SERIAL_PORT_B};
const char* const kTerminalItems[] = {"VT-100+", "VT-UTF8", "PC-ANSI"};
// Four entries make 0 to 3 valid: a stored 2 shows "57600", while a 4 shows no choice.
const char* const kBaudItems[] = {"9600", "19200", "57600", "115200"};
const char* const kDataBitsItems[] = {"7", "8"};
const char* const kStopBitsItems[] = {"1", "2"};
const int kParityItems[] = {IDS_BIOS_NONE, IDS_BIOS_PARITY_EVEN, IDS_BIOS_PARITY_ODD};
// Two entries only, so a flow control value of 2 or more counts as no choice.
const int kFlowItems[] = {IDS_BIOS_NONE, IDS_BIOS_FLOW_HARDWARE};

// Rows that follow the basic group's rows when it shrinks or goes away.
constexpr int kBasicGroup[] = {IDC_BASIC_CONFIGURATION_GROUP,
                               IDC_BASIC_CURRENT_VALUE_LABEL,
                               IDC_BASIC_VALUE_AFTER_REBOOTING_LABEL,
                               IDC_POST_ERROR_PAUSE_LABEL,
                               IDC_POST_ERROR_PAUSE_VALUE,
                               IDC_POST_ERROR_PAUSE_ENABLE,
                               IDC_POST_ERROR_PAUSE_DISABLE,
                               IDC_MEMORY_ERROR_LABEL,
                               IDC_MEMORY_ERROR_VALUE,
                               IDC_MEMORY_ERROR_HALT,
                               IDC_MEMORY_ERROR_BOOT,
                               IDC_CLI_SETUP_LABEL,
                               IDC_CLI_SETUP_VALUE,
                               IDC_CLI_SETUP_ENABLE,
                               IDC_CLI_SETUP_DISABLE,
                               IDC_STANDBY_POWER_SAVE_LABEL,
                               IDC_STANDBY_POWER_SAVE_VALUE,
                               IDC_STANDBY_POWER_SAVE_ENABLE,
                               IDC_STANDBY_POWER_SAVE_DISABLE,
                               IDC_ADVANCED_FAN_CONTROL_LABEL,
                               IDC_ADVANCED_FAN_CONTROL_VALUE,
                               IDC_ADVANCED_FAN_CONTROL_ENABLE,
                               IDC_ADVANCED_FAN_CONTROL_DISABLE,
                               0};
// This row and the fan row are listed apart from kBasicGroup because each can be missing on its
// own while the group stays. Their controls have to appear in kBasicGroup too, or they would
// remain visible when the whole group is hidden.
constexpr int kStandbyRow[] = {IDC_STANDBY_POWER_SAVE_LABEL, IDC_STANDBY_POWER_SAVE_VALUE,
                               IDC_STANDBY_POWER_SAVE_ENABLE, IDC_STANDBY_POWER_SAVE_DISABLE, 0};
constexpr int kFanRow[] = {IDC_ADVANCED_FAN_CONTROL_LABEL, IDC_ADVANCED_FAN_CONTROL_VALUE,
                           IDC_ADVANCED_FAN_CONTROL_ENABLE, IDC_ADVANCED_FAN_CONTROL_DISABLE, 0};
// Everything below the basic group, moved as one block when that group shrinks or disappears. A
// control left out would stay in place while its neighbours move up. The closing 0 ends the list.
constexpr int kBelowBasic[] = {IDC_SERIAL_PORT_A_CONFIGURATION_GROUP,
                               IDC_SERIAL_PORT_A_CURRENT_VALUE_LABEL,
                               IDC_SERIAL_PORT_A_VALUE_AFTER_REBOOTING_LABEL,
                               IDC_SERIAL_PORT_A_LABEL,
                               IDC_SERIAL_PORT_A_VALUE,
                               IDC_SERIAL_PORT_A_ENABLE,
                               IDC_SERIAL_PORT_A_DISABLE,
                               IDC_SERIAL_A_BASE_I_O_LABEL,
                               IDC_SERIAL_A_BASE_I_O_VALUE,
                               IDC_SERIAL_A_BASE_I_O,
                               IDC_SERIAL_A_INTERRUPT_LABEL,
                               IDC_SERIAL_A_INTERRUPT_VALUE,
                               IDC_SERIAL_A_INTERRUPT,
                               IDC_SERIAL_PORT_B_CONFIGURATION_GROUP,
                               IDC_SERIAL_PORT_B_CURRENT_VALUE_LABEL,
                               IDC_SERIAL_PORT_B_VALUE_AFTER_REBOOTING_LABEL,
                               IDC_SERIAL_PORT_B_LABEL,
                               IDC_SERIAL_PORT_B_VALUE,
                               IDC_SERIAL_PORT_B_ENABLE,
                               IDC_SERIAL_PORT_B_DISABLE,
                               IDC_SERIAL_B_BASE_I_O_LABEL,
                               IDC_SERIAL_B_BASE_I_O_VALUE,
                               IDC_SERIAL_B_BASE_I_O,
                               IDC_SERIAL_B_INTERRUPT_LABEL,
                               IDC_SERIAL_B_INTERRUPT_VALUE,
                               IDC_SERIAL_B_INTERRUPT,
                               IDC_CONSOLE_REDIRECTION_CONFIGURATION_GROUP,
                               IDC_CONSOLE_REDIRECTION_CURRENT_VALUE_LABEL,
                               IDC_CONSOLE_REDIRECTION_VALUE_AFTER_REBOOTING_LABEL,
                               IDC_BIOS_REDIRECTION_PORT_LABEL,
                               IDC_BIOS_REDIRECTION_PORT_VALUE,
                               IDC_BIOS_REDIRECTION_PORT,
                               IDC_TERMINAL_TYPE_LABEL,
                               IDC_TERMINAL_TYPE_VALUE,
                               IDC_TERMINAL_TYPE,
                               IDC_BAUD_RATE_LABEL,
                               IDC_BAUD_RATE_VALUE,
                               IDC_BAUD_RATE,
                               IDC_DATA_BITS_LABEL,
                               IDC_DATA_BITS_VALUE,
                               IDC_DATA_BITS,
                               IDC_STOP_BITS_LABEL,
                               IDC_STOP_BITS_VALUE,
                               IDC_STOP_BITS,
                               IDC_PARITY_LABEL,
                               IDC_PARITY_VALUE,
                               IDC_PARITY,
                               IDC_FLOW_CONTROL_LABEL,
                               IDC_FLOW_CONTROL_VALUE,
                               IDC_FLOW_CONTROL,
                               IDC_CONTINUE_C_R_AFTER_POST_LABEL,
                               IDC_CONTINUE_C_R_AFTER_POST_VALUE,
                               IDC_CONTINUE_C_R_AFTER_POST_ENABLE,
                               IDC_CONTINUE_C_R_AFTER_POST_DISABLE,
                               0};

// The page area's height in pixels, and the room kept below the last group when scrolled down.
constexpr int kPageAreaHeight = 430;
constexpr int kBottomMargin = 10;

// A record value as the index of a radio pair or a list; anything else is no choice.
int Choice(uint32_t value, int count) {
  // The comparison is made unsigned and before the cast, so a huge record value cannot turn into a
  // negative or wrapped index. With a count of 2, value 1 gives 1 and value 2 gives -1; with a
  // count of 0, any value gives -1.
  return value < static_cast<uint32_t>(count) ? static_cast<int>(value) : -1;
}

// A value other than 0 or 1 reaches set_radio as -1, for no choice, which ReadRadio later takes as
// "keep the field".
void ShowRadio(Dialog* page, const Row& row, uint32_t value) {
  page->set_radio(row.control, Choice(value, 2));
}

// The radio pair's current-value word: "Enable"/"Disable" from the string table, or the
// radios' own words.
void ShowCurrentRadio(Dialog* page, const Row& row, uint32_t value, bool enableWords) {
  // An index of -1 leaves the text empty, and the empty text is still set below so that an older
  // word does not stay on the page.
  const int index = Choice(value, 2);
  std::string text;
  if (index >= 0) {
    text = enableWords ? LoadProgramString(index == 0 ? IDS_ENABLE : IDS_DISABLE)
                       : page->get_text(index == 0 ? row.control : SecondRadio(row.control));
  }
  page->set_text(row.current, text);
}

// The number of valid values comes from the drop-down list itself, so the lists must be filled
// before the first show. Until then each value would count as no choice and the text would be
// blank.
void ShowCurrentCombo(Dialog* page, const Row& row, uint32_t value) {
  const int index = Choice(value, page->combo_count(row.control));
  page->set_text(row.current, index >= 0 ? page->combo_text(row.control, index) : "");
}

// Selects the entry at the record value's position, or passes -1 for a value beyond the list.
void ShowCombo(Dialog* page, const Row& row, uint32_t value) {
  page->combo_select(row.control, Choice(value, page->combo_count(row.control)));
}

// A radio pair or a list without a choice (the BMC sent a value they do not offer) keeps the
// value it had, so a setting the user did not touch is never rewritten.
template <typename Field>
void ReadRadio(const Dialog* page, const Row& row, Field& field) {
  // The field's type is a template parameter so that fields of different types can be written
  // directly. standbyPowerSave, which is cast to uint32_t for display, is passed here as it is.
  const int index = page->get_radio(row.control);
  if (index >= 0) field = index == 0 ? 0 : 1;
}

void ReadCombo(const Dialog* page, const Row& row, uint32_t& field) {
  const int index = page->combo_selection(row.control);
  if (index >= 0) field = static_cast<uint32_t>(index);
}

// The array's length is deduced, so these lists need no end mark, but they must be passed as
// arrays, not pointers. This overload adds fixed text; the one below looks up string-table IDs, so
// its entries follow the language. Entries are added in array order, which the record values rely
// on.
template <size_t N>
void FillCombo(Dialog* page, int id, const char* const (&items)[N]) {
  for (const char* item : items) page->combo_add(id, item);
}

template <size_t N>
void FillCombo(Dialog* page, int id, const int (&strings)[N]) {
  for (int string : strings) page->combo_add(id, LoadProgramString(string));
}

// Gives the record field for a row of kRedirectionCombos. The index must lie between 0 and 6, as
// it is not tested. The pointer leads into the caller's record, so it lasts as long as that
// record, and writing through it changes the record. The parameter is not const, which is why code
// that only displays passes a copy.
uint32_t* RedirectionField(BiosConsRedirRec& rec, int index) {
  uint32_t* fields[] = {&rec.redirectionPort, &rec.terminalType, &rec.baudRate,   &rec.dataBits,
                        &rec.stopBits,        &rec.parity,       &rec.flowControl};
  return fields[index];
}

}  // namespace

CSystemBios::CSystemBios() : CSettingsPage(IDD_SYSTEM_BIOS) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_ENABLE, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    // Walks a range of resource IDs instead of a list, and has_control skips numbers in between
    // that are not on the page. The range depends on the numbering in the resource header: a
    // control numbered outside these two ends would not be switched. Only a wparam of exactly 1
    // enables.
    for (int id = IDC_SERIAL_PORT_A_DISABLE; id <= IDC_ADVANCED_FAN_CONTROL_DISABLE; ++id) {
      if (has_control(id)) enable(id, wparam == 1);
    }
    return 0;
  });
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(
        id, dc,
        {IDC_BASIC_CONFIGURATION_GROUP, IDC_SERIAL_PORT_A_CONFIGURATION_GROUP,
         IDC_SERIAL_PORT_B_CONFIGURATION_GROUP, IDC_CONSOLE_REDIRECTION_CONFIGURATION_GROUP},
        {});
  });
  // Each port's base address and interrupt lists depend on its radios, so a click on any of the
  // four runs the rules again.
  for (int id : {IDC_SERIAL_PORT_A_ENABLE, IDC_SERIAL_PORT_A_DISABLE, IDC_SERIAL_PORT_B_ENABLE,
                 IDC_SERIAL_PORT_B_DISABLE})
    on_command(id, BN_CLICKED, [this] { SerialRules(); });
}

// A row is shown only if the basic group is supported and its own test gives exactly 1; any other
// result counts as missing. The layout is settled once in on_init_dialog, while showing and
// storing ask again, so the answers have to stay the same while the page exists.
bool CSystemBios::StandbyShown() const { return is_BiosBasic() != 0 && is_StandbyPwSv() == 1; }
bool CSystemBios::FanShown() const { return is_BiosBasic() != 0 && is_AdvancedFanCtrl() == 1; }

bool CSystemBios::on_init_dialog() {
  // The lists are filled first because both display and selection measure a record value against
  // the number of entries.
  FillCombo(this, kBaseA.control, kBaseItems);
  FillCombo(this, kIrqA.control, kIrqItems);
  FillCombo(this, kBaseB.control, kBaseItems);
  FillCombo(this, kIrqB.control, kIrqItems);
  FillCombo(this, IDC_BIOS_REDIRECTION_PORT, kPortItems);
  FillCombo(this, IDC_TERMINAL_TYPE, kTerminalItems);
  FillCombo(this, IDC_BAUD_RATE, kBaudItems);
  FillCombo(this, IDC_DATA_BITS, kDataBitsItems);
  FillCombo(this, IDC_STOP_BITS, kStopBitsItems);
  FillCombo(this, IDC_PARITY, kParityItems);
  FillCombo(this, IDC_FLOW_CONTROL, kFlowItems);

  // The height of one row is the distance between the tops of two neighbouring rows. It is
  // measured before anything moves.
  const int row =
      control_rect(kMemoryError.label).top() - control_rect(kPostErrorPause.label).top();
  int hidden = 0;
  if (is_BiosBasic() == 0) {
    show_list(kBasicGroup, false);
    // With the whole group gone, the serial port A group takes its place, so the shift is the
    // distance between their tops. With tops at 10 and 150, everything below moves up by 140.
    hidden = control_rect(IDC_SERIAL_PORT_A_CONFIGURATION_GROUP).top() -
             control_rect(IDC_BASIC_CONFIGURATION_GROUP).top();
  } else {
    if (!StandbyShown()) {
      show_list(kStandbyRow, false);
      // The fan row lies below the standby row and moves into the gap. If the fan row is missing
      // as well, it is moved and then hidden, which does no harm.
      ShiftControlsUp(this, kFanRow, row);
      hidden += row;
    }
    if (!FanShown()) {
      show_list(kFanRow, false);
      // The amounts add up: with rows 20 pixels high and both missing, hidden is 40, and the group
      // box and everything below it are adjusted by that much.
      hidden += row;
    }
    // setHeight keeps the top edge, so the box shrinks from below by the height of the hidden
    // rows. With both rows present, hidden is 0 and the box keeps its size.
    QRect box = control_rect(IDC_BASIC_CONFIGURATION_GROUP);
    box.setHeight(box.height() - hidden);
    move_control(IDC_BASIC_CONFIGURATION_GROUP, box);
  }
  ShiftControlsUp(this, kBelowBasic, hidden);

  // Measured after the shift, so hidden rows do not add to the scroll range. QRect::bottom() is
  // top + height - 1, hence the 1 added to get the edge just below the group.
  const int bottom =
      control_rect(IDC_CONSOLE_REDIRECTION_CONFIGURATION_GROUP).bottom() + 1 + kBottomMargin;
  ScrollInfo info;
  info.min = 0;
  // The scroll limit (max - page + 1) brings the redirection group's bottom into view.
  const int overflow = bottom > kPageAreaHeight ? bottom - kPageAreaHeight : 0;
  // The page size is a tenth of max, so max has to exceed the overflow by about a ninth. A bottom
  // of 520 gives an overflow of 90, max 100 and page 10, and the limit 100 - 10 + 1 = 91 covers
  // the 90 pixels. Multiplying before dividing keeps the integer division from losing the fraction
  // early. When the contents fit, max and page are both 0.
  info.max = overflow * 10 / 9;
  info.page = info.max / 10;
  info.pos = 0;
  set_scroll_info(info);
  return true;
}

bool CSystemBios::pre_translate_message(const Message& message) {
  AutoScrollOnTab(this, message);
  // The message is only observed for scrolling; returning false lets its normal handling go on, so
  // Tab still moves the focus.
  return false;
}

intptr_t CSystemBios::OnShow() {
  // Returns the page to the top first, so it opens the same way however far it was scrolled
  // before.
  send_message(WM_VSCROLL, SB_TOP, 0);
  ShowCurrent();
  ShowSettings(kNextBlock);
  return 0;
}

// Puts the default block into the controls only. The next block changes when the page is stored,
// and the current-value texts stay, since defaults do not alter what is in force.
intptr_t CSystemBios::OnDefault() {
  ShowSettings(kDefaultBlock);
  return 0;
}

// Fills the read-only column from the current block. Basic fields are read only where the machine
// supports them, matching the rows left visible by on_init_dialog.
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
  // A copy, because RedirectionField takes a record it may change; the global current block cannot
  // be altered through the pointers it returns.
  BiosConsRedirRec redirection = g_biosConsRedirRec[kCurrentBlock];
  for (size_t i = 0; i < std::size(kRedirectionCombos); ++i) {
    ShowCurrentCombo(this, kRedirectionCombos[i],
                     *RedirectionField(redirection, static_cast<int>(i)));
  }
  ShowCurrentRadio(this, kContinueAfterPost, redirection.continueAfterPost, true);
}

// Fills the controls from the given block: OnShow passes the next block, OnDefault the default
// block. Both paths end in the same rule, so the greyed state fits whichever values were loaded.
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
  // Has to come after the serial radios are set, as it reads their state from the controls.
  SerialRules();
}

// Writes the controls into the next block, then has the result checked. Fields of hidden rows are
// skipped and keep their record values, because their controls were never loaded from the record.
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
  // 0 means the port is enabled. The test uses the field that ReadRadio has just updated, so the
  // order matters. For a disabled port the lists are greyed, and the record keeps its earlier base
  // address and interrupt.
  if (ports.serialA == 0) {
    ReadCombo(this, kBaseA, ports.baseA);
    ReadCombo(this, kIrqA, ports.irqA);
  }
  ReadRadio(this, kSerialB, ports.serialB);
  if (ports.serialB == 0) {
    ReadCombo(this, kBaseB, ports.baseB);
    ReadCombo(this, kIrqB, ports.irqB);
  }
  // A reference this time, not a copy as in the display methods: ReadCombo must write into the
  // global record.
  BiosConsRedirRec& redirection = g_biosConsRedirRec[kNextBlock];
  for (size_t i = 0; i < std::size(kRedirectionCombos); ++i) {
    ReadCombo(this, kRedirectionCombos[i], *RedirectionField(redirection, static_cast<int>(i)));
  }
  ReadRadio(this, kContinueAfterPost, redirection.continueAfterPost);

  MessageList list = nullptr;
  // The results are joined with |= so that the second check runs even if the first finds
  // something, and both add to the same list for one report. The redirection check also gets the
  // ports, since the redirection can name serial port A or B.
  int result = check_BiosSerialPortInput(ports, &list);
  result |= check_BiosRedirectionInput(redirection, ports, &list);
  return ReportValidation(this, result, list);
}

void CSystemBios::SerialRules() {
  // Index 0 is Enable. With Disable chosen, or with neither radio chosen, the port's two lists are
  // greyed. The two ports are treated independently of each other.
  const bool a = get_radio(kSerialA.control) == 0;
  enable(kBaseA.control, a);
  enable(kIrqA.control, a);
  const bool b = get_radio(kSerialB.control) == 0;
  enable(kBaseB.control, b);
  enable(kIrqB.control, b);
}
