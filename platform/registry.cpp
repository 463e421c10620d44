/*
 * Keeps a tree of named, typed values that callers read and change through key objects. A key
 * object holds just a path, so an operation loads the store afresh and looks the path up again,
 * and a key deleted in the meantime gives NotFound. Reads work on a private copy from store::load.
 * Edits hand store::modify a callback, which must return Ok and set changed for anything to be
 * written.
 */
#include "platform/registry.h"

#include <algorithm>
#include <exception>

#include "platform/registry_store.h"

namespace platform::registry {
namespace {

using store::Store;
using store::StoredKey;
using store::StoredValue;

// The returned pointer leads into s and is good only as long as that store and its entry live.
StoredKey* find_key(Store& s, const std::string& path) {
  auto it = s.find(store::fold(path));
  return it == s.end() ? nullptr : &it->second;
}

// Value names match without case by a linear scan, so the vector can keep creation order.
StoredValue* find_value(StoredKey& key, const std::string& name) {
  const std::string folded = store::fold(name);
  for (StoredValue& v : key.values) {
    if (store::fold(v.name) == folded) return &v;
  }
  return nullptr;
}

// Runs read on the key's current values; NotFound when the key is gone.
template <typename Read>
Status read_key(const std::string& path, Read read) {
  Store s;
  const Status status = store::load(s);
  if (status != Status::Ok) return status;
  StoredKey* key = find_key(s, path);
  if (key == nullptr) return Status::NotFound;
  // Copying results out can throw, for instance when memory runs out; callers get a status instead
  // of an exception.
  try {
    return read(*key);
  } catch (const std::exception&) {
    return Status::IoError;
  }
}

Status set_value(const std::string& path, const std::string& name, Value value) {
  return store::modify([&](Store& s, bool& changed) {
    StoredKey* key = find_key(s, path);
    if (key == nullptr) return Status::NotFound;  // deleted since it was opened
    if (StoredValue* v = find_value(*key, name)) {
      // Compare before the move below empties value. The variant's type counts too: text "1" and
      // dword 1 differ. An equal value leaves changed false, so the file is not rewritten, and an
      // existing name keeps its first spelling.
      changed = v->value != value;
      v->value = std::move(value);
    } else {
      key->values.push_back({name, std::move(value)});
      changed = true;
    }
    return Status::Ok;
  });
}

}  // namespace

Status Key::open(const std::string& path, Key& out) {
  std::vector<std::string> parts;
  if (!store::split_path(path, parts)) return Status::NotFound;
  return read_key(path, [&](const StoredKey& key) {
    // Takes the stored spelling rather than the caller's; on failure out keeps its old path.
    out.path_ = key.path;
    return Status::Ok;
  });
}

Status Key::create(const std::string& path, Key& out) {
  std::vector<std::string> parts;
  if (!store::split_path(path, parts)) return Status::IoError;
  std::string created;
  const Status status = store::modify([&](Store& s, bool& changed) {
    // A part that exists keeps the case it was first given.
    std::string current;
    for (const std::string& part : parts) {
      // Builds on the stored spelling of the parent. With "SOFTWARE" stored, creating
      // "software\New" first finds "SOFTWARE", then adds "SOFTWARE\New".
      std::string next = current.empty() ? part : current + '\\' + part;
      if (StoredKey* key = find_key(s, next)) {
        current = key->path;
        continue;
      }
      s.emplace(store::fold(next), StoredKey{next, {}});
      current = std::move(next);
      changed = true;
    }
    created = current;
    return Status::Ok;
  });
  // Set only after modify has succeeded, so a failed write never leaves out naming a key that was
  // not stored.
  if (status == Status::Ok) out.path_ = created;
  return status;
}

Status Key::get(const std::string& name, Value& out) const {
  return read_key(path_, [&](StoredKey& key) {
    const StoredValue* v = find_value(key, name);
    if (v == nullptr) return Status::NotFound;
    out = v->value;
    return Status::Ok;
  });
}

Status Key::get_string(const std::string& name, std::string& out) const {
  // Reading into a local keeps out untouched on NotFound or WrongType; types are never converted.
  Value v;
  const Status status = get(name, v);
  if (status != Status::Ok) return status;
  const auto* text = std::get_if<std::string>(&v);
  if (text == nullptr) return Status::WrongType;
  out = *text;
  return Status::Ok;
}

Status Key::get_dword(const std::string& name, uint32_t& out) const {
  Value v;
  const Status status = get(name, v);
  if (status != Status::Ok) return status;
  const auto* dword = std::get_if<uint32_t>(&v);
  if (dword == nullptr) return Status::WrongType;
  out = *dword;
  return Status::Ok;
}

Status Key::set_string(const std::string& name, const std::string& value) {
  return set_value(path_, name, value);
}

Status Key::set_dword(const std::string& name, uint32_t value) {
  return set_value(path_, name, value);
}

Status Key::delete_value(const std::string& name) {
  return store::modify([&](Store& s, bool& changed) {
    StoredKey* key = find_key(s, path_);
    if (key == nullptr) return Status::NotFound;
    const std::string folded = store::fold(name);
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const StoredValue& v) { return store::fold(v.name) == folded; });
    // NotFound covers a missing value as well as a missing key, and nothing is written.
    if (it == key->values.end()) return Status::NotFound;
    key->values.erase(it);
    changed = true;
    return Status::Ok;
  });
}

Status Key::value_names(std::vector<std::string>& out) const {
  return read_key(path_, [&](const StoredKey& key) {
    out.clear();
    for (const StoredValue& v : key.values) out.push_back(v.name);
    return Status::Ok;
  });
}

Status Key::subkey_names(std::vector<std::string>& out) const {
  Store s;
  const Status status = store::load(s);
  if (status != Status::Ok) return status;
  // The trailing backslash keeps out the key itself and siblings: for "a" the prefix "a\" matches
  // "a\b" but not "ab".
  const std::string prefix = store::fold(path_) + '\\';
  // Without this check a missing key would look like one with no subkeys.
  if (find_key(s, path_) == nullptr) return Status::NotFound;
  try {
    out.clear();
    for (auto it = s.lower_bound(prefix); it != s.end() && it->first.starts_with(prefix); ++it) {
      // Cutting the unfolded path by the folded prefix's size relies on fold keeping the length.
      const std::string rest = it->second.path.substr(prefix.size());
      // Direct children only: under "A", the path "A\B\C" leaves "B\C" and is skipped, while "A\B"
      // gives "B".
      if (rest.find('\\') == std::string::npos) out.push_back(rest);
    }
  } catch (const std::exception&) {
    return Status::IoError;
  }
  return Status::Ok;
}

Status delete_key(const std::string& path) {
  std::vector<std::string> parts;
  if (!store::split_path(path, parts)) return Status::NotFound;
  return store::modify([&](Store& s, bool& changed) {
    const std::string folded = store::fold(path);
    auto it = s.find(folded);
    if (it == s.end()) return Status::NotFound;
    s.erase(it);
    // Descendants share the prefix, so they lie together (not always right after the key:
    // "a b" sorts between "a" and "a\\b").
    const std::string prefix = folded + '\\';
    // With "a", "a b", "a\b" and "a\b\c" stored, deleting "a" starts here at "a\b" and removes the
    // last two; "a b" stays.
    auto first = s.lower_bound(prefix);
    auto last = first;
    while (last != s.end() && last->first.starts_with(prefix)) ++last;
    s.erase(first, last);
    changed = true;
    return Status::Ok;
  });
}

}  // namespace platform::registry
