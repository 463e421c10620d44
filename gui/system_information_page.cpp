/*
 * Fills the page with the version texts when the dialog is initialised.
 */
#include "gui/system_information_page.h"

#include <cstring>

#include "engine/machine_info.h"
#include "gui/resources/ids/system_information_ids.h"

namespace {

// The SDR version text begins with "SDR Version ".
constexpr size_t kSdrPrefixLength = 12;
constexpr size_t kTextSize = 256;

}  // namespace

CSystemInformation::CSystemInformation() : CSettingsPage(IDD_SYSTEM_INFORMATION) {}

bool CSystemInformation::on_init_dialog() {
  // Zeroed, so a text left unwritten shows as empty; strnlen stops at 256 bytes even without a
  // terminator.
  char firmware[kTextSize] = {};
  char auxiliary[kTextSize] = {};
  char sdr[kTextSize] = {};
  char bios[kTextSize] = {};
  str_FwVersion(firmware, auxiliary);
  str_SdrVersion(sdr);
  str_BiosVersion(bios);
  const size_t sdrLength = strnlen(sdr, kTextSize);
  set_text(IDC_BMC_FIRMWARE_VERSION_VALUE, std::string(firmware, strnlen(firmware, kTextSize)));
  set_text(IDC_BOOT_FIRMWARE_VERSION_VALUE, std::string(auxiliary, strnlen(auxiliary, kTextSize)));
  set_text(IDC_BIOS_VERSION_VALUE, std::string(bios, strnlen(bios, kTextSize)));
  // "SDR Version 1.05" has 16 characters and shows as "1.05"; a text of 12 or fewer shows as
  // empty.
  set_text(IDC_SDR_VERSION_VALUE,
           sdrLength > kSdrPrefixLength
               ? std::string(sdr + kSdrPrefixLength, sdrLength - kSdrPrefixLength)
               : std::string());
  return true;
}
