/*
 * Keeps named values in one JSON object in memory and writes the whole object to a file after each
 * set or erase. Between begin_change() and end_change() such writes form a unit: the first one
 * saves a copy of the old values, and if any write fails, end_change() puts the copy back and
 * returns false. Outside a change a setter only reports whether its own write worked.
 */
#include "sim/state_store.h"

#include <fcntl.h>
#include <json-c/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/sysroot.h"

namespace sim {

StateStore::StateStore(const std::string& profile)
    : path_(platform::sysroot_path("bmcsim/" + profile + ".state.json")), values_(nullptr) {
  json_object* loaded = json_object_from_file(path_.c_str());
  // A file that is absent, unreadable or not an object means an empty start.
  if (loaded != nullptr && json_object_is_type(loaded, json_type_object)) {
    values_ = loaded;
  } else {
    if (loaded != nullptr) json_object_put(loaded);
    values_ = json_object_new_object();
  }
}

StateStore::~StateStore() {
  // json_object_put accepts null, so no check is needed when no copy is held.
  json_object_put(before_change_);
  json_object_put(values_);
}

void StateStore::begin_change() {
  json_object_put(before_change_);
  before_change_ = nullptr;
  changing_ = true;
  change_failed_ = false;
}

bool StateStore::end_change() {
  changing_ = false;
  if (!change_failed_) {
    json_object_put(before_change_);
    before_change_ = nullptr;
    return true;
  }
  change_failed_ = false;
  if (before_change_ != nullptr) {
    json_object_put(values_);
    // The copy itself becomes the current values, so the pointer is cleared to keep it from being
    // released twice.
    values_ = before_change_;
    before_change_ = nullptr;
    save();  // a write that did reach the file before the failure is taken back as well
  }
  return false;
}

// Must run before the values are touched. Only the first setter of a change copies, so the copy
// shows the state before the whole change, and a request that only reads costs none.
void StateStore::before_set() {
  if (changing_ && before_change_ == nullptr &&
      json_object_deep_copy(values_, &before_change_, nullptr) != 0) {
    before_change_ = nullptr;
    change_failed_ = true;  // without the old values the change could not be taken back
  }
}

// The pointer is borrowed from values_ and holds only until that key is set or erased.
json_object* StateStore::find(const std::string& key) const {
  json_object* v = nullptr;
  return json_object_object_get_ex(values_, key.c_str(), &v) ? v : nullptr;
}

std::optional<int64_t> StateStore::number(const std::string& key) const {
  json_object* v = find(key);
  if (v == nullptr || !json_object_is_type(v, json_type_int)) return std::nullopt;
  return json_object_get_int64(v);
}

std::optional<std::string> StateStore::text(const std::string& key) const {
  json_object* v = find(key);
  if (v == nullptr || !json_object_is_type(v, json_type_string)) return std::nullopt;
  // The explicit length keeps text that contains zero bytes whole.
  return std::string(json_object_get_string(v), json_object_get_string_len(v));
}

std::optional<std::vector<uint8_t>> StateStore::bytes(const std::string& key) const {
  json_object* v = find(key);
  if (v == nullptr || !json_object_is_type(v, json_type_array)) return std::nullopt;
  std::vector<uint8_t> out;
  for (size_t i = 0; i < json_object_array_length(v); ++i) {
    out.push_back(static_cast<uint8_t>(json_object_get_int(json_object_array_get_idx(v, i))));
  }
  return out;
}

bool StateStore::set_number(const std::string& key, int64_t value) {
  before_set();
  // The object takes over the new value and releases the one it replaces.
  json_object_object_add(values_, key.c_str(), json_object_new_int64(value));
  return save();
}

bool StateStore::set_text(const std::string& key, const std::string& value) {
  before_set();
  json_object_object_add(values_, key.c_str(),
                         json_object_new_string_len(value.data(), static_cast<int>(value.size())));
  return save();
}

bool StateStore::set_bytes(const std::string& key, const std::vector<uint8_t>& value) {
  before_set();
  json_object* array = json_object_new_array();
  for (uint8_t b : value) json_object_array_add(array, json_object_new_int(b));
  json_object_object_add(values_, key.c_str(), array);
  return save();
}

bool StateStore::erase(const std::string& key) {
  before_set();
  json_object_object_del(values_, key.c_str());
  return save();
}

bool StateStore::save() {
  const bool saved = write_file();
  if (!saved && changing_) change_failed_ = true;
  return saved;
}

bool StateStore::write_file() const {
  const std::string dir = platform::sysroot_path("bmcsim");
  ::mkdir(dir.c_str(), 0700);
  const std::string tmp = path_ + ".tmp";
  ::unlink(tmp.c_str());
  // O_EXCL refuses an existing file, which is why a leftover temporary is removed first.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char* text = json_object_to_json_string_ext(values_, JSON_C_TO_STRING_PRETTY);
  const std::string data = std::string(text) + "\n";
  size_t done = 0;
  bool ok = true;
  while (done < data.size()) {
    // write may take only part of the data; the loop goes on with the rest.
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Synced before the rename, so that the final name does not come to stand for data not yet on
  // disk.
  ok = ok && ::fsync(fd) == 0;
  // close is on the left so that it runs even when ok is already false.
  ok = (::close(fd) == 0) && ok;
  // The rename swaps the file in one step; until then the old one is untouched, and a failure
  // leaves it as it was.
  if (!ok || std::rename(tmp.c_str(), path_.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace sim
