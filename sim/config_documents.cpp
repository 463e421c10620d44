/*
 * Parses, merges and prints the BMC's JSON configuration blocks with json-c. A machine and block
 * kind choose a name, which is looked up in the factory table. A written text is merged into a
 * tree parsed from the held one, and a read stamps the time into a fresh tree. Each tree lives
 * only for one call, so nothing is shared between calls, and the results leave as compact text.
 */
#include "sim/config_documents.h"

#include <json-c/json.h>

#include <array>
#include <cstring>
#include <memory>

namespace sim {
namespace {

struct JsonDeleter {
  void operator()(json_object* object) const { json_object_put(object); }
};
using Json = std::unique_ptr<json_object, JsonDeleter>;

// A whole text as one JSON object, or nullptr.
Json parse_object(std::string_view text) {
  // The copy gives the tokener a NUL-terminated text, which a string_view does not promise; the
  // length passed counts that NUL, so the tokener sees where the text ends.
  const std::string copy(text);
  json_tokener* tokener = json_tokener_new();
  Json root(json_tokener_parse_ex(tokener, copy.c_str(), static_cast<int>(copy.size() + 1)));
  bool ok = json_tokener_get_error(tokener) == json_tokener_success &&
            json_object_is_type(root.get(), json_type_object);
  // The tokener stops after the first complete value, so what follows is checked here: "{} \n"
  // passes, "{} x" does not.
  for (size_t at = json_tokener_get_parse_end(tokener); ok && at < copy.size(); ++at) {
    if (!std::strchr(" \t\r\n", copy[at])) ok = false;
  }
  json_tokener_free(tokener);
  if (!ok) root.reset();
  return root;
}

std::string text_of(json_object* object) {
  return json_object_to_json_string_ext(object, JSON_C_TO_STRING_PLAIN);
}

constexpr std::array<const char*, 11> kBmcOwnedKeys = {
    "SUPPORTCONFIG", "DEFAULTVALUE", "CURTIME", "MACADDR", "EXTENDEDCONFIG_CURRENT",
    "EXTENDEDCONFIG_DEFAULT",
    // measured power values
    "CURRENTPOWERVALUE", "PAR1MINPOWERCONSUMPTION", "PAR1MAXPOWERCONSUMPTION",
    "PAR2MINPOWERCONSUMPTION", "PAR2MAXPOWERCONSUMPTION"};

bool bmc_owned(const char* key) {
  for (const char* owned : kBmcOwnedKeys) {
    if (std::strcmp(owned, key) == 0) return true;
  }
  return false;
}

// Recurses only where both sides hold an object; arrays and plain values are replaced whole. Held
// {"A":{"X":1,"Y":2}} with written {"A":{"X":5}} gives {"A":{"X":5,"Y":2}}. Owned keys are skipped
// at each depth, together with everything below them.
void merge_into(json_object* held, json_object* written) {
  json_object_object_foreach(written, key, value) {
    if (bmc_owned(key)) continue;
    json_object* mine = nullptr;
    if (json_object_object_get_ex(held, key, &mine) &&
        json_object_is_type(mine, json_type_object) &&
        json_object_is_type(value, json_type_object)) {
      merge_into(mine, value);
    } else {
      // The add takes over one reference, while the written tree still owns its own; without the
      // extra get both trees would release the same value.
      json_object_object_add(held, key, json_object_get(value));
    }
  }
}

const char* document_name(std::string_view machine, uint8_t kind) {
  const bool highend = machine == "highend";
  switch (kind) {
    case 0:
      return highend ? "basic_highend" : "basic_standard";
    case 2:
      if (highend) return "network_highend";
      if (machine == "blade") return "network_blade";
      return "network_standard";
    case 81:
      return highend ? "network_highend_standby" : nullptr;
    case 1:
      return "useraccount_standard";
    case 3:
      // Machines without mail alerts hold no mail part.
      if (highend || machine == "manycore" || machine.starts_with("nopilot3"))
        return "alert_nomail";
      return "alert_standard";
    case 4:
      return "operation_standard";
    case 80:
      return highend ? "extended_highend" : nullptr;
    case 82:
      return highend ? "powercapping_highend" : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

std::string factory_document(std::string_view machine, uint8_t kind) {
  const char* name = document_name(machine, kind);
  if (name == nullptr) return std::string();
  for (size_t i = 0; i < kFactoryDocumentCount; ++i) {
    if (std::strcmp(kFactoryDocuments[i].name, name) == 0) {
      // Held in the BMC's own compact form.
      Json root = parse_object(kFactoryDocuments[i].text);
      return root ? text_of(root.get()) : std::string();
    }
  }
  return std::string();
}

bool merge_written_document(std::string& held, std::string_view written) {
  Json incoming = parse_object(written);
  if (!incoming) return false;
  Json mine = parse_object(held);
  if (!mine) return false;
  // Only a document of the form held is merged: each of its top keys is one the BMC holds.
  json_object_object_foreach(incoming.get(), key, value) {
    (void)value;
    // Only top keys are checked. A new key deeper down is accepted, and merge_into adds it.
    if (!json_object_object_get_ex(mine.get(), key, nullptr)) return false;
  }
  merge_into(mine.get(), incoming.get());
  // Assigned last, so the earlier refusals leave the held text as it was.
  held = text_of(mine.get());
  return true;
}

std::string document_for_read(std::string_view held, int64_t now) {
  Json root = parse_object(held);
  if (!root) return std::string(held);
  json_object* config = nullptr;
  json_object* network = nullptr;
  json_object* time = nullptr;
  // These pointers are borrowed from root and must not be released. A missing step ends the chain,
  // and the document goes out without a new time.
  if (json_object_object_get_ex(root.get(), "NETWORKCONFIG", &config) &&
      json_object_object_get_ex(config, "NETWORK", &network) &&
      json_object_object_get_ex(network, "TIME", &time) &&
      json_object_is_type(time, json_type_object)) {
    json_object_object_add(time, "CURTIME", json_object_new_int64(now));
  }
  return text_of(root.get());
}

}  // namespace sim
