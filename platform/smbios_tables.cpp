/*
 * Turns the raw SMBIOS table into structures and takes three identity strings from them.
 * read_identity loads the table file, parse_table copies it into Structure values that no longer
 * refer to the buffer, and identity_of looks the strings up through string_at. The id files are
 * read only when the table file cannot be. The sysfs root is shared state under a mutex, so a new
 * root counts for the paths built after it is set.
 */
#include "platform/smbios_tables.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/fork_safe_mutex.h"
#include "platform/unique_fd.h"

namespace platform::smbios {
namespace {

constexpr uint8_t kBiosInformation = 0;
constexpr uint8_t kSystemInformation = 1;
constexpr uint8_t kEndOfTable = 127;
constexpr size_t kHeaderSize = 4;
constexpr size_t kBiosVersion = 0x05;
constexpr size_t kProductName = 0x05;
constexpr size_t kSerialNumber = 0x07;
// Tables of real machines hold some kilobytes; a bigger file is cut here.
constexpr size_t kMaxTable = 1u << 20;
constexpr size_t kMaxIdFile = 4096;

ForkSafeMutex g_root_mutex;
std::string g_root;

std::string sysfs_root() {
  std::lock_guard lock(g_root_mutex);
  // Returned as a copy, so callers open and read files without holding the mutex.
  return g_root.empty() ? "/sys" : g_root;
}

// At most limit bytes of a file; nothing when it cannot be opened or read.
std::optional<std::string> read_file(const std::string& path, size_t limit) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::string data;
  char buffer[4096];
  while (data.size() < limit) {
    const ssize_t n = ::read(fd.get(), buffer, std::min(sizeof buffer, limit - data.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

// A file of class/dmi/id: the text without its line feed.
std::optional<std::string> read_id_file(const std::string& name) {
  auto text = read_file(sysfs_root() + "/class/dmi/id/" + name, kMaxIdFile);
  if (text && !text->empty() && text->back() == '\n') text->pop_back();
  return text;
}

}  // namespace

std::optional<std::string> Structure::string_at(size_t offset) const {
  if (offset >= formatted.size()) return std::nullopt;
  const uint8_t number = formatted[offset];
  if (number == 0 || number > strings.size()) return std::nullopt;
  return strings[number - 1];
}

std::vector<Structure> parse_table(const uint8_t* table, size_t size) {
  std::vector<Structure> structures;
  if (table == nullptr) return structures;
  size_t pos = 0;
  // The subtraction cannot wrap: pos starts at 0 and later becomes end + 2, where end + 1 < size
  // held.
  while (size - pos >= kHeaderSize) {
    const uint8_t length = table[pos + 1];
    if (length < kHeaderSize || length > size - pos) break;
    // The string set runs from the formatted area's end to two NULs in a row.
    const size_t strings = pos + length;
    // For the bytes "A", NUL, "B", NUL, NUL the scan stops at index 3, the NUL that ends "B". With
    // no strings, the two NULs follow the formatted area directly and end stays equal to strings.
    size_t end = strings;
    while (end + 1 < size && (table[end] != 0 || table[end + 1] != 0)) ++end;
    if (end + 1 >= size) break;
    Structure s;
    s.type = table[pos];
    s.handle = static_cast<uint16_t>(table[pos + 2] | table[pos + 3] << 8);
    s.formatted.assign(table + pos, table + strings);
    for (size_t i = strings; i < end;) {
      // The NUL of the last string lies at end, outside the range, so the bound is what stops the
      // scan there.
      const size_t n = ::strnlen(reinterpret_cast<const char*>(table + i), end - i);
      s.strings.emplace_back(reinterpret_cast<const char*>(table + i), n);
      i += n + 1;
    }
    structures.push_back(std::move(s));
    // Looks at the stored copy because s has been moved from; the end-of-table structure itself
    // stays in the result.
    if (structures.back().type == kEndOfTable) break;
    pos = end + 2;
  }
  return structures;
}

Identity identity_of(const std::vector<Structure>& structures) {
  Identity identity;
  bool bios_seen = false;
  bool system_seen = false;
  for (const Structure& s : structures) {
    // The first structure of a type decides even when it lacks the string: a later one does not
    // fill the gap.
    if (s.type == kBiosInformation && !bios_seen) {
      bios_seen = true;
      identity.bios_version = s.string_at(kBiosVersion);
    } else if (s.type == kSystemInformation && !system_seen) {
      system_seen = true;
      identity.product_name = s.string_at(kProductName);
      identity.serial_number = s.string_at(kSerialNumber);
    }
  }
  return identity;
}

std::optional<Identity> read_identity() {
  if (auto table = read_file(sysfs_root() + "/firmware/dmi/tables/DMI", kMaxTable)) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(table->data());
    // A table that was read is final: even an empty one gives an Identity without values, not a
    // look at the id files.
    return identity_of(parse_table(bytes, table->size()));
  }
  // The table is root's alone; most of these files are readable by anyone.
  Identity identity{read_id_file("bios_version"), read_id_file("product_name"),
                    read_id_file("product_serial")};
  if (!identity.bios_version && !identity.product_name && !identity.serial_number) {
    return std::nullopt;
  }
  return identity;
}

void set_sysfs_root(const std::string& root) {
  std::lock_guard lock(g_root_mutex);
  g_root = root;
}

}  // namespace platform::smbios
