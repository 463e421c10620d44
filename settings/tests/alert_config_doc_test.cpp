/*
 * Checks that alert JSON and the ALERTCONFIG part of the configuration image turn into each other
 * correctly. The tests plant values in the image or edit a factory document, run
 * parseJsonDataAlert or createJsonDataAlert under a FakeEngine, then compare the image, the
 * written text and the engine's log. The engine's machine class decides whether mail values take
 * part, so it must be set before the call it should affect. The policy lists are allocated arrays
 * with a separate entry count, while the receivers are fixed arrays that can keep older contents
 * through a reading.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/allocation.h"
#include "settings/config_documents.h"
#include "settings/config_image.h"
#include "settings/json_document.h"
#include "settings/tests/document_edit.h"
#include "settings/tests/fake_engine.h"
#include "settings/tests/malformed_documents.h"
#include "sim/config_documents.h"

namespace {

using settings::text_printf;
using settings_test::FakeEngine;
using settings_test::MachineClass;

auto& alert() { return settings::config_image().ALERTCONFIG; }

// Copies the text out before the buffer is freed and pairs it with the writer's result; callers
// that need only the text take second.
std::pair<int, std::string> write_alert() {
  char* text = static_cast<char*>(std::malloc(settings::kDocumentTextSize));
  const int result = settings::createJsonDataAlert(text);
  std::string document = text ? text : "";
  std::free(text);
  return {result, document};
}

// Joins the list into one string so that a single comparison covers content, order and length. The
// comma after each entry keeps an empty list apart from a list holding one empty entry.
std::string mail_entries() {
  std::string list;
  for (int i = 0; i < alert().SmtpPolicyEntryCount; ++i)
    list += std::string(alert().SMTP.POLICY.INDIVIDUALENTRY[i]) + ",";
  return list;
}

std::string snmp_entries() {
  std::string list;
  for (int i = 0; i < alert().SnmpPolicyEntryCount; ++i)
    list += std::string(alert().SNMP.POLICY.INDIVIDUALENTRY[i]) + ",";
  return list;
}

TEST(AlertReader, FillsTheImageFromTheFactoryDocuments) {
  {
    FakeEngine engine;
    ASSERT_EQ(settings::parseJsonDataAlert(sim::factory_document("standard", 3).c_str()), 0)
        << engine.log_text();
    const auto& a = alert();
    EXPECT_EQ(a.SUPPORTCONFIG.SMTPADDRIPV6, 1);
    EXPECT_EQ(a.SMTP.VALID, 0);
    EXPECT_EQ(a.SMTP.TIMEOUT, 30);
    EXPECT_EQ(a.SMTP.HEADER.TO[0].VALID, 1);
    EXPECT_STREQ(a.SMTP.HEADER.TO[0].ADDR, "admin@example.com");
    EXPECT_STREQ(a.SMTP.HEADER.TO[2].ADDR, "");
    EXPECT_STREQ(a.SMTP.HEADER.FROM, "bmc@example.com");
    EXPECT_STREQ(a.SMTP.HEADER.SUBJECT, "BMC alert");
    EXPECT_EQ(a.SMTP.HEADER.SUBJECTSEVERITY, 1);
    EXPECT_EQ(a.SMTP.HEADER.XPRIORITY, 0);
    EXPECT_STREQ(a.SMTP.HEADER.DATEFORMAT, "MMDDYYYY");
    EXPECT_STREQ(a.SMTP.SERVER.ADDR, "mail.example.com");
    EXPECT_EQ(a.SMTP.SERVER.PORT, 25);
    EXPECT_EQ(a.SMTP.SERVER.AUTHMD5VALID, 1);
    EXPECT_EQ(a.SMTP.SERVER.AUTHPLAINVALID, 0);
    EXPECT_STREQ(a.SMTP.POLICY.TYPE, "INDIVIDUAL");
    // The three digits of a mail entry stand for Information, Warning and Error, and the bits of
    // each digit for the receivers. So 110 means Information and Warning for the first receiver.
    EXPECT_EQ(mail_entries(), "07_6F_111,01_01_110,");
    EXPECT_STREQ(a.SNMP.NAME, "server01");
    EXPECT_STREQ(a.SNMP.PROCESS, "ONE");
    EXPECT_EQ(a.SNMP.RETRY, 3);
    EXPECT_EQ(a.SNMP.TIMEOUT, 6);
    EXPECT_STREQ(a.SNMP.DST[0].ADDR, "192.0.2.162");
    EXPECT_STREQ(a.SNMP.POLICY.TYPE, "CRITICAL");
    // An SNMP entry has a single digit in which Error counts 4, Warning 2 and Information 1: 5 is
    // Error with Information, 6 is Error with Warning.
    EXPECT_EQ(snmp_entries(), "07_6F_5,01_01_4,0C_6F_6,");
  }
  {
    // Without mail alerts the mail values are neither read nor required.
    FakeEngine engine;
    engine.machine = MachineClass::Highend;
    // The planted address shows whether the reader touches mail fields on this class. The 1 below
    // does the same for SMTPADDRIPV6, which a standard machine's reader sets to 0 when
    // SUPPORTCONFIG is absent.
    std::strcpy(alert().SMTP.HEADER.FROM, "kept");
    alert().SUPPORTCONFIG.SMTPADDRIPV6 = 1;
    ASSERT_EQ(settings::parseJsonDataAlert(sim::factory_document("highend", 3).c_str()), 0)
        << engine.log_text();
    EXPECT_STREQ(alert().SMTP.HEADER.FROM, "kept");
    EXPECT_EQ(alert().SUPPORTCONFIG.SMTPADDRIPV6, 1);
    EXPECT_EQ(snmp_entries(), "07_6F_5,01_01_4,0C_6F_6,");
  }
}

// Leaves the allocated policy lists and their counts alone. A test that needs both calls
// use_policy_lists first, because that parses a whole document and would overwrite these values.
void fill_alert_values() {
  auto& a = alert();
  auto& smtp = a.SMTP;
  smtp.VALID = 1;
  smtp.TIMEOUT = 45;
  smtp.HEADER.TO[0] = {1, "to1@example.org"};
  smtp.HEADER.TO[1] = {0, "to2@example.org"};
  // Only 1 is written as true, so VALID 2 comes out as false, just as 0 does.
  smtp.HEADER.TO[2] = {2, "to3@example.org"};
  std::strcpy(smtp.HEADER.FROM, "from@example.org");
  std::strcpy(smtp.HEADER.REPLYTO, "reply@example.org");
  std::strcpy(smtp.HEADER.SUBJECT, "Alert \"now\"");
  smtp.HEADER.SUBJECTSEVERITY = 0;
  smtp.HEADER.XPRIORITY = 1;
  std::strcpy(smtp.HEADER.DATEFORMAT, "YYYYMMDD");
  std::strcpy(smtp.SERVER.ADDR, "smtp.example.org");
  smtp.SERVER.PORT = 587;
  smtp.SERVER.SMTPAUTH = 1;
  smtp.SERVER.AUTHMD5VALID = 0;
  smtp.SERVER.AUTHLOGINVALID = 1;
  smtp.SERVER.AUTHPLAINVALID = 0;
  std::strcpy(smtp.SERVER.USERNAME, "mailer");
  // The password and the community below carry distinctive text that the writer test searches the
  // log for.
  std::strcpy(smtp.SERVER.PASSWORD, "pw-smtp-secret");
  std::strcpy(smtp.POLICY.TYPE, "INDIVIDUAL");
  auto& snmp = a.SNMP;
  snmp.VALID = 1;
  std::strcpy(snmp.NAME, "host-9");
  std::strcpy(snmp.COMMUNITY, "cm-secret-9");
  snmp.ACKNOWLEDGE = 0;
  std::strcpy(snmp.PROCESS, "ALL");
  snmp.RETRY = 2;
  snmp.TIMEOUT = 9;
  snmp.DST[0] = {0, "198.51.100.162"};
  snmp.DST[1] = {1, "198.51.100.163"};
  snmp.DST[2] = {0, ""};
  std::strcpy(snmp.POLICY.TYPE, "NONCRITICAL");
}

// Reads policy lists into the image: mail entries, then SNMP entries.
void use_policy_lists(const char* mail, const char* snmp) {
  std::string document = sim::factory_document("standard", 3);
  document = settings_test::edited(document, "ALERTCONFIG.SMTP.POLICY.INDIVIDUALENTRY", mail);
  document = settings_test::edited(document, "ALERTCONFIG.SNMP.POLICY.INDIVIDUALENTRY", snmp);
  // The machine class must be one with mail at this point, or the mail list would not be read. A
  // failed ASSERT leaves only this helper, and the calling test runs on.
  ASSERT_EQ(settings::parseJsonDataAlert(document.c_str()), 0);
}

struct Chunk {
  std::string text;
  // Set where the text carries the password or the community: such a chunk belongs in the document
  // but not in the log.
  bool secret;
};

// Builds the expected document in the pieces the writer logs one by one. The comparison is exact,
// so spaces count, even the double ones. The values repeat those of fill_alert_values and the
// lists in the writer test, and have to change together with them.
std::vector<Chunk> expected_alert_chunks(bool mail) {
  std::vector<Chunk> chunks{{R"( { "ALERTCONFIG" : { )", false}};
  if (mail) {
    chunks.push_back(
        {text_printf(
             R"("SMTP" : { "VALID" : %s , "TIMEOUT" : %d , "HEADER" : { "TO" : [ { "VALID" : %s , "ADDR" : "%s" } , { "VALID" : %s , "ADDR" : "%s" } , { "VALID" : %s , "ADDR" : "%s" } ] , "FROM" : "%s" , "REPLYTO" : "%s" , "SUBJECT" : "%s" , "SUBJECTSEVERITY" : %s , "XPRIORITY" : %s , "DATEFORMAT" : "%s" } , )",
             "true", 45, "true", "to1@example.org", "false", "to2@example.org", "false",
             "to3@example.org", "from@example.org", "reply@example.org", R"(Alert \"now\")",
             "false", "true", "YYYYMMDD"),
         false});
    // The whole SERVER chunk stays out of the log, address and port included, because the password
    // is part of it.
    chunks.push_back(
        {text_printf(
             R"("SERVER" : { "ADDR" : "%s" , "PORT" : %d , "SMTPAUTH" : %s , "AUTHMD5VALID" : %s , "AUTHLOGINVALID" : %s , "AUTHPLAINVALID" : %s , "USERNAME" : "%s" , "PASSWORD" : "%s" }  , )",
             "smtp.example.org", 587, "true", "false", "true", "false", "mailer", "pw-smtp-secret"),
         true});
    // The closing braces end POLICY and then SMTP. The comma after them can be fixed text because
    // SNMP follows in either case.
    chunks.push_back(
        {text_printf(R"("POLICY" : { "TYPE" : "%s" , "INDIVIDUALENTRY" : [ )", "INDIVIDUAL") +
             text_printf(R"({ "POLICY" : "%s" } )", "07_6F_777") + ", " +
             text_printf(R"({ "POLICY" : "%s" } )", "0C_6F_001") + "] } }  , ",
         false});
  }
  chunks.push_back(
      {text_printf(
           R"("SNMP" : { "VALID" : %s , "NAME" : "%s" , "COMMUNITY" : "%s" , "ACKNOWLEDGE" : %s , "PROCESS" : "%s" , "RETRY" : %d , "TIMEOUT" : %d , "DST" : [ { "VALID" : %s , "ADDR" : "%s" } , { "VALID" : %s , "ADDR" : "%s" } , { "VALID" : %s , "ADDR" : "%s" } ] , )",
           "true", "host-9", "cm-secret-9", "false", "ALL", 2, 9, "false", "198.51.100.162", "true",
           "198.51.100.163", "false", ""),
       true});
  // After the bracket, four braces close POLICY, SNMP, ALERTCONFIG and the document.
  chunks.push_back(
      {text_printf(R"("POLICY" : { "TYPE" : "%s" , "INDIVIDUALENTRY" : [ )", "NONCRITICAL") +
           text_printf(R"({ "POLICY" : "%s" } )", "07_6F_5") + "] } } } } ",
       false});
  return chunks;
}

// With mail there are six chunks, two of them secret, which leaves four log lines; without mail
// there are three chunks, one secret, which leaves two.
TEST(AlertWriter, WritesTheChunkTextsOfMachinesWithAndWithoutMail) {
  struct Case {
    MachineClass machine;
    bool mail;
  } cases[] = {{MachineClass::Standard, true},
               {MachineClass::Blade, true},
               {MachineClass::Highend, false},
               {MachineClass::ManyCore, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.machine));
    FakeEngine engine;
    use_policy_lists(R"([{"POLICY":"07_6F_777"},{"POLICY":"0C_6F_001"}])",
                     R"([{"POLICY":"07_6F_5"}])");
    // Set only after the lists are read, so the image holds mail values even for the classes whose
    // document must leave them out.
    engine.machine = c.machine;
    // Drops whatever the reading logged, so that the log lines pair up one to one with the chunks.
    engine.log.clear();
    fill_alert_values();
    const auto [result, document] = write_alert();
    ASSERT_EQ(result, 0);
    std::string expected;
    std::vector<std::string> logged;
    for (const Chunk& chunk : expected_alert_chunks(c.mail)) {
      expected += chunk.text;
      if (!chunk.secret) logged.push_back(chunk.text);
    }
    EXPECT_EQ(document, expected);
    EXPECT_TRUE(settings_test::is_json(document)) << document;
    // Fatal because the loop below indexes the log by the expected count.
    ASSERT_EQ(engine.log.size(), logged.size());
    for (size_t i = 0; i < logged.size(); ++i) {
      EXPECT_EQ(engine.log[i].function, "createJsonDataAlert");
      EXPECT_EQ(engine.log[i].message, logged[i]);
    }
    // Looks for the secrets themselves, so this still catches a leak if a chunk above is marked
    // wrongly.
    EXPECT_EQ(engine.log_text().find("pw-smtp"), std::string::npos);
    EXPECT_EQ(engine.log_text().find("cm-secret"), std::string::npos);
  }
}

TEST(AlertWriter, PolicyListsOfAnyLength) {
  FakeEngine engine;
  std::string many = "[";
  // The numbers run from 100 to 146, so each entry has nine characters, the longest a mail entry
  // can keep. The comma goes before each entry but the first.
  for (int i = 0; i < 47; ++i)
    many += std::string(i ? "," : "") + R"({"POLICY":"07_6F_)" + std::to_string(100 + i) + "\"}";
  many += "]";
  use_policy_lists(many.c_str(), "[]");
  EXPECT_EQ(alert().SmtpPolicyEntryCount, 47);
  EXPECT_EQ(alert().SnmpPolicyEntryCount, 0);
  const std::string document = write_alert().second;
  ASSERT_TRUE(settings_test::is_json(document)) << document;
  // The last entry is followed by the closing bracket and no comma, and an empty list still gets
  // its brackets; either slip would spoil the JSON.
  EXPECT_NE(document.find(R"({ "POLICY" : "07_6F_146" } ] } }  , )"), std::string::npos);
  EXPECT_NE(document.find(R"("INDIVIDUALENTRY" : [ ] } } } } )"), std::string::npos);
  // What was written reads back to the same lists.
  ASSERT_EQ(settings::parseJsonDataAlert(document.c_str()), 0);
  EXPECT_EQ(alert().SmtpPolicyEntryCount, 47);
  EXPECT_STREQ(alert().SMTP.POLICY.INDIVIDUALENTRY[46], "07_6F_146");
  EXPECT_EQ(alert().SnmpPolicyEntryCount, 0);
}

// A mail entry keeps nine characters and an SNMP entry seven, so 07_6F_7777777 becomes 07_6F_777
// and 07_6F_55 becomes 07_6F_5. The number 12 is taken as its text. The second reading must start
// both lists afresh, with nothing left over from the first.
TEST(AlertReader, PolicyEntriesAreCutToTheirWidthsAndReplacedByEachReading) {
  FakeEngine engine;
  use_policy_lists(R"([{"POLICY":"07_6F_7777777"}])", R"([{"POLICY":"07_6F_55"},{"POLICY":12}])");
  EXPECT_EQ(mail_entries(), "07_6F_777,");
  EXPECT_EQ(snmp_entries(), "07_6F_5,12,");
  use_policy_lists("[]", R"([{"POLICY":"01_01_1"}])");
  EXPECT_EQ(mail_entries(), "");
  EXPECT_EQ(snmp_entries(), "01_01_1,");
}

// The reader goes by the length of the document's list, so receivers past its end keep what
// fill_alert_values put there. Two TO entries replace the first two receivers, and the empty DST
// list replaces none.
TEST(AlertReader, ShortReceiverListsKeepTheOtherReceivers) {
  FakeEngine engine;
  fill_alert_values();
  std::string document = settings_test::edited(sim::factory_document("standard", 3),
                                               "ALERTCONFIG.SMTP.HEADER.TO[2]", nullptr);
  document = settings_test::edited(document, "ALERTCONFIG.SNMP.DST", "[]");
  ASSERT_EQ(settings::parseJsonDataAlert(document.c_str()), 0) << engine.log_text();
  EXPECT_STREQ(alert().SMTP.HEADER.TO[0].ADDR, "admin@example.com");
  EXPECT_STREQ(alert().SMTP.HEADER.TO[2].ADDR, "to3@example.org");
  EXPECT_STREQ(alert().SNMP.DST[1].ADDR, "198.51.100.163");
  const std::string written = write_alert().second;
  EXPECT_NE(written.find(R"({ "VALID" : false , "ADDR" : "to3@example.org" } ])"),
            std::string::npos);
}

void* refuse_allocate(size_t) { return nullptr; }

// Each case spoils one list element of a good document. A null element is reported by its index,
// as in error(1) for TO[1]; an object without the member, or a plain string in its place, is
// reported by the member's name.
TEST(AlertReader, MalformedEntriesAndNoMemory) {
  const std::string factory = sim::factory_document("standard", 3);
  struct Case {
    const char* path;
    const char* json;
    const char* message;
  } cases[] = {
      {"ALERTCONFIG.SMTP.HEADER.TO[1]", "null", "SMTP json_object_array_get_idx TO error(1)."},
      {"ALERTCONFIG.SNMP.DST[0]", "null", "SNMP json_object_array_get_idx DST error(0)."},
      {"ALERTCONFIG.SNMP.DST[0]", R"({"ADDR":"x"})", "SNMP object_get error(VALID)."},
      {"ALERTCONFIG.SMTP.POLICY.INDIVIDUALENTRY[1]", "null",
       "SMTP json_object_array_get_idx sensor error(1)."},
      {"ALERTCONFIG.SNMP.POLICY.INDIVIDUALENTRY[2]", R"({"TYPE":"x"})",
       "SNMP object_get error(POLICY)."},
      {"ALERTCONFIG.SNMP.POLICY.INDIVIDUALENTRY[0]", "\"07_6F_5\"",
       "SNMP object_get error(POLICY)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " = " + c.json);
    FakeEngine engine;
    EXPECT_EQ(settings::parseJsonDataAlert(settings_test::edited(factory, c.path, c.json).c_str()),
              -1);
    EXPECT_EQ(engine.log.back().function, "parseJsonDataAlert");
    EXPECT_EQ(engine.log.back().message, c.message);
  }
  {
    FakeEngine engine;
    const settings::HeapCalls saved = settings::set_heap_calls({refuse_allocate, std::realloc});
    EXPECT_EQ(settings::parseJsonDataAlert(factory.c_str()), -1);
    // Restored before the checks, so that whatever runs next can allocate again.
    settings::set_heap_calls(saved);
    EXPECT_EQ(engine.log.back().message, "SMTP calloc error.");
    // Count and pointer must be cleared together: a count left from an earlier list would send a
    // loop such as mail_entries through a null pointer.
    EXPECT_EQ(alert().SmtpPolicyEntryCount, 0);
    EXPECT_EQ(alert().SMTP.POLICY.INDIVIDUALENTRY, nullptr);
  }
}

TEST(AlertReader, EveryRequiredMemberMissingOrNullFailsNamingIt) {
  // The first format serves members outside the listed sections; those inside SMTP and SNMP are
  // reported with their section's own text.
  const settings_test::ReaderUnderTest reader{
      settings::alert_config_table(),
      settings::parseJsonDataAlert,
      "parseJsonDataAlert",
      "Alert object_get error(%s).",
      {{"SMTP", "SMTP object_get error(%s)."}, {"SNMP", "SNMP object_get error(%s)."}}};
  settings_test::expect_each_required_member_fails(reader, sim::factory_document("standard", 3),
                                                   MachineClass::Standard);
  // Uses the high-end document with its own class, since that class requires no mail values.
  settings_test::expect_each_required_member_fails(reader, sim::factory_document("highend", 3),
                                                   MachineClass::Highend);
  settings_test::expect_non_documents_fail(settings::parseJsonDataAlert,
                                           sim::factory_document("standard", 3),
                                           "Alert json_tokener_parse error : kind(3)");
}

TEST(AlertReader, SupportConfigIsOptional) {
  FakeEngine engine;
  // Starting from 1 proves that the 0 expected below comes from the reader, which takes a missing
  // section as 0 and not as an error.
  alert().SUPPORTCONFIG.SMTPADDRIPV6 = 1;
  const std::string document = settings_test::edited(sim::factory_document("standard", 3),
                                                     "ALERTCONFIG.SUPPORTCONFIG", nullptr);
  ASSERT_EQ(settings::parseJsonDataAlert(document.c_str()), 0);
  EXPECT_EQ(alert().SUPPORTCONFIG.SMTPADDRIPV6, 0);
  EXPECT_EQ(write_alert().second.find("SUPPORTCONFIG"), std::string::npos);
}

}  // namespace
