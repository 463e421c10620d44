/*
 * Moves the BMC's alert settings between a JSON document and the shared config image. One static
 * table ties JSON paths to fields of ALERTCONFIG: the parser reads a text through it, and the
 * writer joins the table's chunks in their order to make a text. The policy lists have no fixed
 * length, so functions of their own read and write them. The two global calls at the end hand this
 * parser and writer to the generic group transfer. The mail half of the table applies to machines
 * whose variant has mail_alert, the SNMP half has no such condition.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/allocation.h"
#include "settings/config_documents.h"
#include "settings/config_image.h"
#include "settings/group_transfer.h"
#include "settings/json_document.h"

namespace settings {
namespace {

// The TO and DST templates further down spell out three VALID and ADDR pairs by hand, so a change
// here needs the same change there, or the paths and placeholders fall out of step.
constexpr int kReceivers = 3;

// Gives a reference, so the table and the policy functions work on the shared image itself and not
// on a copy.
auto& alert() { return config_image().ALERTCONFIG; }

// The table holds this function, not its answer, so one static table can serve machines with and
// without mail alerts.
bool mail_alert(const MachineVariant& m) { return m.mail_alert; }

// Reads one policy entry list (mail or SNMP) into a new array of fixed-width texts that
// replaces the one held; the message that ends the reading, or empty.
template <size_t Width>
std::string read_policy_entries(json_object* list, char (*&entries)[Width], int32_t& count,
                                const char* part) {
  // The old list goes and its pointer and count are reset before anything can fail. An empty list
  // or a failed allocation thus leaves null and 0, and a later reading cannot free the same block
  // twice. The next reading hands the new block to std::free, so allocate has to return memory
  // that free accepts.
  std::free(entries);
  entries = nullptr;
  count = 0;
  const size_t length = array_length(list);
  if (length == 0) return std::string();
  void* block = allocate(length * Width);
  if (block == nullptr) return text_printf("%s calloc error.", part);
  std::memset(block, 0, length * Width);
  entries = static_cast<char(*)[Width]>(block);
  // The count is set before the entries are read. If the loop below stops early, it still matches
  // the block, and the entries not reached are empty texts from the memset. With a Width of 16 and
  // three entries the block has 48 bytes, and entry 2 starts at byte 32.
  count = static_cast<int32_t>(length);
  for (size_t i = 0; i < length; ++i) {
    json_object* entry = array_entry(list, i);
    if (entry == nullptr) {
      return text_printf("%s json_object_array_get_idx sensor error(%d).", part,
                         static_cast<int>(i));
    }
    json_object* policy = object_get(entry, "POLICY");
    if (policy == nullptr) return text_printf("%s object_get error(%s).", part, "POLICY");
    read_text(policy, entries[i], Width - 1);
  }
  return std::string();
}

// Has the form the table's read_checked hook takes: the JSON list goes in, an error message or an
// empty text comes out. The array pointer and the count are changed in the image through
// references.
std::string read_mail_entries(json_object* list) {
  auto& doc = alert();
  return read_policy_entries(list, doc.SMTP.POLICY.INDIVIDUALENTRY, doc.SmtpPolicyEntryCount,
                             "SMTP");
}

std::string read_snmp_entries(json_object* list) {
  auto& doc = alert();
  return read_policy_entries(list, doc.SNMP.POLICY.INDIVIDUALENTRY, doc.SnmpPolicyEntryCount,
                             "SNMP");
}

// A policy chunk: its type and every entry held, however many there are.
template <size_t Width>
std::string policy_chunk(const char (&type)[16], const char (*entries)[Width], int32_t count,
                         const char* closing) {
  // Builds the text directly instead of filling a template, because the number of entries varies;
  // that is why the type and the entries are escaped here. For type T and entries a and b it gives
  // "POLICY" : { "TYPE" : "T" , "INDIVIDUALENTRY" : [ { "POLICY" : "a" } , { "POLICY" : "b" } and
  // then the closing text, which has to end the array and the objects still open.
  std::string out = R"("POLICY" : { "TYPE" : ")";
  append_escaped(out, type, sizeof type - 1);
  out += R"(" , "INDIVIDUALENTRY" : [ )";
  // A null array counts as an empty one and gives [ ]. The comma comes before an entry, from the
  // second one on, so none trails the list.
  for (int32_t i = 0; i < count && entries != nullptr; ++i) {
    if (i > 0) out += ", ";
    out += R"({ "POLICY" : ")";
    append_escaped(out, entries[i], Width - 1);
    out += "\" } ";
  }
  return out + closing;
}

std::string mail_policy_chunk() {
  const auto& policy = alert().SMTP.POLICY;
  // The closing ends the entry array, the POLICY object and the SMTP object. Its comma leads on to
  // SNMP and belongs to the mail part, so leaving out the mail chunks leaves no stray comma
  // behind.
  return policy_chunk(policy.TYPE, policy.INDIVIDUALENTRY, alert().SmtpPolicyEntryCount,
                      "] } }  , ");
}

std::string snmp_policy_chunk() {
  const auto& policy = alert().SNMP.POLICY;
  // This chunk is the last, so its closing ends the whole document: the entry array, then POLICY,
  // SNMP, ALERTCONFIG and the outermost object.
  return policy_chunk(policy.TYPE, policy.INDIVIDUALENTRY, alert().SnmpPolicyEntryCount,
                      "] } } } } ");
}

}  // namespace

const DocumentTable& alert_config_table() {
  // Built at the first call and kept from then on. The keys are tied to fields of the config
  // image, so the image has to stay the same object for the life of the program.
  static const DocumentTable table = [] {
    auto& doc = alert();
    auto& smtp = doc.SMTP;
    auto& snmp = doc.SNMP;
    DocumentTable t{"ALERTCONFIG", {}, {}};
    t.arrays = {
        {"SMTP.HEADER.TO", 0, nullptr, "SMTP json_object_array_get_idx TO error(%d)."},
        {"SNMP.DST", 0, nullptr, "SNMP json_object_array_get_idx DST error(%d)."},
    };

    // Stands before the range that mail_keys starts, so it names its own condition and does not
    // get the SMTP message for a missing key. No chunk contains it: it is read from the BMC's
    // document but not written into ours.
    t.keys.push_back({"SUPPORTCONFIG.SMTPADDRIPV6", flag_value(doc.SUPPORTCONFIG.SMTPADDRIPV6),
                      Presence::Optional, mail_alert});
    const size_t mail_keys = t.keys.size();
    t.keys.push_back({"SMTP", object_value()});
    t.keys.push_back({"SMTP.VALID", flag_value(smtp.VALID)});
    t.keys.push_back({"SMTP.TIMEOUT", integer_value(smtp.TIMEOUT)});
    t.keys.push_back({"SMTP.HEADER.TO", object_value()});
    std::vector<const char*> header_paths{"SMTP.VALID", "SMTP.TIMEOUT"};
    for (int i = 0; i < kReceivers; ++i) {
      // The same path goes into the key and into the list for the template, so the pair lands on
      // the placeholders of receiver i.
      const char* valid = entry_path("SMTP.HEADER.TO", i, "VALID");
      const char* addr = entry_path("SMTP.HEADER.TO", i, "ADDR");
      t.keys.push_back({valid, flag_value(smtp.HEADER.TO[i].VALID)});
      t.keys.push_back({addr, text_value(smtp.HEADER.TO[i].ADDR)});
      header_paths.push_back(valid);
      header_paths.push_back(addr);
    }
    t.keys.push_back({"SMTP.HEADER.FROM", text_value(smtp.HEADER.FROM)});
    t.keys.push_back({"SMTP.HEADER.REPLYTO", text_value(smtp.HEADER.REPLYTO)});
    t.keys.push_back({"SMTP.HEADER.SUBJECT", text_value(smtp.HEADER.SUBJECT)});
    t.keys.push_back({"SMTP.HEADER.SUBJECTSEVERITY", flag_value(smtp.HEADER.SUBJECTSEVERITY)});
    t.keys.push_back({"SMTP.HEADER.XPRIORITY", flag_value(smtp.HEADER.XPRIORITY)});
    t.keys.push_back({"SMTP.HEADER.DATEFORMAT", text_value(smtp.HEADER.DATEFORMAT)});
    t.keys.push_back({"SMTP.SERVER.ADDR", text_value(smtp.SERVER.ADDR)});
    t.keys.push_back({"SMTP.SERVER.PORT", integer_value(smtp.SERVER.PORT)});
    t.keys.push_back({"SMTP.SERVER.SMTPAUTH", flag_value(smtp.SERVER.SMTPAUTH)});
    t.keys.push_back({"SMTP.SERVER.AUTHMD5VALID", flag_value(smtp.SERVER.AUTHMD5VALID)});
    t.keys.push_back({"SMTP.SERVER.AUTHLOGINVALID", flag_value(smtp.SERVER.AUTHLOGINVALID)});
    t.keys.push_back({"SMTP.SERVER.AUTHPLAINVALID", flag_value(smtp.SERVER.AUTHPLAINVALID)});
    t.keys.push_back({"SMTP.SERVER.USERNAME", text_value(smtp.SERVER.USERNAME)});
    t.keys.push_back({"SMTP.SERVER.PASSWORD", text_value(smtp.SERVER.PASSWORD)});
    t.keys.push_back({"SMTP.POLICY.TYPE", text_value(smtp.POLICY.TYPE)});
    DocumentKey mail_entries{"SMTP.POLICY.INDIVIDUALENTRY", object_value()};
    mail_entries.read_checked = read_mail_entries;
    t.keys.push_back(mail_entries);
    // Has to run before the SNMP keys are added: it marks everything from mail_keys to the current
    // end as mail only, and would otherwise tie SNMP to mail_alert as well.
    for (size_t i = mail_keys; i < t.keys.size(); ++i) t.keys[i].applies = mail_alert;
    use_missing_format(t.keys, mail_keys, "SMTP object_get error(%s).");
    // These follow the receivers because paths and placeholders are matched by position: 2 for
    // VALID and TIMEOUT, 3 times 2 for the receivers and 6 here make the 14 placeholders of the
    // SMTP template.
    for (const char* path :
         {"SMTP.HEADER.FROM", "SMTP.HEADER.REPLYTO", "SMTP.HEADER.SUBJECT",
          "SMTP.HEADER.SUBJECTSEVERITY", "SMTP.HEADER.XPRIORITY", "SMTP.HEADER.DATEFORMAT"}) {
      header_paths.push_back(path);
    }

    const size_t snmp_keys = t.keys.size();
    t.keys.push_back({"SNMP", object_value()});
    t.keys.push_back({"SNMP.VALID", flag_value(snmp.VALID)});
    t.keys.push_back({"SNMP.NAME", text_value(snmp.NAME)});
    t.keys.push_back({"SNMP.COMMUNITY", text_value(snmp.COMMUNITY)});
    t.keys.push_back({"SNMP.ACKNOWLEDGE", flag_value(snmp.ACKNOWLEDGE)});
    t.keys.push_back({"SNMP.PROCESS", text_value(snmp.PROCESS)});
    t.keys.push_back({"SNMP.RETRY", integer_value(snmp.RETRY)});
    t.keys.push_back({"SNMP.TIMEOUT", integer_value(snmp.TIMEOUT)});
    t.keys.push_back({"SNMP.DST", object_value()});
    // Seven paths here and six from the loop below fill the 13 placeholders of the SNMP template,
    // in the same order.
    std::vector<const char*> snmp_paths{"SNMP.VALID",       "SNMP.NAME",    "SNMP.COMMUNITY",
                                        "SNMP.ACKNOWLEDGE", "SNMP.PROCESS", "SNMP.RETRY",
                                        "SNMP.TIMEOUT"};
    for (int i = 0; i < kReceivers; ++i) {
      const char* valid = entry_path("SNMP.DST", i, "VALID");
      const char* addr = entry_path("SNMP.DST", i, "ADDR");
      t.keys.push_back({valid, flag_value(snmp.DST[i].VALID)});
      t.keys.push_back({addr, text_value(snmp.DST[i].ADDR)});
      snmp_paths.push_back(valid);
      snmp_paths.push_back(addr);
    }
    t.keys.push_back({"SNMP.POLICY.TYPE", text_value(snmp.POLICY.TYPE)});
    DocumentKey snmp_entries{"SNMP.POLICY.INDIVIDUALENTRY", object_value()};
    snmp_entries.read_checked = read_snmp_entries;
    t.keys.push_back(snmp_entries);
    use_missing_format(t.keys, snmp_keys, "SNMP object_get error(%s).");

    // The chunks are pieces of one document, and a piece may leave objects open for a later one to
    // close. Their order and their conditions therefore belong together: the three SMTP pieces
    // share mail_alert, so they appear together or not at all.
    t.chunks = {
        {R"( { "ALERTCONFIG" : { )", {}},
        {R"("SMTP" : { "VALID" : %s , "TIMEOUT" : %d , "HEADER" : { "TO" : [ { "VALID" : %s , "ADDR" : "%s" } , { "VALID" : %s , "ADDR" : "%s" } , { "VALID" : %s , "ADDR" : "%s" } ] , "FROM" : "%s" , "REPLYTO" : "%s" , "SUBJECT" : "%s" , "SUBJECTSEVERITY" : %s , "XPRIORITY" : %s , "DATEFORMAT" : "%s" } , )",
         header_paths, mail_alert},
        {R"("SERVER" : { "ADDR" : "%s" , "PORT" : %d , "SMTPAUTH" : %s , "AUTHMD5VALID" : %s , "AUTHLOGINVALID" : %s , "AUTHPLAINVALID" : %s , "USERNAME" : "%s" , "PASSWORD" : "%s" }  , )",
         {"SMTP.SERVER.ADDR", "SMTP.SERVER.PORT", "SMTP.SERVER.SMTPAUTH",
          "SMTP.SERVER.AUTHMD5VALID", "SMTP.SERVER.AUTHLOGINVALID", "SMTP.SERVER.AUTHPLAINVALID",
          "SMTP.SERVER.USERNAME", "SMTP.SERVER.PASSWORD"},
         mail_alert,
         true},
        {nullptr, {}, mail_alert, false, mail_policy_chunk},
        {R"("SNMP" : { "VALID" : %s , "NAME" : "%s" , "COMMUNITY" : "%s" , "ACKNOWLEDGE" : %s , "PROCESS" : "%s" , "RETRY" : %d , "TIMEOUT" : %d , "DST" : [ { "VALID" : %s , "ADDR" : "%s" } , { "VALID" : %s , "ADDR" : "%s" } , { "VALID" : %s , "ADDR" : "%s" } ] , )",
         snmp_paths, nullptr, true},
        {nullptr, {}, nullptr, false, snmp_policy_chunk},
    };
    return t;
  }();
  return table;
}

// The pointer is taken by reference and may be replaced when the text outgrows its buffer, so a
// caller must use the value it holds after the call.
int createJsonDataAlert(char*& text) {
  return write_growing(text, kDocumentTextSize, alert_config_table(), current_machine_variant(),
                       "createJsonDataAlert");
}

// Fills the shared image rather than returning a result, so whatever the image held for the keys
// read is replaced.
int parseJsonDataAlert(const char* text) {
  static const ReaderMessages messages{"parseJsonDataAlert",
                                       "Alert json_tokener_parse error : kind(%d)", 3,
                                       "Alert object_get error(%s)."};
  return read_document(text, alert_config_table(), messages, current_machine_variant());
}

namespace {
const GroupTransfer kAlertGroup{
    "get_bmcAlert",
    "getBmcBackupData(alert) error ret=%d",
    parseJsonDataAlert,
    "set_bmcAlert",
    "set_bmcAlert malloc error",
    createJsonDataAlert,
    "setBmcBackupData(alert) error",
};
}  // namespace
}  // namespace settings

// Group 3 has to be the same number here and in set_bmcAlert, so that settings are stored where
// they were fetched.
int get_bmcAlert() { return settings::fetch_group(3, settings::kAlertGroup); }

int set_bmcAlert() { return settings::store_group(3, settings::kAlertGroup); }
