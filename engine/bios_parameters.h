#pragma once
// The BIOS parameter area that the BMC keeps for the BIOS: three banks (0 current, 1 after the
// next reboot, 2 default) read byte by byte; every write goes to bank 1. The byte codes of the
// serial ports, console redirection, POST-end controls and power controls.
#include <cstdint>

#include "platform/export.h"

extern "C" {

HALWICK_EXPORT int getBios_Signature();
HALWICK_EXPORT int getBios_areaValid();
HALWICK_EXPORT int getBios_inProgress(uint8_t* progress);
HALWICK_EXPORT int setBios_inProgress(uint8_t value);

HALWICK_EXPORT int getBios_PostEndCtrl(uint8_t bank, uint32_t* a, uint32_t* b, uint32_t* c);
HALWICK_EXPORT int setBios_PostEndCtrl(uint32_t a, int b, uint32_t c);

// block[3] (standby power saving) and block[4] (advanced fan control), each only when the
// machine supports it.
HALWICK_EXPORT int getBios_PowerCtrl(uint8_t bank, uint32_t* block);
HALWICK_EXPORT int setBios_PowerCtrl(const uint32_t* block);
HALWICK_EXPORT int getBios_StandbyPwSv(uint8_t bank);

HALWICK_EXPORT int getBios_SerialConf(uint8_t bank, uint8_t offset, uint32_t* sw, uint32_t* address,
                                      uint32_t* interrupt);
HALWICK_EXPORT int setBios_SerialConf(uint8_t offset, uint32_t sw, uint32_t address, int interrupt);

// Eight fields f0 to f7.
HALWICK_EXPORT int getBios_RedrctConf(uint8_t bank, uint32_t* fields);
HALWICK_EXPORT int setBios_RedrctConf(const uint32_t* fields);

}  // extern "C"

namespace engine {

inline constexpr uint8_t kBiosBankCurrent = 0;
inline constexpr uint8_t kBiosBankNext = 1;
inline constexpr uint8_t kBiosBankDefault = 2;
inline constexpr int kBiosBanks = 3;

inline constexpr uint8_t kBiosSignatureOffset = 0;
inline constexpr uint8_t kBiosStatusOffset = 2;
inline constexpr uint8_t kBiosSerialAOffset = 4;
inline constexpr uint8_t kBiosSerialBOffset = 5;
inline constexpr uint8_t kBiosRedirectionOffset = 6;  // 6, 7, 8
inline constexpr uint8_t kBiosPostEndOffset = 9;
inline constexpr uint8_t kBiosPowerOffset = 10;

inline constexpr uint8_t kBiosSignature = 0x5A;
inline constexpr uint8_t kBiosAreaValid = 0x01;
inline constexpr uint8_t kBiosBeingChanged = 0x04;
inline constexpr uint32_t kBiosBeingChangedWaitMs = 5000;

inline constexpr int kRedirectionFields = 8;

int readBiosByte(uint8_t bank, uint8_t offset, uint8_t* value);
int writeBiosByte(uint8_t offset, uint8_t value);

// The byte codes, one pair per item: decode fills the caller's fields from a byte, encode builds
// the byte from them.
struct SerialPort {
  uint32_t sw, address, interrupt;
};
SerialPort decodeSerialPort(uint8_t value);
uint8_t encodeSerialPort(const SerialPort& port);

void decodeRedirection(const uint8_t bytes[3], uint32_t fields[kRedirectionFields]);
void encodeRedirection(const uint32_t fields[kRedirectionFields], uint8_t bytes[3]);

struct PostEnd {
  uint32_t a, b, c;
};
PostEnd decodePostEnd(uint8_t value);
uint8_t encodePostEnd(const PostEnd& controls);

}  // namespace engine
