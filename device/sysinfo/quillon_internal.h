#pragma once
// Pieces of libQuillon that its own files share (and its tests reach).
#include <cstdint>
#include <functional>
#include <string>

#include "device/ipmiaccess/brastow.h"

namespace quillon {

// What the operating system's version query answers.
struct OsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  std::string service_pack;  // empty when there is none
  bool server_r2 = false;    // the R2 system metric
};

// The version query: false when it fails. Replaceable, so every row of the name table can be
// reached; the default reads the running kernel's release.
using VersionQuery = std::function<bool(OsVersion&)>;
void set_version_query(VersionQuery query);

// Results of the WMI readers: the step codes of the IPMI access library's WMI functions
// (kLocatorFailed to kQueryFailed), or the property that could not be read.
enum PropertyFailed : int {
  kBiosVersionFailed = -14,
  kProductNameFailed = -15,
  kProductTypeFailed = -16,
  kSerialNumberFailed = -17,
};

enum class BiosProperty { Version, SerialNumber };

int getWin32_BIOS(char* buffer, int length, BiosProperty property);
int getWin32_ComputerSystemProduct(char* buffer, int length);
// ProductType of the operating system (1 workstation), or a negative reader result.
int getProductType();

// The product name that the version table gives.
std::string os_product_name(const OsVersion& version, int product_type);

// Copies at most length - 1 bytes of text (never a partial character) and terminates.
void copy_text(char* buffer, int length, const std::string& text);

}  // namespace quillon
