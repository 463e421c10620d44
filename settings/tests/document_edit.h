#pragma once
#include <json-c/json.h>

#include <string>
#include <string_view>
#include <utility>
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

// A key of a path, "NAME" or "NAME[index]" (index -1 when there is none).
inline std::pair<std::string, int> path_key(const std::string& key) {
  const size_t bracket = key.find('[');
  if (bracket == std::string::npos) return {key, -1};
  return {key.substr(0, bracket), std::stoi(key.substr(bracket + 1))};
}

// The document with the member at `path` (keys from the root, points between them, "[n]" for
// an array's entry) replaced by `json`, or removed when `json` is nullptr.
inline std::string edited(const std::string& document, std::string_view path, const char* json) {
  json_object* root = json_tokener_parse(document.c_str());
  json_object* at = root;
  const std::vector<std::string> keys = split_path(path);
  for (size_t i = 0; i + 1 < keys.size() && at != nullptr; ++i) {
    const auto [name, index] = path_key(keys[i]);
    if (!json_object_object_get_ex(at, name.c_str(), &at)) at = nullptr;
    if (index >= 0 && at != nullptr) at = json_object_array_get_idx(at, index);
  }
  const auto [name, index] = path_key(keys.back());
  json_object* array = nullptr;
  if (at != nullptr && index >= 0 && json_object_object_get_ex(at, name.c_str(), &array)) {
    if (json == nullptr) {
      json_object_array_del_idx(array, index, 1);
    } else {
      json_object_array_put_idx(array, index, json_tokener_parse(json));
    }
  } else if (at != nullptr && index < 0) {
    if (json == nullptr) {
      json_object_object_del(at, name.c_str());
    } else {
      json_object_object_add(at, name.c_str(), json_tokener_parse(json));
    }
  }
  std::string text = json_object_to_json_string_ext(root, JSON_C_TO_STRING_PLAIN);
  json_object_put(root);
  return text;
}

inline bool is_json(const std::string& text) {
  json_tokener* tokener = json_tokener_new();
  json_object* root =
      json_tokener_parse_ex(tokener, text.c_str(), static_cast<int>(text.size() + 1));
  const bool ok = root != nullptr && json_tokener_get_parse_end(tokener) >= text.size();
  json_object_put(root);
  json_tokener_free(tokener);
  return ok;
}

// The keys the reader requires on a machine, with each object on their way, in reading order
// and each once (`NETWORK.BASIC`, then `NETWORK.BASIC.DHCP`, ...), from the top key down.
inline std::vector<std::string> required_paths(const settings::DocumentTable& table,
                                               const settings::MachineVariant& machine) {
  std::vector<std::string> paths;
  if (table.top_key != nullptr) paths.emplace_back(table.top_key);
  auto add = [&](const std::string& path) {
    for (const std::string& known : paths) {
      if (known == path) return;
    }
    paths.push_back(path);
  };
  for (const settings::DocumentKey& key : table.keys) {
    if (key.presence != settings::Presence::Required) continue;
    if (key.applies != nullptr && !key.applies(machine)) continue;
    std::string path = table.top_key != nullptr ? table.top_key : "";
    for (const std::string& part : split_path(key.path))
      add(path += (path.empty() ? "" : ".") + part);
  }
  return paths;
}

inline std::string last_key(std::string_view path) {
  return path_key(split_path(path).back()).first;
}

}  // namespace settings_test
