#pragma once
// A machine profile: what one class of machine answers (sim/profiles/NAME.json, documented in
// docs/simulator.md). The JSON tree stays reachable by dotted paths, so a command group reads
// its own section without this header knowing it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct json_object;

namespace sim {

struct MeProfile {
  bool present = false;
  uint8_t channel = 0;
  uint8_t address = 0;
  std::vector<uint8_t> device_id;  // Get Device ID response data of the management engine
};

class Profile {
 public:
  // Reads DIR/NAME.json; throws std::runtime_error naming the file and the fault.
  static Profile load(const std::string& name, const std::string& dir);

  const std::string& name() const { return name_; }

  // Values by dotted path ("me.channel"). Numbers may be written 136 or "0x88"; byte strings
  // "57 01 00" or [87, 1, 0]. A missing value or JSON null gives nullopt.
  bool has(const std::string& path) const;
  std::optional<int64_t> number(const std::string& path) const;
  std::optional<bool> flag(const std::string& path) const;
  std::optional<std::string> text(const std::string& path) const;
  std::optional<std::vector<uint8_t>> bytes(const std::string& path) const;
  json_object* node(const std::string& path) const;

  // The Get Device ID response data, cut or zero-padded to the profile's reply length.
  const std::vector<uint8_t>& device_id_data() const { return device_id_data_; }
  uint8_t device_id() const { return device_id_data_.empty() ? 0 : device_id_data_[0]; }
  // The SDR repository: whole records (header and body), record IDs from 1.
  const std::vector<std::vector<uint8_t>>& sdr() const { return sdr_; }
  const MeProfile& me() const { return me_; }
  // Whether requests on the default code, module 0 and module 1 get an answer.
  bool path_answers(int module) const;  // -1 default, 0, 1

 private:
  std::string name_;
  std::shared_ptr<json_object> root_;
  std::vector<uint8_t> device_id_data_;
  std::vector<std::vector<uint8_t>> sdr_;
  MeProfile me_;
  bool paths_[3] = {true, true, false};
};

// Parses "0x88", "136" or a JSON number into a byte-sized or wider value.
std::optional<int64_t> parse_number(json_object* value);
// Parses "57 01 00" (hexadecimal, blank separated) or an array of numbers.
std::optional<std::vector<uint8_t>> parse_bytes(json_object* value);

}  // namespace sim
