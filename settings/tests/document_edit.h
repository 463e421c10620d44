#pragma once
#include <json-c/json.h>

#include <string>
#include <string_view>
#include <vector>

#include "settings/document_table.h"

// Edits of JSON documents for the reader tests.
namespace settings_test {

inline std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> keys;
  for (;;) {
    const size_t point = path.find('.');
    keys.emplace_back(path.substr(0, point));
    if (point == std::string_view::npos) return keys;
    path.remove_prefix(point + 1);
  }
}

// The document with the member at `path` (keys from the root, points between them) replaced
// by `json`, or removed when `json` is nullptr.
inline std::string edited(const std::string& document, std::string_view path, const char* json) {
  json_object* root = json_tokener_parse(document.c_str());
  json_object* at = root;
  const std::vector<std::string> keys = split_path(path);
  for (size_t i = 0; i + 1 < keys.size() && at != nullptr; ++i) {
    if (!json_object_object_get_ex(at, keys[i].c_str(), &at)) at = nullptr;
  }
  if (at != nullptr) {
    if (json == nullptr) {
      json_object_object_del(at, keys.back().c_str());
    } else {
      json_object_object_add(at, keys.back().c_str(), json_tokener_parse(json));
    }
  }
  std::string text = json_object_to_json_string_ext(root, JSON_C_TO_STRING_PLAIN);
  json_object_put(root);
  return text;
}

inline bool is_json(const std::string& text) {
  json_tokener* tokener = json_tokener_new();
  json_object* root = json_tokener_parse_ex(tokener, text.c_str(), static_cast<int>(text.size() + 1));
  const bool ok = root != nullptr && json_tokener_get_parse_end(tokener) >= text.size();
  json_object_put(root);
  json_tokener_free(tokener);
  return ok;
}

// The keys the reader requires on a machine, with each object on their way, in reading order
// and each once (`NETWORK.BASIC`, then `NETWORK.BASIC.DHCP`, ...), from the top key down.
inline std::vector<std::string> required_paths(const settings::DocumentTable& table,
                                               const settings::MachineVariant& machine) {
  std::vector<std::string> paths{table.top_key};
  auto add = [&](const std::string& path) {
    for (const std::string& known : paths) {
      if (known == path) return;
    }
    paths.push_back(path);
  };
  for (const settings::DocumentKey& key : table.keys) {
    if (key.presence != settings::Presence::Required) continue;
    if (key.applies != nullptr && !key.applies(machine)) continue;
    std::string path = table.top_key;
    for (const std::string& part : split_path(key.path)) add(path += "." + part);
  }
  return paths;
}

inline std::string last_key(std::string_view path) { return split_path(path).back(); }

}  // namespace settings_test
