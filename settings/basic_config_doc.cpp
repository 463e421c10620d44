/*
 * Ties the BASICCONFIG part of the shared configuration image to its JSON text in both directions.
 * One table, built on first use, pairs dotted key paths with image fields and holds the pieces of
 * text that make up the document; the writer and the reader both work from it, together with the
 * current machine variant. Parsing leaves its values in the image, where the miscellaneous page's
 * code picks them up, and writing takes them from there, so a caller fills the image before it
 * asks for the text.
 */
#include "settings/config_documents.h"
#include "settings/config_image.h"

namespace settings {

const DocumentTable& basic_config_table() {
  static const DocumentTable table = [] {
    auto& doc = config_image().BASICCONFIG;
    DocumentTable t{"BASICCONFIG", {}, {}};
    t.keys = {
        {"SEL.FULLBEHAVIOR", text_value(doc.SEL.FULLBEHAVIOR)},
        {"ACCESSLOG.CONTROL", flag_value(doc.ACCESSLOG.CONTROL)},
        {"ACCESSLOG.HTTP", flag_value(doc.ACCESSLOG.HTTP)},
        {"ACCESSLOG.HTTPS", flag_value(doc.ACCESSLOG.HTTPS)},
        {"ACCESSLOG.TELNET", flag_value(doc.ACCESSLOG.TELNET)},
        {"ACCESSLOG.SSH", flag_value(doc.ACCESSLOG.SSH)},
        {"POWEROPTION.ACLINK", text_value(doc.POWEROPTION.ACLINK)},
        {"POWEROPTION.DELAYTIME", integer_value(doc.POWEROPTION.DELAYTIME)},
        {"MANAGEMENT.VALID", flag_value(doc.MANAGEMENT.VALID)},
        {"MANAGEMENT.PASSWORD", text_value(doc.MANAGEMENT.PASSWORD)},
        {"MANAGEMENT.RCVALID", flag_value(doc.MANAGEMENT.RCVALID)},
        {"MANAGEMENT.REDIRVALID", flag_value(doc.MANAGEMENT.REDIRVALID)},
    };
    // The keys of a piece follow its placeholders from left to right, so DELAYTIME, second in its
    // piece, fills the %d. Flags stand bare, texts between quotes.
    t.chunks = {
        {R"( { "BASICCONFIG" : { "SEL" : { "FULLBEHAVIOR" : "%s" }  ,)", {"SEL.FULLBEHAVIOR"}},
        {R"( "ACCESSLOG" : { "CONTROL" : %s , "HTTP" : %s , "HTTPS" : %s , "TELNET" : %s , "SSH" : %s }  ,)",
         {"ACCESSLOG.CONTROL", "ACCESSLOG.HTTP", "ACCESSLOG.HTTPS", "ACCESSLOG.TELNET",
          "ACCESSLOG.SSH"}},
        {R"( "POWEROPTION" : { "ACLINK" : "%s" , "DELAYTIME" : %d }  ,)",
         {"POWEROPTION.ACLINK", "POWEROPTION.DELAYTIME"}},
        {R"( "MANAGEMENT" : { "VALID" : %s , "PASSWORD" : "%s" , "RCVALID" : %s , "REDIRVALID" : %s } } })",
         {"MANAGEMENT.VALID", "MANAGEMENT.PASSWORD", "MANAGEMENT.RCVALID", "MANAGEMENT.REDIRVALID"},
         nullptr,
         true},
    };
    return t;
  }();
  return table;
}

// text must have room for kDocumentTextSize bytes, the size set_bmcMisc allocates.
void createJsonDataMisc(char* text) {
  write_fixed(text, kDocumentTextSize, basic_config_table(), current_machine_variant(),
              "createJsonDataMisc");
}

int parseJsonDataMisc(const char* text) {
  static const ReaderMessages messages{"parseJsonDataMisc",
                                       "Misc json_tokener_parse error : kind(%d)", 0,
                                       "Misc object_get error(%s)."};
  return read_document(text, basic_config_table(), messages, current_machine_variant());
}

}  // namespace settings
