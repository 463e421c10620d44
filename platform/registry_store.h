#pragma once
// The registry's file: $HALWICK_SYSROOT/registry/HKLM, plain text, one section per key:
//
//   [SOFTWARE\QYX\HALWICK]
//   "PathName"="/opt/halwick"
//   "Level"=dword:0000002a
//
// A key's section holds its values in the order they were made; every key, parents included,
// has a section of its own. Inside quotes, \\, \" and \xHH (any control byte) are escaped.
// Readers read the file without a lock: it is only ever replaced whole by rename. Writers take
// flock on registry/HKLM.lock, re-read, change and replace.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform::registry::store {

struct StoredValue {
  std::string name;
  Value value;
};

struct StoredKey {
  std::string path;  // as first created
  std::vector<StoredValue> values;
};

// Keyed by the folded path, so lookups ignore case and children sort after their parent.
using Store = std::map<std::string, StoredKey>;

// Every reader reads the file whole: a store larger than this is neither read nor written.
inline constexpr std::size_t kMaxStoreBytes = 1 << 20;

std::string fold(const std::string& text);

// The components of a key path; false when one is empty or holds a control character.
bool split_path(const std::string& path, std::vector<std::string>& out);

std::string serialise(const Store& store);
bool parse(const std::string& text, Store& out);

// Reads the current store (empty when the file does not exist yet).
Status load(Store& out);

// Runs change on the current store under the writers' lock and replaces the file when change
// returns Ok and sets changed.
Status modify(const std::function<Status(Store&, bool& changed)>& change);

}  // namespace platform::registry::store
