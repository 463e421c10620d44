/*
 * Fills caller-supplied buffers with the system name, BIOS version, product name and serial
 * number. getOsVersion combines a replaceable version query with the WMI product type through a
 * fixed name table; getBiosVersion asks the SMBIOS driver first and WMI second; the other two use
 * WMI alone. The version query is shared by the whole process, so it must not be replaced while
 * another thread is in getOsVersion.
 */
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "device/ipmiaccess/brastow.h"
#include "device/sysinfo/quillon.h"
#include "device/sysinfo/quillon_internal.h"

namespace quillon {
namespace {

constexpr uint32_t kSmbiosIoctl = 0x810B3D40;
constexpr uint32_t kSmbiosRequestSize = 343;
constexpr uint32_t kBiosVersionOffset = 84;
constexpr int kWorkstation = 1;

bool kernel_version(OsVersion& version) {
  utsname name{};
  if (uname(&name) != 0) return false;
  unsigned major = 0;
  unsigned minor = 0;
  // A release such as "5.15.0-generic" gives 5 and 15; the rest is ignored, but both numbers must
  // be there.
  if (std::sscanf(name.release, "%u.%u", &major, &minor) != 2) return false;
  version = OsVersion{major, minor, "", false};
  return true;
}

VersionQuery& version_query() {
  static VersionQuery query = kernel_version;
  return query;
}

}  // namespace

// An empty query restores the default, so version_query() never holds one that cannot be called.
void set_version_query(VersionQuery query) {
  version_query() = query ? std::move(query) : VersionQuery(kernel_version);
}

// Only type 1 is a workstation; any other value, a negative reader result included, takes the
// server name. Versions outside the table, such as 5.3 or 10.0, give plain "Windows" or "Windows
// Server".
std::string os_product_name(const OsVersion& v, int product_type) {
  const bool workstation = product_type == kWorkstation;
  if (v.major == 5) {
    switch (v.minor) {
      case 0:
        return "Windows 2000";
      case 1:
        return "Windows XP";
      case 2:
        if (workstation) return "Windows XP";
        return v.server_r2 ? "Windows Server 2003 R2" : "Windows Server 2003";
      default:
        break;
    }
  } else if (v.major == 6 && v.minor == 0) {
    return workstation ? "Windows Vista" : "Windows Server 2008";
  } else if (v.major == 6 && v.minor == 1) {
    return workstation ? "Windows 7" : "Windows Server 2008 R2";
  }
  return workstation ? "Windows" : "Windows Server";
}

}  // namespace quillon

using namespace quillon;

extern "C" {

int getOsVersion(char* buffer, uint32_t length) {
  if (buffer == nullptr || length == 0) return -2;
  OsVersion version;
  if (!version_query()(version)) return -1;
  // The product type only matters where the table depends on it.
  const bool same_for_both = version.major == 5 && version.minor <= 1;
  const int product_type = same_for_both ? 0 : getProductType();
  const std::string text = os_product_name(version, product_type) + " " + version.service_pack;
  // The terminator needs a byte too: a text of 24 characters requires a length of 25. Nothing is
  // written when it does not fit.
  if (text.size() >= length) return -3;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 0;
}

int getBiosVersion(char* buffer, int length) {
  if (buffer == nullptr || length <= 0) return -2;
  std::vector<uint8_t> request(kSmbiosRequestSize, 0);
  std::vector<uint8_t> reply(kSmbiosRequestSize, 0);
  uint32_t returned = 0;
  if (smbiosAccess(kSmbiosIoctl, request.data(), kSmbiosRequestSize, reply.data(),
                   kSmbiosRequestSize, &returned) == 0) {
    const char* text = reinterpret_cast<const char*>(reply.data() + kBiosVersionOffset);
    // The reply need not contain a terminator, so the search stops after the 343 - 84 = 259 bytes
    // that remain.
    copy_text(buffer, length,
              std::string(text, strnlen(text, kSmbiosRequestSize - kBiosVersionOffset)));
    return 0;
  }
  return getWin32_BIOS(buffer, length, BiosProperty::Version) < 0 ? -1 : 0;
}

int getProductName(char* buffer, int length) {
  if (buffer == nullptr || length <= 0) return -1;
  return getWin32_ComputerSystemProduct(buffer, length) < 0 ? -1 : 0;
}

int getSerialNumber(char* buffer, int length) {
  if (buffer == nullptr || length <= 0) return -1;
  return getWin32_BIOS(buffer, length, BiosProperty::SerialNumber) < 0 ? -1 : 0;
}

}  // extern "C"
