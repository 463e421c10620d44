/*
 * Describes the extended settings document as one table and uses it both to parse a text into the
 * configuration image and to render the image as text. The table is built once, on first use, and
 * refers to the image's fields. Reading covers the current, next and default sets, while writing
 * renders the next set alone. The fetch and store at the end run the two functions through the
 * group transfer.
 */
#include <string>

#include "settings/config_documents.h"
#include "settings/config_image.h"
#include "settings/group_transfer.h"

namespace settings {
namespace {

const char* const kSetKeys[] = {"SPAREPCIECONFIGMODE",    "MASTERCLKSELLECTION",
                                "FAILINGUNITREMOVALMODE", "DEGRADEDSERVERBOOTPOLICY",
                                "FRB2MONITORING",         "PERIODICDIAGNOSIS"};

// The order must match kSetKeys, since one index picks from both: 2 is FAILINGUNITREMOVALMODE in
// either list. The key must be below 6.
int32_t& set_value(BmcConfigImage::ExtendedSet& set, size_t key) {
  int32_t* values[] = {&set.SPAREPCIECONFIGMODE,    &set.MASTERCLKSELLECTION,
                       &set.FAILINGUNITREMOVALMODE, &set.DEGRADEDSERVERBOOTPOLICY,
                       &set.FRB2MONITORING,         &set.PERIODICDIAGNOSIS};
  return *values[key];
}

}  // namespace

// The three sets are objects at the top of the document, so the table has no top key.
const DocumentTable& extended_config_table() {
  static const DocumentTable table = [] {
    auto& image = config_image();
    const std::pair<const char*, BmcConfigImage::ExtendedSet*> sets[] = {
        {"EXTENDEDCONFIG_CURRENT", &image.EXTENDEDCONFIG_CURRENT},
        {"EXTENDEDCONFIG_NEXT", &image.EXTENDEDCONFIG_NEXT},
        {"EXTENDEDCONFIG_DEFAULT", &image.EXTENDEDCONFIG_DEFAULT},
    };
    DocumentTable t{nullptr, {}, {}};
    std::vector<const char*> next_paths;
    for (const auto& [name, set] : sets) {
      t.keys.push_back({name, object_value()});
      // Index of the set's first member, just past its object row: 1, 8 and 15 for the three sets.
      // It is handed over below with a message that names this set.
      const size_t set_keys = t.keys.size();
      for (size_t k = 0; k < std::size(kSetKeys); ++k) {
        // The table keeps bare pointers, so a path built here has to outlive this function.
        const char* path = lasting_text(std::string(name) + "." + kSetKeys[k]);
        t.keys.push_back({path, flag_value(set_value(*set, k))});
        if (set == &image.EXTENDEDCONFIG_NEXT) next_paths.push_back(path);
      }
      use_missing_format(t.keys, set_keys,
                         lasting_text(std::string("Ext object_get error(") + name + ":%s)."));
    }
    t.chunks = {
        {R"( { "EXTENDEDCONFIG_NEXT" : { "SPAREPCIECONFIGMODE" : %d , "MASTERCLKSELLECTION" : %d , "FAILINGUNITREMOVALMODE" : %d , "DEGRADEDSERVERBOOTPOLICY" : %d , "FRB2MONITORING" : %d , "PERIODICDIAGNOSIS" : %d } })",
         next_paths},
    };
    return t;
  }();
  return table;
}

// The result is 0 in every case, so for this group store_group goes on to the transfer and frees
// the text itself.
int createJsonDataExtension(char*& text) {
  write_fixed(text, kDocumentTextSize, extended_config_table(), current_machine_variant(),
              "createJsonDataExtension");
  return 0;
}

int parseJsonDataExtension(const char* text) {
  static const ReaderMessages messages{"parseJsonDataExtension",
                                       "Ext json_tokener_parse error : kind(%d)", 80,
                                       "Ext object_get error(%s)."};
  return read_document(text, extended_config_table(), messages, current_machine_variant());
}

namespace {
const GroupTransfer kExtendedGroup{
    "get_bmcExtension",
    "getBmcBackupData(extension) error ret=%d",
    parseJsonDataExtension,
    "set_bmcExtension",
    "set_bmcExtension malloc error.",
    createJsonDataExtension,
    "setBmcBackupData(extension) error.",
};
}  // namespace
}  // namespace settings

int get_bmcExtension() { return settings::fetch_group(80, settings::kExtendedGroup); }

int set_bmcExtension() { return settings::store_group(80, settings::kExtendedGroup); }
