#pragma once
// HKEY_LOCAL_MACHINE stand-in: a file-backed store under $HALWICK_SYSROOT/registry.
// Keys are backslash-separated paths ("SOFTWARE\QYX\HALWICK"), compared without case as on
// Windows. Values are typed (string or DWORD). Every change re-reads the store and replaces it
// atomically under a lock, so several processes never lose each other's values.
// A path with an empty part or a control character names no key: open gives NotFound, create
// IoError. A store file that cannot be parsed gives IoError and is never overwritten.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/export.h"

namespace platform::registry {

enum class Status { Ok, NotFound, WrongType, IoError };

using Value = std::variant<std::string, uint32_t>;

class HALWICK_EXPORT Key {
 public:
  // Opens an existing key; a missing key is NotFound (reading never creates a key).
  static Status open(const std::string& path, Key& out);
  // Opens a key, creating it and its parents when missing.
  static Status create(const std::string& path, Key& out);

  Status get_string(const std::string& name, std::string& out) const;
  Status get_dword(const std::string& name, uint32_t& out) const;
  Status get(const std::string& name, Value& out) const;
  Status set_string(const std::string& name, const std::string& value);
  Status set_dword(const std::string& name, uint32_t value);
  Status delete_value(const std::string& name);
  Status value_names(std::vector<std::string>& out) const;
  Status subkey_names(std::vector<std::string>& out) const;

  const std::string& path() const { return path_; }
  bool valid() const { return !path_.empty(); }

 private:
  std::string path_;
};

// Removes a key with its values and subkeys.
HALWICK_EXPORT Status delete_key(const std::string& path);

}  // namespace platform::registry
