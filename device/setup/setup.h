#pragma once
// libsetup: helpers for the installation.
#include <cstdint>

#include "platform/export.h"

extern "C" {

// 1 when the watchdog-timer device can be opened, else 0.
HALWICK_EXPORT int CheckWDTDriver();
// The text read as an unsigned 32-bit hexadecimal number: leading blanks and a "0x" prefix
// are allowed, reading stops at the first non-hexadecimal character, a value past 32 bits
// gives 0xFFFFFFFF; 0 when there is no digit.
HALWICK_EXPORT uint32_t HexStrToLong(const char* text);

}  // extern "C"
