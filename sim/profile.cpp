/*
 * Turns a JSON file into a Profile. Loading keeps the parsed tree and works out the fixed answers
 * once: the device ID data, the path flags, the management engine, and last the SDR records,
 * because an entry may need the engine's channel and address. Later lookups walk the same tree by
 * dotted path, and parse_number and parse_bytes convert what they find. A fault met while loading
 * is thrown as an exception, whereas a later lookup that finds nothing usable gives an empty
 * result.
 */
#include "sim/profile.h"

#include <json-c/json.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "protocol/me_record.h"

namespace sim {

namespace {

// load() joins the name into a path. With neither a slash nor a dot allowed, it cannot lead out of
// the profile directory.
bool valid_name(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  }
  return true;
}

[[noreturn]] void fail(const std::string& file, const std::string& what) {
  throw std::runtime_error("profile " + file + ": " + what);
}

// The dotted path of the first member that an object of TEXT names twice, or empty. The JSON
// reader keeps only the last of the two, so a profile that repeats a member would lose the
// first without a word. TEXT is well-formed JSON.
std::string repeated_member(const std::string& text) {
  // One open object or array, the innermost at the back. Only objects use names and expect_name;
  // last_name is the member whose value is being read, from which a nested level builds its path.
  struct Level {
    bool object;
    std::string path;
    std::set<std::string> names;
    bool expect_name = true;
    std::string last_name;
  };
  std::vector<Level> levels;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const size_t start = ++i;
      for (; i < text.size() && text[i] != '"'; ++i) {
        // An escaped character is stepped over, so that \" does not end the string.
        if (text[i] == '\\') ++i;
      }
      Level* level = levels.empty() ? nullptr : &levels.back();
      // Strings in arrays and strings after a colon are values, not names. The next comma makes
      // the object expect a name again.
      if (level == nullptr || !level->object || !level->expect_name) continue;
      std::string name = text.substr(start, i - start);
      if (!level->names.insert(name).second) {
        return level->path.empty() ? name : level->path + "." + name;
      }
      level->expect_name = false;
      level->last_name = std::move(name);
    } else if (c == '{' || c == '[') {
      // In {"sdr":[{"type":1,"type":2}]} the array gets the path "sdr", the object in it "sdr[]",
      // and the result is "sdr[].type".
      std::string path;
      if (!levels.empty()) {
        const Level& parent = levels.back();
        path = parent.object ? (parent.path.empty() ? "" : parent.path + ".") + parent.last_name
                             : parent.path + "[]";
      }
      levels.push_back({c == '{', std::move(path), {}, true, {}});
    } else if (c == '}' || c == ']') {
      if (!levels.empty()) levels.pop_back();
    } else if (c == ',' && !levels.empty()) {
      levels.back().expect_name = true;
    }
  }
  return "";
}

}  // namespace

// Base 0 lets the prefix choose: "0x88" is 136, "136" is decimal and "010" is octal 8. A JSON
// number with a fraction is refused, not rounded.
std::optional<int64_t> parse_number(json_object* value) {
  if (value == nullptr) return std::nullopt;
  if (json_object_is_type(value, json_type_int)) return json_object_get_int64(value);
  if (!json_object_is_type(value, json_type_string)) return std::nullopt;
  const char* s = json_object_get_string(value);
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  const long long v = std::strtoll(s, &end, 0);
  if (end == s || *end != '\0' || errno != 0) return std::nullopt;
  return v;
}

