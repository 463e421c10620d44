// SMBIOS and WMI of a real server, from the SMBIOS tables: the SMBIOS driver's BIOS version
// request, and the root\CIMV2 classes the system reads. There is no IPMI WMI provider, so IPMI
// requests take the driver.
#include <algorithm>

#include "platform/device_backend.h"
#include "platform/smbios_tables.h"
#include "platform/wmi_provider.h"

namespace platform::device {
namespace {

constexpr uint32_t kSmbiosRead = 0x810B3D40;
constexpr size_t kBiosVersionOffset = 84;

// The reply layout the system reads: the BIOS version as a terminated text at byte 84.
Handler smbios_handler(std::string version) {
  return [version](uint32_t code, const std::vector<uint8_t>&, uint32_t output_size) {
    if (code != kSmbiosRead) return IoctlReply{};
    std::vector<uint8_t> out(std::max<size_t>(output_size, kBiosVersionOffset + version.size() + 1),
                             0);
    std::copy(version.begin(), version.end(), out.begin() + kBiosVersionOffset);
    out.resize(output_size);
    return IoctlReply{true, std::move(out)};
  };
}

Handler wmi_handler(const smbios::Identity& identity) {
  wmi::MachineProvider::Machine machine;
  machine.ipmi_present = false;
  machine.bios_version = identity.bios_version.value_or("");
  machine.product_name = identity.product_name.value_or("");
  machine.serial_number = identity.serial_number.value_or("");
  return wmi::make_device_handler(std::make_shared<wmi::MachineProvider>(machine));
}

}  // namespace

std::unique_ptr<Connection> open_from_tables(const std::string& name) {
  if (name != "SMBIOS" && name != wmi::kDeviceName) return nullptr;
  const auto identity = smbios::read_identity();
  if (!identity) {
    note("[ERROR] SMBIOS: neither /sys/firmware/dmi/tables nor /sys/class/dmi/id can be read");
    return nullptr;
  }
  if (name == wmi::kDeviceName) return std::make_unique<HandlerConnection>(wmi_handler(*identity));
  // A table without a BIOS version is a machine without the driver: the system asks WMI.
  if (!identity->bios_version) return nullptr;
  return std::make_unique<HandlerConnection>(smbios_handler(*identity->bios_version));
}

}  // namespace platform::device
