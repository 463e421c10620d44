/*
 * Tells whether the watchdog device can be opened, and reads hexadecimal text; the two functions
 * share no state.
 */
#include "device/setup/setup.h"

#include <cctype>

#include "platform/device.h"

extern "C" {

int CheckWDTDriver() {
  platform::device::Handle device = platform::device::open("WDTDEV");
  if (!device.valid()) return 0;
  device.close();
  return 1;
}

uint32_t HexStrToLong(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // Skipped only before a digit: in "0xg" the 0 is read as the number and the x ends it.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(p[2])))
    p += 2;
  uint64_t value = 0;
  for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
    const int c = std::tolower(static_cast<unsigned char>(*p));
    value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    // Checked after each digit, so value stays below 2^36 and cannot wrap.
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(value);
}

}  // extern "C"
