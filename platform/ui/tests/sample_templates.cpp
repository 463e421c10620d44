/*
 * Holds constant tables that describe dialogs, from which the UI tests build real windows without
 * any compiled resources. Each dialog template joins a size, a title, a font and styles with one
 * of the control tables and its length. Tests hand a template to a dialog and then reach its
 * controls by the ids in the header, so the English and Japanese tables use the same ids.
 * Positions and sizes are in dialog units, and several tests expect pixel figures, key behaviour
 * or texts that follow directly from these rows, so a changed number or style can break a test
 * elsewhere.
 */
#include "platform/ui/tests/sample_templates.h"

#include "platform/ui/constants.h"

namespace sample {
namespace {

using platform::resources::ControlKind;
using platform::resources::ControlTemplate;
using platform::resources::DialogTemplate;
using namespace platform::ui;

// WS_VISIBLE belongs in the base set: a control without it would be created hidden.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// For controls that Tab stops at; labels, frames and the later buttons of a radio group use kChild
// alone.
constexpr uint32_t kTab = kChild | WS_TABSTOP;

// Row order matters as well as the values. WS_GROUP opens a group that runs to the next row with
// that style: kEnable, kDisable and kAuto form one radio group, kStatic and kDynamic another, and
// the WS_GROUP on kIntervalLabel closes the second. A button inserted between them would join the
// group around it. Some rows name a window class instead of a specific kind, such as kAuto with
// "Button" and BS_AUTORADIOBUTTON, so that both ways of describing a control are covered. Only
// kPort has ES_NUMBER, and of the two multi-line edits only kNotes has ES_WANTRETURN; tests depend
// on both.
const ControlTemplate kPageControlsEn[] = {
    {ControlKind::GroupBox, kNetworkGroup, "Network", "", kChild, 0, 7, 7, 261, 60, 0},
    {ControlKind::LText, kHostLabel, "Host Name", "", kChild | WS_GROUP, 0, 14, 20, 60, 8, 0},
    {ControlKind::EditText, kHost, "", "", kTab | WS_BORDER, 0, 80, 18, 100, 12, 0},
    {ControlKind::LText, kPortLabel, "Port", "", kChild, 0, 14, 36, 60, 8, 0},
    {ControlKind::EditText, kPort, "", "", kTab | WS_BORDER | ES_NUMBER, 0, 80, 34, 40, 12, 0},
    {ControlKind::LText, IDC_STATIC, "Password", "", kChild, 0, 14, 52, 60, 8, 0},
    {ControlKind::EditText, kPassword, "", "", kTab | WS_BORDER | ES_PASSWORD, 0, 80, 50, 100, 12,
     0},
    {ControlKind::Control, kMacValue, "", "Static", kChild | SS_SUNKEN | SS_RIGHT, 0, 190, 18, 70,
     12, 0},
    {ControlKind::EditText, kReadOnly, "", "", kTab | WS_BORDER | ES_READONLY, 0, 190, 34, 70, 12,
     0},
    {ControlKind::GroupBox, kOptionsGroup, "Options", "", kChild, 0, 7, 72, 261, 100, 0},
    {ControlKind::AutoCheckBox, kDhcp, "Use DHCP", "", kTab | WS_GROUP, 0, 14, 84, 80, 10, 0},
    {ControlKind::AutoRadioButton, kEnable, "Enable", "", kTab | WS_GROUP, 0, 14, 98, 50, 10, 0},
    {ControlKind::AutoRadioButton, kDisable, "Disable", "", kChild, 0, 70, 98, 50, 10, 0},
    {ControlKind::Control, kAuto, "Auto", "Button", kChild | BS_AUTORADIOBUTTON, 0, 126, 98, 50, 10,
     0},
    {ControlKind::AutoRadioButton, kStatic, "Static", "", kTab | WS_GROUP, 0, 14, 112, 50, 10, 0},
    {ControlKind::AutoRadioButton, kDynamic, "Dynamic", "", kChild, 0, 70, 112, 50, 10, 0},
    {ControlKind::LText, kIntervalLabel, "Interval", "", kChild | WS_GROUP, 0, 14, 128, 50, 8, 0},
    {ControlKind::ComboBox, kInterval, "", "", kTab | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 70, 126,
     100, 80, 0},
    {ControlKind::PushButton, kReset, "Reset", "", kTab, 0, 190, 126, 60, 14, 0},
    {ControlKind::Control, kLed, "", "Static", kChild | SS_BITMAP | SS_NOTIFY, 0, 14, 146, 16, 16,
     302},
    {ControlKind::Control, IDC_STATIC, "", "Static", kChild | SS_ETCHEDHORZ, 0, 7, 176, 261, 1, 0},
    {ControlKind::EditText, kNotes, "", "",
     kTab | WS_BORDER | ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL, 0, 14, 182, 160, 40, 0},
    {ControlKind::EditText, kLog, "", "", kTab | WS_BORDER | ES_MULTILINE | ES_READONLY, 0, 14, 230,
     160, 30, 0},
    {ControlKind::Control, kPageTree, "", "SysTreeView32", kTab | WS_BORDER, 0, 180, 182, 88, 80,
     0},
    {ControlKind::LText, kEnd, "End of page", "", kChild, 0, 14, 330, 100, 8, 0},
};

// The Japanese page: same ids, its own texts and a wider label column.
const ControlTemplate kPageControlsJa[] = {
    {ControlKind::GroupBox, kNetworkGroup, "ネットワーク", "", kChild, 0, 7, 7, 261, 60, 0},
    {ControlKind::LText, kHostLabel, "ホスト名", "", kChild | WS_GROUP, 0, 14, 20, 70, 8, 0},
    {ControlKind::EditText, kHost, "", "", kTab | WS_BORDER, 0, 90, 18, 95, 12, 0},
    {ControlKind::LText, kPortLabel, "ポート", "", kChild, 0, 14, 36, 70, 8, 0},
    {ControlKind::EditText, kPort, "", "", kTab | WS_BORDER | ES_NUMBER, 0, 90, 34, 40, 12, 0},
    {ControlKind::LText, IDC_STATIC, "パスワード", "", kChild, 0, 14, 52, 70, 8, 0},
    {ControlKind::EditText, kPassword, "", "", kTab | WS_BORDER | ES_PASSWORD, 0, 90, 50, 95, 12,
     0},
    {ControlKind::Control, kMacValue, "", "Static", kChild | SS_SUNKEN | SS_RIGHT, 0, 190, 18, 70,
     12, 0},
    {ControlKind::EditText, kReadOnly, "", "", kTab | WS_BORDER | ES_READONLY, 0, 190, 34, 70, 12,
     0},
    {ControlKind::GroupBox, kOptionsGroup, "オプション", "", kChild, 0, 7, 72, 261, 100, 0},
    {ControlKind::AutoCheckBox, kDhcp, "DHCPを使用する", "", kTab | WS_GROUP, 0, 14, 84, 80, 10, 0},
    {ControlKind::AutoRadioButton, kEnable, "有効", "", kTab | WS_GROUP, 0, 14, 98, 50, 10, 0},
    {ControlKind::AutoRadioButton, kDisable, "無効", "", kChild, 0, 70, 98, 50, 10, 0},
    {ControlKind::Control, kAuto, "自動", "Button", kChild | BS_AUTORADIOBUTTON, 0, 126, 98, 50, 10,
     0},
    {ControlKind::AutoRadioButton, kStatic, "静的", "", kTab | WS_GROUP, 0, 14, 112, 50, 10, 0},
    {ControlKind::AutoRadioButton, kDynamic, "動的", "", kChild, 0, 70, 112, 50, 10, 0},
    {ControlKind::LText, kIntervalLabel, "問い合わせ間隔", "", kChild | WS_GROUP, 0, 14, 128, 60, 8,
     0},
    {ControlKind::ComboBox, kInterval, "", "", kTab | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 80, 126,
     100, 80, 0},
    {ControlKind::PushButton, kReset, "リセット", "", kTab, 0, 190, 126, 60, 14, 0},
    {ControlKind::Control, kLed, "", "Static", kChild | SS_BITMAP | SS_NOTIFY, 0, 14, 146, 16, 16,
     302},
    {ControlKind::Control, IDC_STATIC, "", "Static", kChild | SS_ETCHEDHORZ, 0, 7, 176, 261, 1, 0},
    {ControlKind::EditText, kNotes, "", "",
     kTab | WS_BORDER | ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL, 0, 14, 182, 160, 40, 0},
    {ControlKind::EditText, kLog, "", "", kTab | WS_BORDER | ES_MULTILINE | ES_READONLY, 0, 14, 230,
     160, 30, 0},
    {ControlKind::Control, kPageTree, "", "SysTreeView32", kTab | WS_BORDER, 0, 180, 182, 88, 80,
     0},
    {ControlKind::LText, kEnd, "ページの終わり", "", kChild, 0, 14, 330, 100, 8, 0},
};

// The tree ends at 7 + 125 = 132 units, which leaves 295 of the dialog's 427 units to its right,
// enough for a page 275 wide. No row has the id IDOK or a default-button style, yet Enter in a
// page's edit still has to give the OK command.
const ControlTemplate kMainControls[] = {
    {ControlKind::Control, kTree, "", "SysTreeView32", kTab | WS_BORDER, 0, 7, 30, 125, 230, 0},
    {ControlKind::PushButton, kDefault, "Default", "", kTab, 0, 200, 270, 50, 14, 0},
    {ControlKind::PushButton, kApply, "Apply", "", kTab, 0, 255, 270, 50, 14, 0},
    {ControlKind::PushButton, kExit, "Exit", "", kTab, 0, 310, 270, 50, 14, 0},
    {ControlKind::PushButton, kHelp, "Help", "", kTab, 0, 365, 270, 50, 14, 0},
};

// Empty on purpose for the tests: the worker fills in the text while the dialog is open.
const ControlTemplate kStatusControlsEn[] = {
    {ControlKind::LText, kStatusText, "", "", kChild, 0, 25, 15, 191, 28, 0},
};

// Carries its text in the template, so the screenshot test can check the drawn characters without
// setting any. The 15 full-width characters take about 165 pixels at 11 pixels each, well within
// the label's 334.
const ControlTemplate kStatusControlsJa[] = {
    {ControlKind::LText, kStatusText, "パラメータを読み込んでいます。", "", kChild, 0, 25, 15, 191,
     28, 0},
};

// Takes the array by reference so that the length comes from its type. A plain pointer does not
// compile here, and a row added to a table is counted without further change.
template <size_t N>
constexpr size_t count(const ControlTemplate (&)[N]) {
  return N;
}

}  // namespace

// At 7/4 pixels to a unit, 275 by 347 units become 481 by 607 pixels. The page is taller than the
// main dialog's 290 units, hence WS_VSCROLL; the last label, at 330 with a height of 8, still ends
// inside the 347. The constants can be used from other sources because the header declares them
// extern; a namespace-scope const is otherwise local to its source.
const DialogTemplate kPageEnglish{
    kPage,           WS_CHILD | WS_VSCROLL, 0, "", "Times New Roman", 9, 0, 0, 275, 347,
    kPageControlsEn, count(kPageControlsEn)};
// The same id, size and styles as the English page; the face name is what leads to a font with
// Japanese glyphs.
const DialogTemplate kPageJapanese{
    kPage,           WS_CHILD | WS_VSCROLL, 0, "", "MS UI Gothic", 9, 0, 0, 275, 347,
    kPageControlsJa, count(kPageControlsJa)};
// A top-level window, so without WS_CHILD, and without a scroll bar of its own.
const DialogTemplate kMainEnglish{kMain,
                                  WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                  0,
                                  "Halwick",
                                  "Times New Roman",
                                  9,
                                  0,
                                  0,
                                  427,
                                  290,
                                  kMainControls,
                                  count(kMainControls)};
// 244 by 58 units give 427 by 102 pixels, since 101.5 rounds up. There is no WS_SYSMENU here,
// unlike in the main dialog.
const DialogTemplate kStatusEnglish{
    kStatus, WS_CAPTION, 0,   "Halwick", "Times New Roman", 8,
    0,       0,          244, 58,        kStatusControlsEn, count(kStatusControlsEn)};
// The values follow the same order as in the English one, whatever the column layout suggests: 8
// points, position 0, 0, size 244 by 58.
const DialogTemplate kStatusJapanese{
    kStatus, WS_CAPTION, 0,  "ハルウィック",    "MS Shell Dlg",          8, 0,
    0,       244,        58, kStatusControlsJa, count(kStatusControlsJa)};

}  // namespace sample
