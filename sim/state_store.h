#pragma once
// What the machine's owner changed (settings written to the BMC, the programmed watchdog):
// kept in one JSON file of the sysroot per profile, created 0600 because settings may hold
// passwords, and replaced whole on every change so a restart finds the last complete state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct json_object;

namespace sim {

class StateStore {
 public:
  // The file: $HALWICK_SYSROOT/bmcsim/PROFILE.state.json. A missing or unreadable file starts
  // empty.
  explicit StateStore(const std::string& profile);
  ~StateStore();
  StateStore(const StateStore&) = delete;
  StateStore& operator=(const StateStore&) = delete;

  const std::string& path() const { return path_; }

  std::optional<int64_t> number(const std::string& key) const;
  std::optional<std::string> text(const std::string& key) const;
  std::optional<std::vector<uint8_t>> bytes(const std::string& key) const;

  // Each set writes the file; false when it could not be written. Outside a change the value is
  // then kept in memory only; inside one, end_change() takes it back.
  bool set_number(const std::string& key, int64_t value);
  bool set_text(const std::string& key, const std::string& value);
  bool set_bytes(const std::string& key, const std::vector<uint8_t>& value);
  bool erase(const std::string& key);

  // The changes one request makes stand or fall together: begin_change() before it is answered,
  // end_change() after. When a write of the file failed in between (a full disk), end_change()
  // puts back the values from before the request and returns false, so that the request can
  // fail instead of being acknowledged and lost at the next start.
  void begin_change();
  bool end_change();

 private:
  bool save();
  bool write_file() const;
  void before_set();
  json_object* find(const std::string& key) const;

  std::string path_;
  json_object* values_;
  bool changing_ = false;
  bool change_failed_ = false;
  json_object* before_change_ = nullptr;  // taken at the first set of a change
};

}  // namespace sim
