#pragma once
// The SMBIOS structure table as Linux shows it in sysfs (/sys/firmware/dmi/tables/DMI), and the
// machine's identity read from it (or from /sys/class/dmi/id when the table cannot be read).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::smbios {

// One structure: its header, its formatted area (header included) and its strings.
struct Structure {
  uint8_t type = 0;
  uint16_t handle = 0;
  std::vector<uint8_t> formatted;
  std::vector<std::string> strings;

  // The string that the byte at offset of the formatted area names (strings count from 1);
  // nothing when the byte is outside the area, 0, or names a string that is not there.
  HALWICK_EXPORT std::optional<std::string> string_at(size_t offset) const;
};

// The structures of a table, in order. Stops at the end-of-table structure, or before the
// first structure that does not fit whole inside the table; never reads outside it.
HALWICK_EXPORT std::vector<Structure> parse_table(const uint8_t* table, size_t size);

// What the system asks of the machine.
struct Identity {
  std::optional<std::string> bios_version;   // BIOS Information, BIOS Version
  std::optional<std::string> product_name;   // System Information, Product Name
  std::optional<std::string> serial_number;  // System Information, Serial Number
};

// The first BIOS Information and System Information structures of a table.
HALWICK_EXPORT Identity identity_of(const std::vector<Structure>& structures);

// The machine's identity from the table under the sysfs root, else from the files of
// class/dmi/id; nothing when neither can be read.
HALWICK_EXPORT std::optional<Identity> read_identity();

// The sysfs root ("/sys"); tests point it at a folder of their own. Empty restores "/sys".
HALWICK_EXPORT void set_sysfs_root(const std::string& root);

}  // namespace platform::smbios
