#pragma once
// The numbers that pages and status dialogs speak in besides the style bits: message numbers,
// notification and scroll codes, virtual keys, message-box and folder-browser flags.
#include <cstdint>

#include "platform/window_styles.h"

namespace platform::ui {

// Style bits, IDOK, IDCANCEL and IDC_STATIC come from the header the resource scripts share.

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
inline constexpr uint16_t high_word(uintptr_t v) {
  return static_cast<uint16_t>((v >> 16) & 0xFFFF);
}

}  // namespace platform::ui
