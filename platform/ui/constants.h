#pragma once
// The numbers that dialog templates, pages and status dialogs speak in: window and control
// style bits, message numbers, notification and scroll codes, message-box flags and the
// standard command ids. The values are the ones the templates and the program's code carry.
#include <cstdint>

namespace platform::ui {

// Window styles.
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t WS_GROUP = 0x00020000;       // controls: starts a group
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;  // windows: the same bit
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CHILD = 0x40000000;

// Edit styles.
constexpr uint32_t ES_CENTER = 0x0001;
constexpr uint32_t ES_RIGHT = 0x0002;
constexpr uint32_t ES_MULTILINE = 0x0004;
constexpr uint32_t ES_PASSWORD = 0x0020;
constexpr uint32_t ES_READONLY = 0x0800;
constexpr uint32_t ES_WANTRETURN = 0x1000;
constexpr uint32_t ES_NUMBER = 0x2000;

// Button styles (the low four bits are the button type).
constexpr uint32_t BS_PUSHBUTTON = 0;
constexpr uint32_t BS_DEFPUSHBUTTON = 1;
constexpr uint32_t BS_CHECKBOX = 2;
constexpr uint32_t BS_AUTOCHECKBOX = 3;
constexpr uint32_t BS_RADIOBUTTON = 4;
constexpr uint32_t BS_GROUPBOX = 7;
constexpr uint32_t BS_AUTORADIOBUTTON = 9;
constexpr uint32_t BS_TYPEMASK = 0x0F;

// Static styles (the low five bits are the static type).
constexpr uint32_t SS_LEFT = 0x00;
constexpr uint32_t SS_CENTER = 0x01;
constexpr uint32_t SS_RIGHT = 0x02;
constexpr uint32_t SS_ICON = 0x03;
constexpr uint32_t SS_BLACKFRAME = 0x07;
constexpr uint32_t SS_BITMAP = 0x0E;
constexpr uint32_t SS_ETCHEDHORZ = 0x10;
constexpr uint32_t SS_TYPEMASK = 0x1F;
constexpr uint32_t SS_NOTIFY = 0x0100;
constexpr uint32_t SS_SUNKEN = 0x1000;

// Combo box styles (the low two bits are the type).
constexpr uint32_t CBS_DROPDOWN = 2;
constexpr uint32_t CBS_DROPDOWNLIST = 3;

// Messages.
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_VSCROLL = 0x0115;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_USER = 0x0400;

// Notification codes carried in the high word of a WM_COMMAND wParam. Tree selection changes
// travel the same way here, so every control notification has one path.
constexpr uint16_t BN_CLICKED = 0;
constexpr uint16_t CBN_SELCHANGE = 1;
constexpr uint16_t EN_KILLFOCUS = 0x0200;
constexpr uint16_t TVN_SELCHANGED = 0xFE6E;  // -402 as a 16-bit code

// Scroll-bar commands (low word of a WM_VSCROLL wParam; the high word carries the thumb
// position for SB_THUMBTRACK and SB_THUMBPOSITION).
constexpr uint16_t SB_LINEUP = 0;
constexpr uint16_t SB_LINEDOWN = 1;
constexpr uint16_t SB_PAGEUP = 2;
constexpr uint16_t SB_PAGEDOWN = 3;
constexpr uint16_t SB_THUMBPOSITION = 4;
constexpr uint16_t SB_THUMBTRACK = 5;
constexpr uint16_t SB_TOP = 6;
constexpr uint16_t SB_BOTTOM = 7;
constexpr uint16_t SB_ENDSCROLL = 8;

// Virtual keys.
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_ESCAPE = 0x1B;

// Command ids and message-box answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_STATIC = -1;

// Message-box flags.
constexpr uint32_t MB_OK = 0x00000000;
constexpr uint32_t MB_OKCANCEL = 0x00000001;
constexpr uint32_t MB_TYPEMASK = 0x0000000F;
constexpr uint32_t MB_ICONERROR = 0x00000010;
constexpr uint32_t MB_ICONQUESTION = 0x00000020;
constexpr uint32_t MB_ICONWARNING = 0x00000030;
constexpr uint32_t MB_ICONINFORMATION = 0x00000040;
constexpr uint32_t MB_ICONMASK = 0x000000F0;
constexpr uint32_t MB_DEFBUTTON2 = 0x00000100;
constexpr uint32_t MB_DEFMASK = 0x00000F00;
constexpr uint32_t MB_TOPMOST = 0x00040000;

// Folder-browser flags.
constexpr uint32_t BIF_RETURNONLYFSDIRS = 0x0001;
constexpr uint32_t BIF_NEWDIALOGSTYLE = 0x0040;

inline constexpr uintptr_t make_wparam(uint16_t low, uint16_t high) {
  return static_cast<uintptr_t>(low) | (static_cast<uintptr_t>(high) << 16);
}
inline constexpr uint16_t low_word(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline constexpr uint16_t high_word(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }

}  // namespace platform::ui
