/*
 * Connects the POWERCAPPING part of the config image to its JSON text and to the transfer of that
 * group. A single table pairs each key with an image field, and both directions go through it: the
 * writer prints the image values into a text, the reader takes a text apart by the same keys. The
 * two functions at the end pass 82 and the group's callbacks to fetch_group or store_group.
 */
#include "settings/config_documents.h"
#include "settings/config_image.h"
#include "settings/group_transfer.h"

namespace settings {

// Built once, on the first call, and shared by the writer and the reader, so a key added here
// takes part in both directions.
const DocumentTable& power_capping_table() {
  static const DocumentTable table = [] {
    auto& doc = config_image().POWERCAPPING;
    DocumentTable t{"POWERCAPPING", {}, {}};
    t.keys = {
        {"CURRENTPOWERVALUE", integer_value(doc.CURRENTPOWERVALUE)},
        {"PROACTIVEMODE", flag_value(doc.PROACTIVEMODE)},
        {"PAR1MINPOWERCONSUMPTION", integer_value(doc.PAR1MINPOWERCONSUMPTION)},
        {"PAR1MAXPOWERCONSUMPTION", integer_value(doc.PAR1MAXPOWERCONSUMPTION)},
        {"PAR2MINPOWERCONSUMPTION", integer_value(doc.PAR2MINPOWERCONSUMPTION)},
        {"PAR2MAXPOWERCONSUMPTION", integer_value(doc.PAR2MAXPOWERCONSUMPTION)},
        {"PAR1POWERCAPVALUE", integer_value(doc.PAR1POWERCAPVALUE)},
        {"PAR2POWERCAPVALUE", integer_value(doc.PAR2POWERCAPVALUE)},
    };
    // The key list follows the order of the %d places: the second place is PROACTIVEMODE in both.
    // Moving a name in one of them alone would put a value under another key.
    t.chunks = {
        {R"( { "POWERCAPPING" : { "CURRENTPOWERVALUE" : %d , "PROACTIVEMODE" : %d , "PAR1MINPOWERCONSUMPTION" : %d , "PAR1MAXPOWERCONSUMPTION" : %d , "PAR2MINPOWERCONSUMPTION" : %d , "PAR2MAXPOWERCONSUMPTION" : %d , "PAR1POWERCAPVALUE" : %d , "PAR2POWERCAPVALUE" : %d } })",
         {"CURRENTPOWERVALUE", "PROACTIVEMODE", "PAR1MINPOWERCONSUMPTION",
          "PAR1MAXPOWERCONSUMPTION", "PAR2MINPOWERCONSUMPTION", "PAR2MAXPOWERCONSUMPTION",
          "PAR1POWERCAPVALUE", "PAR2POWERCAPVALUE"}},
    };
    return t;
  }();
  return table;
}

// The buffer needs room for kDocumentTextSize characters, the limit handed on to the writer.
int createJsonDataEcoHighend(char* text) {
  write_fixed(text, kDocumentTextSize, power_capping_table(), current_machine_variant(),
              "createJsonDataEcoHighend");
  return 0;
}

int parseJsonDataEcoHighend(const char* text) {
  static const ReaderMessages messages{"parseJsonDataEcoHighend",
                                       "ECO json_tokener_parse error : kind(%d)", 82,
                                       "ECO object_get error(%s)."};
  return read_document(text, power_capping_table(), messages, current_machine_variant());
}

namespace {
// Adapts the writer to the callback's reference-to-pointer parameter; the caller's pointer stays
// as it is.
int write_power_capping(char*& text) { return createJsonDataEcoHighend(text); }

const GroupTransfer kPowerCappingGroup{
    "get_bmcPowerCapHighend",       "getBmcBackupData(eco) error ret=%d",   parseJsonDataEcoHighend,
    "set_bmcPowerCapHighend",       "set_bmcPowerCapHighend malloc error.", write_power_capping,
    "setBmcBackupData(eco) error.",
};
}  // namespace
}  // namespace settings

int get_bmcPowerCapHighend() { return settings::fetch_group(82, settings::kPowerCappingGroup); }

int set_bmcPowerCapHighend() { return settings::store_group(82, settings::kPowerCappingGroup); }