// The two forms read digits differently: the string "10" is one byte of 16, while the array ["10"]
// goes through parse_number and gives 10. One bad element refuses the whole value; an empty array
// gives an empty list, not nullopt.
std::optional<std::vector<uint8_t>> parse_bytes(json_object* value) {
  if (value == nullptr) return std::nullopt;
  std::vector<uint8_t> out;
  if (json_object_is_type(value, json_type_array)) {
    for (size_t i = 0; i < json_object_array_length(value); ++i) {
      auto n = parse_number(json_object_array_get_idx(value, i));
      if (!n || *n < 0 || *n > 255) return std::nullopt;
      out.push_back(static_cast<uint8_t>(*n));
    }
    return out;
  }
  if (!json_object_is_type(value, json_type_string)) return std::nullopt;
  std::istringstream in(json_object_get_string(value));
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(word.c_str(), &end, 16);
    // At most two characters make a byte, so "157" is refused rather than cut to 0x57.
    if (*end != '\0' || word.size() > 2) return std::nullopt;
    out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

// Takes one key per round: "me.channel" looks up "me", then "channel" in what that gave. Arrays
// cannot be entered by path. The pointer is borrowed from root_, so callers must not release it or
// use it after the tree is gone.
json_object* Profile::node(const std::string& path) const {
  json_object* cur = root_.get();
  size_t start = 0;
  while (cur != nullptr && start <= path.size()) {
    const size_t dot = path.find('.', start);
    const std::string key = path.substr(start, dot == std::string::npos ? dot : dot - start);
    json_object* next = nullptr;
    if (!json_object_is_type(cur, json_type_object) ||
        !json_object_object_get_ex(cur, key.c_str(), &next)) {
      return nullptr;
    }
    cur = next;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return cur;
}

bool Profile::has(const std::string& path) const { return node(path) != nullptr; }

std::optional<int64_t> Profile::number(const std::string& path) const {
  return parse_number(node(path));
}

// Only JSON true and false count; 1 or "true" gives nullopt, for which load() puts its default.
std::optional<bool> Profile::flag(const std::string& path) const {
  json_object* v = node(path);
  if (v == nullptr || !json_object_is_type(v, json_type_boolean)) return std::nullopt;
  return json_object_get_boolean(v) != 0;
}

std::optional<std::string> Profile::text(const std::string& path) const {
  json_object* v = node(path);
  if (v == nullptr || !json_object_is_type(v, json_type_string)) return std::nullopt;
  return std::string(json_object_get_string(v));
}

std::optional<std::vector<uint8_t>> Profile::bytes(const std::string& path) const {
  return parse_bytes(node(path));
}

// The slots are in the order load() fills them: default, module 0, module 1. Any negative number
// means the default, and any number above 0 reads the module 1 slot.
bool Profile::path_answers(int module) const {
  return paths_[module < 0 ? 0 : (module == 0 ? 1 : 2)];
}

namespace {

// Reads the profile's fields by path, failing with the file's name.
struct FieldReader {
  // Both are references, so a reader must not outlive the profile and file name it was made from.
  const Profile& profile;
  const std::string& file;

  // A byte; FALLBACK when missing, or a failure when FALLBACK is negative.
  uint8_t byte_at(const std::string& path, int64_t fallback) const {
    auto v = profile.number(path);
    if (!v) {
      if (fallback < 0) fail(file, path + " is missing");
      return static_cast<uint8_t>(fallback);
    }
    if (*v < 0 || *v > 255) fail(file, path + " is not a byte");
    return static_cast<uint8_t>(*v);
  }
  // SIZE bytes; zeros when missing.
  std::vector<uint8_t> bytes_at(const std::string& path, size_t size) const {
    auto v = profile.bytes(path);
    if (!v) v = std::vector<uint8_t>(size, 0);
    // A list of the wrong length is refused, not padded or cut; only an absent one becomes zeros.
    if (v->size() != size) fail(file, path + " must hold " + std::to_string(size) + " bytes");
    return *v;
  }
};

// Get Device ID: device ID, revision, firmware (2), IPMI version, additional support,
// manufacturer (3), product ID (2, low byte first), auxiliary revision (4).
std::vector<uint8_t> read_device_id(const FieldReader& r) {
  std::vector<uint8_t> d;
  d.push_back(r.byte_at("device_id.device_id", -1));
  d.push_back(r.byte_at("device_id.device_revision", 0x01));
  for (uint8_t b : r.bytes_at("device_id.firmware", 2)) d.push_back(b);
  d.push_back(r.byte_at("device_id.ipmi_version", 0x02));
  d.push_back(r.byte_at("device_id.additional_support", 0xBF));
  for (uint8_t b : r.bytes_at("device_id.manufacturer", 3)) d.push_back(b);
  const auto product = r.profile.number("device_id.product_id");
  if (!product || *product < 0 || *product > 0xFFFF) {
    fail(r.file, "device_id.product_id is missing");
  }
  // Low byte first: 0x1234 is stored as 0x34, 0x12.
  d.push_back(static_cast<uint8_t>(*product));
  d.push_back(static_cast<uint8_t>(*product >> 8));
  for (uint8_t b : r.bytes_at("device_id.auxiliary", 4)) d.push_back(b);
  const auto length = r.profile.number("device_id.reply_length").value_or(18);
  if (length < 4 || length > 64) fail(r.file, "device_id.reply_length must be 4 to 64");
  // The reply length counts three bytes that are not in this data. The default of 18 keeps exactly
  // the 15 bytes gathered above, and 20 adds two zeros. The minimum of 4 leaves one byte, so
  // device_id() still has its value.
  d.resize(static_cast<size_t>(length) - 3, 0);
  return d;
}

// Without an "me" section the engine is simply absent. Once the section exists, channel, address
// and device ID are all required.
MeProfile read_me(const FieldReader& r) {
  MeProfile me;
  if (!r.profile.has("me")) return me;
  me.present = true;
  me.channel = r.byte_at("me.channel", -1);
  me.address = r.byte_at("me.address", -1);
  auto id = r.profile.bytes("me.device_id");
  if (!id || id->empty()) fail(r.file, "me.device_id is missing");
  me.device_id = *id;
  return me;
}

struct SdrBody {
  uint8_t type = 0;
  std::vector<uint8_t> bytes;
};

// One entry's record type and body: the management engine's record, a text after a
// manufacturer, or bytes as written.
SdrBody read_sdr_body(json_object* entry, const std::string& where, const FieldReader& r,
                      const MeProfile& me) {
  json_object* v = nullptr;
  // The member's presence picks this form, ahead of type, text and body.
  if (json_object_object_get_ex(entry, "me_record", &v)) {
    // The OEM record by which the engine finds the management engine on the IPMB.
    if (!me.present) fail(r.file, where + " names the management engine, but there is none");
    const uint8_t channel = static_cast<uint8_t>(me.channel << protocol::kMeRecordChannelShift);
    return {
        protocol::kMeRecordType,
        {protocol::kMeManufacturer[0], protocol::kMeManufacturer[1], protocol::kMeManufacturer[2],
         protocol::kMeRecordSubtype, protocol::kMeRecordVersion, me.address, channel, 0x00}};
  }
  auto t = parse_number(json_object_object_get_ex(entry, "type", &v) ? v : nullptr);
  if (!t || *t < 0 || *t > 255) fail(r.file, where + ".type is missing");
  const uint8_t type = static_cast<uint8_t>(*t);
  if (json_object_object_get_ex(entry, "text", &v)) {
    json_object* m = nullptr;
    auto maker = parse_bytes(json_object_object_get_ex(entry, "manufacturer", &m) ? m : nullptr);
    if (!maker || maker->size() != 3) fail(r.file, where + ".manufacturer must hold 3 bytes");
    std::vector<uint8_t> body = *maker;
    const char* s = json_object_get_string(v);
    // The text goes in without its terminating zero: manufacturer "57 01 00" with text "AB" gives
    // the five bytes 57 01 00 41 42.
    body.insert(body.end(), s, s + std::strlen(s));
    return {type, body};
  }
  auto b = parse_bytes(json_object_object_get_ex(entry, "body", &v) ? v : nullptr);
  if (!b) fail(r.file, where + " needs a body, a text or me_record");
  return {type, *b};
}

// The SDR repository: each entry as a whole record, record IDs from 1.
std::vector<std::vector<uint8_t>> read_sdr(const FieldReader& r, const MeProfile& me) {
  std::vector<std::vector<uint8_t>> records;
  json_object* sdr = r.profile.node("sdr");
  if (sdr == nullptr) return records;
  if (!json_object_is_type(sdr, json_type_array)) fail(r.file, "sdr is not an array");
  for (size_t i = 0; i < json_object_array_length(sdr); ++i) {
    const std::string where = "sdr[" + std::to_string(i) + "]";
    const SdrBody body = read_sdr_body(json_object_array_get_idx(sdr, i), where, r, me);
    // The header has a single byte for the body's length.
    if (body.bytes.size() > 255) fail(r.file, where + " is longer than 255 bytes");
    const uint16_t id = static_cast<uint16_t>(i + 1);
    // The five header bytes are ID low, ID high, 0x51, type and body length; the length leaves out
    // the header itself. The eight-byte management engine body, as first entry, gives 01 00 51,
    // its type, 08 and then the body, 13 bytes in all.
    std::vector<uint8_t> record = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0x51,
                                   body.type, static_cast<uint8_t>(body.bytes.size())};
    record.insert(record.end(), body.bytes.begin(), body.bytes.end());
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

Profile Profile::load(const std::string& name, const std::string& dir) {
  const std::string file = dir + "/" + name + ".json";
  // Checked before the file is opened.
  if (!valid_name(name)) fail(name, "not a profile name");
  Profile p;
  p.name_ = name;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  json_object* root = in ? json_tokener_parse(text.str().c_str()) : nullptr;
  if (root == nullptr) fail(file, "cannot be read as JSON");
  // The deleter gives back the parser's reference when the last copy of the profile goes. Handing
  // the tree over before the checks below also releases it when one of them throws.
  p.root_.reset(root, [](json_object* o) { json_object_put(o); });
  if (!json_object_is_type(root, json_type_object)) fail(file, "is not a JSON object");
  // Comes after parsing because the scan relies on well-formed text.
  if (const std::string repeated = repeated_member(text.str()); !repeated.empty()) {
    fail(file, repeated + " is given twice");
  }

  const FieldReader reader{p, file};
  p.device_id_data_ = read_device_id(reader);
  p.paths_[0] = p.flag("modules.default").value_or(true);
  p.paths_[1] = p.flag("modules.module0").value_or(true);
  p.paths_[2] = p.flag("modules.module1").value_or(false);
  p.me_ = read_me(reader);
  // Needs me_ filled in, since a me_record entry is built from it.
  p.sdr_ = read_sdr(reader, p.me_);
  return p;
}

}  // namespace sim
