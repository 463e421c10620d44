#pragma once
// libQuillon: the operating system's product name, the BIOS version, the product name and the
// serial number of the machine.
#include <cstdint>

#include "platform/export.h"

extern "C" {

// "<name> <service pack>": 0, -1 (version query failed), -2 (no buffer) or -3 (does not fit).
HALWICK_EXPORT int getOsVersion(char* buffer, uint32_t length);
// 0, -1 (SMBIOS driver and WMI both failed) or -2 (no buffer).
HALWICK_EXPORT int getBiosVersion(char* buffer, int length);
// 0 or -1 (no buffer, or the WMI read failed).
HALWICK_EXPORT int getProductName(char* buffer, int length);
HALWICK_EXPORT int getSerialNumber(char* buffer, int length);

}  // extern "C"
