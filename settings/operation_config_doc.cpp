/*
 * Converts the remote KVM and media settings between the configuration image and their JSON
 * document. One table, built on first use, ties dotted key names to image fields, and both the
 * parser and the writer work from it, so the two directions stay in step. The group descriptor at
 * the end hands both functions to the block transfer that fetches and stores the group.
 */
#include "settings/config_documents.h"
#include "settings/config_image.h"
#include "settings/group_transfer.h"

namespace settings {

const DocumentTable& operation_config_table() {
  // Built once, on the first call. Its entries are bound to fields of the shared image, so later
  // parses and writes work on the image's current values.
  static const DocumentTable table = [] {
    auto& kvm = config_image().OPERATIONCONFIG.REMOTEKVM;
    auto& media = config_image().OPERATIONCONFIG.REMOTEMEDIA;
    DocumentTable t{"OPERATIONCONFIG", {}, {}};
    t.keys = {
        {"REMOTEKVM", object_value()},
        {"REMOTEKVM.ENCRYPT", flag_value(kvm.ENCRYPT)},
        {"REMOTEKVM.PORT", integer_value(kvm.PORT)},
        {"REMOTEKVM.PORTENC", integer_value(kvm.PORTENC)},
        {"REMOTEKVM.CURSORMODE", text_value(kvm.CURSORMODE)},
        {"REMOTEKVM.COORDINATEMODE", text_value(kvm.COORDINATEMODE)},
        {"REMOTEKVM.KBTYPE", text_value(kvm.KBTYPE)},
    };
    // Runs while only the seven KVM keys are present. The second call starts at media_keys, which
    // is 7, so each section keeps its own error text.
    use_missing_format(t.keys, 0, "REMOTEKVM object_get error(%s).");
    const size_t media_keys = t.keys.size();
    t.keys.push_back({"REMOTEMEDIA", object_value()});
    t.keys.push_back({"REMOTEMEDIA.ENCRYPT", flag_value(media.ENCRYPT)});
    t.keys.push_back({"REMOTEMEDIA.PORT", integer_value(media.PORT)});
    t.keys.push_back({"REMOTEMEDIA.PORTENC", integer_value(media.PORTENC)});
    // The one key with an explicit presence mode. It is still written with the others by the
    // second chunk.
    t.keys.push_back(
        {"REMOTEMEDIA.EMULATIONMODE", text_value(media.EMULATIONMODE), Presence::OptionalKeep});
    use_missing_format(t.keys, media_keys, "REMOTEMEDIA object_get error(%s).");
    // The key names must follow the order and kind of the conversions: flags use a bare %s,
    // numbers %d and texts a quoted %s. The first chunk ends in a comma and the second closes the
    // braces, so they form valid JSON only together and in this order.
    t.chunks = {
        {R"( { "OPERATIONCONFIG" : { "REMOTEKVM" : { "ENCRYPT" : %s , "PORT" : %d , "PORTENC" : %d , "CURSORMODE" : "%s" , "COORDINATEMODE" : "%s" , "KBTYPE" : "%s" } ,)",
         {"REMOTEKVM.ENCRYPT", "REMOTEKVM.PORT", "REMOTEKVM.PORTENC", "REMOTEKVM.CURSORMODE",
          "REMOTEKVM.COORDINATEMODE", "REMOTEKVM.KBTYPE"}},
        {R"( "REMOTEMEDIA" : { "ENCRYPT" : %s , "PORT" : %d , "PORTENC" : %d , "EMULATIONMODE" : "%s" } } })",
         {"REMOTEMEDIA.ENCRYPT", "REMOTEMEDIA.PORT", "REMOTEMEDIA.PORTENC",
          "REMOTEMEDIA.EMULATIONMODE"}},
    };
    return t;
  }();
  return table;
}

int createJsonDataOperation(char*& text) {
  return write_growing(text, kDocumentTextSize, operation_config_table(), current_machine_variant(),
                       "createJsonDataOperation");
}

int parseJsonDataOperation(const char* text) {
  static const ReaderMessages messages{"parseJsonDataOperation",
                                       "OPERATION json_tokener_parse error : kind(%d)", 4,
                                       "OPERATION object_get error(%s)."};
  return read_document(text, operation_config_table(), messages, current_machine_variant());
}

namespace {
const GroupTransfer kOperationGroup{
    "get_bmcOperation",
    "getBmcBackupData(operation) error ret=%d",
    parseJsonDataOperation,
    "set_bmcOperation",
    "set_bmcOperation malloc error",
    createJsonDataOperation,
    "setBmcBackupData(operation) error",
};
}  // namespace
}  // namespace settings

int get_bmcOperation() { return settings::fetch_group(4, settings::kOperationGroup); }

int set_bmcOperation() { return settings::store_group(4, settings::kOperationGroup); }
