/*
 * Checks the life of the JSON configuration documents: the factory text for a machine and kind,
 * the merge of a written document into a held one, and the text handed out on a read. Documents
 * are passed as strings; the merge edits its first argument in place and returns whether it took
 * the written text. The expectations look inside through value_at, which parses the text anew on
 * each call, so no parsed tree is shared between checks or tests.
 */
#include "sim/config_documents.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>

namespace {

// The value at a path of keys, as JSON text ("" when missing).
std::string value_at(const std::string& document, std::initializer_list<const char*> path) {
  // Parsing gives null for an empty or malformed text; the loop below then finds nothing and the
  // result is "".
  json_object* root = json_tokener_parse(document.c_str());
  json_object* at = root;
  for (const char* key : path) {
    // The lookup also accepts null and fails, so once a key is missing the rest of the path stays
    // missing. A key holding JSON null ends up as "" too, the same as an absent one.
    if (!json_object_object_get_ex(at, key, &at)) at = nullptr;
  }
  // The serialized text belongs to the JSON object, so it has to be copied into the string before
  // the tree is released. Strings keep their JSON quotes, which is why expected values read
  // "\"renamed\"" while numbers read "412".
  std::string text = at ? json_object_to_json_string_ext(at, JSON_C_TO_STRING_PLAIN) : "";
  // Only the root is owned; at merely points into its tree and must not be released itself.
  json_object_put(root);
  return text;
}

// A kind that a machine does not have comes back as an empty string, which is what the present
// column is compared with.
TEST(FactoryDocuments, EachMachineHasItsDocuments) {
  struct Case {
    const char* machine;
    uint8_t kind;
    bool present;
  } cases[] = {
      {"standard", 0, true},   {"highend", 0, true},   {"standard", 2, true},
      {"blade", 2, true},      {"highend", 2, true},   {"highend", 81, true},
      {"standard", 81, false}, {"standard", 5, false}, {"standard", 1, true},
      {"highend", 1, true},    {"standard", 3, true},  {"manycore", 3, true},
      {"blade", 4, true},      {"highend", 80, true},  {"highend", 82, true},
      {"standard", 80, false}, {"blade", 82, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " kind " + std::to_string(c.kind));
    const std::string document = sim::factory_document(c.machine, c.kind);
    EXPECT_EQ(!document.empty(), c.present);
  }
  // The same path is looked up in kinds 2 and 81 of one machine: both documents exist, but only
  // kind 2 holds a GUID there.
  EXPECT_NE(
      value_at(sim::factory_document("highend", 2), {"NETWORKCONFIG", "NETWORK", "BASIC", "GUID"}),
      "");
  EXPECT_EQ(
      value_at(sim::factory_document("highend", 81), {"NETWORKCONFIG", "NETWORK", "BASIC", "GUID"}),
      "");
  EXPECT_EQ(value_at(sim::factory_document("highend", 2), {"NETWORKCONFIG", "NETWORK", "TIME"}),
            "");
  // Only machines with mail alerts hold a mail part.
  EXPECT_NE(value_at(sim::factory_document("standard", 3), {"ALERTCONFIG", "SMTP"}), "");
  for (const char* machine : {"highend", "manycore", "nopilot3"}) {
    EXPECT_EQ(value_at(sim::factory_document(machine, 3), {"ALERTCONFIG", "SMTP"}), "") << machine;
  }
}

TEST(MergeWrittenDocument, TheBmcKeepsItsExtendedSetsAndMeasuredPower) {
  // Taken before the merge, because the merge overwrites the string and the untouched CURRENT part
  // has to be compared with its earlier text.
  std::string extended = sim::factory_document("highend", 80);
  const std::string current = value_at(extended, {"EXTENDEDCONFIG_CURRENT"});
  ASSERT_TRUE(sim::merge_written_document(
      extended,
      R"({ "EXTENDEDCONFIG_NEXT" : { "PERIODICDIAGNOSIS" : 1 } , )"
      R"("EXTENDEDCONFIG_CURRENT" : { "PERIODICDIAGNOSIS" : 0 } , "EXTENDEDCONFIG_DEFAULT" : { } })"));
  EXPECT_EQ(value_at(extended, {"EXTENDEDCONFIG_NEXT", "PERIODICDIAGNOSIS"}), "1");
  EXPECT_EQ(value_at(extended, {"EXTENDEDCONFIG_CURRENT"}), current);
  // DEFAULT was written as an empty object, yet its member is still there.
  EXPECT_EQ(value_at(extended, {"EXTENDEDCONFIG_DEFAULT", "PERIODICDIAGNOSIS"}), "1");

  std::string power = sim::factory_document("highend", 82);
  // Every measured member is written as 1, a value none of the checked ones holds, so a wrongly
  // accepted write would show. The caps, 500 and 450, and the mode are the owner's to set and must
  // come through.
  ASSERT_TRUE(sim::merge_written_document(
      power,
      R"({ "POWERCAPPING" : { "CURRENTPOWERVALUE" : 1 , "PROACTIVEMODE" : 1 , )"
      R"("PAR1MINPOWERCONSUMPTION" : 1 , "PAR1MAXPOWERCONSUMPTION" : 1 , "PAR2MINPOWERCONSUMPTION" : 1 , )"
      R"("PAR2MAXPOWERCONSUMPTION" : 1 , "PAR1POWERCAPVALUE" : 500 , "PAR2POWERCAPVALUE" : 450 } })"));
  EXPECT_EQ(value_at(power, {"POWERCAPPING", "PROACTIVEMODE"}), "1");
  EXPECT_EQ(value_at(power, {"POWERCAPPING", "PAR1POWERCAPVALUE"}), "500");
  EXPECT_EQ(value_at(power, {"POWERCAPPING", "PAR2POWERCAPVALUE"}), "450");
  EXPECT_EQ(value_at(power, {"POWERCAPPING", "CURRENTPOWERVALUE"}), "412");
  EXPECT_EQ(value_at(power, {"POWERCAPPING", "PAR1MINPOWERCONSUMPTION"}), "180");
  EXPECT_EQ(value_at(power, {"POWERCAPPING", "PAR2MAXPOWERCONSUMPTION"}), "610");
}

// Objects merge member by member, but an array is taken as one value: the empty INDIVIDUALENTRY
// wins over the held entries, while NAME, a sibling of POLICY that was not written, survives.
TEST(MergeWrittenDocument, WrittenArraysReplaceTheHeldOnesWhole) {
  std::string held = sim::factory_document("standard", 3);
  ASSERT_TRUE(sim::merge_written_document(
      held,
      R"({ "ALERTCONFIG" : { "SNMP" : { "POLICY" : { "TYPE" : "INDIVIDUAL" , "INDIVIDUALENTRY" : [ ] } } } })"));
  EXPECT_EQ(value_at(held, {"ALERTCONFIG", "SNMP", "POLICY", "INDIVIDUALENTRY"}), "[]");
  EXPECT_EQ(value_at(held, {"ALERTCONFIG", "SNMP", "NAME"}), "\"server01\"");
}

TEST(MergeWrittenDocument, WrittenValuesReplaceHeldOnesButTheBmcKeepsItsOwn) {
  std::string held = sim::factory_document("standard", 2);
  // Mixes ordinary settings with three members the BMC keeps: MANAGEMENTLANCONTYPE, MACADDR and
  // CURTIME. The merge must still return true, so writing a kept member is ignored rather than
  // refused.
  const std::string written =
      R"({ "NETWORKCONFIG" : { "NETWORK" : { "LANTYPE" : { "SHAREDLAN" : true } , )"
      R"("SUPPORTCONFIG" : { "MANAGEMENTLANCONTYPE" : [ ] } , )"
      R"("BASIC" : { "HOSTNAME" : "renamed" , "MACADDR" : "02:00:00:00:00:99" } , )"
      R"("TIME" : { "CURTIME" : 5 , "NTP" : { "VALID" : true } } } , )"
      R"("SERVICE" : { "SSH" : { "VALID" : false , "PORT" : 2222 } } } })";
  ASSERT_TRUE(sim::merge_written_document(held, written));
  EXPECT_EQ(value_at(held, {"NETWORKCONFIG", "NETWORK", "LANTYPE", "SHAREDLAN"}), "true");
  EXPECT_EQ(value_at(held, {"NETWORKCONFIG", "NETWORK", "BASIC", "HOSTNAME"}), "\"renamed\"");
  EXPECT_EQ(value_at(held, {"NETWORKCONFIG", "SERVICE", "SSH", "PORT"}), "2222");
  EXPECT_EQ(value_at(held, {"NETWORKCONFIG", "NETWORK", "TIME", "NTP", "VALID"}), "true");
  // Members not written stay as held.
  EXPECT_EQ(value_at(held, {"NETWORKCONFIG", "NETWORK", "BASIC", "IPADDR"}), "\"192.0.2.10\"");
  EXPECT_EQ(value_at(held, {"NETWORKCONFIG", "NETWORK", "TIME", "NTP", "INTERVAL"}), "\"DAY\"");
  // What the BMC owns does not change.
  EXPECT_EQ(value_at(held, {"NETWORKCONFIG", "NETWORK", "BASIC", "MACADDR"}),
            "\"00:00:5E:00:53:01\"");
  EXPECT_EQ(value_at(held, {"NETWORKCONFIG", "NETWORK", "TIME", "CURTIME"}), "0");
  // Arrays are otherwise replaced whole, so if this one were not kept, the written empty array
  // would show here as [].
  EXPECT_NE(value_at(held, {"NETWORKCONFIG", "NETWORK", "SUPPORTCONFIG", "MANAGEMENTLANCONTYPE"}),
            "[]");
}

TEST(MergeWrittenDocument, TextThatIsNoDocumentOfTheHeldFormChangesNothing) {
  const std::string original = sim::factory_document("standard", 0);
  // In turn: no text, a cut-off object, an array, an object followed by more text, a bare string,
  // another kind's top-level member, and an extra member beside BASICCONFIG.
  for (const char* written : {"", "{", "[1]", "{} trailing", "\"text\"", R"({"NETWORKCONFIG":{}})",
                              R"({"BASICCONFIG":{},"KIND":0})"}) {
    SCOPED_TRACE(written);
    // A new copy each round, so a change made by one input cannot hide or cause a failure in the
    // next.
    std::string held = original;
    EXPECT_FALSE(sim::merge_written_document(held, written));
    EXPECT_EQ(held, original);
  }
}

TEST(DocumentForRead, NetworkCurrentTimeIsRefreshedOnEachRead) {
  // The held text has CURTIME 0 and is const: the time goes into the returned copy only, so the
  // second read, 100 seconds later, starts from the same text as the first.
  const std::string held = sim::factory_document("standard", 2);
  EXPECT_EQ(value_at(sim::document_for_read(held, 1797465600),
                     {"NETWORKCONFIG", "NETWORK", "TIME", "CURTIME"}),
            "1797465600");
  EXPECT_EQ(value_at(sim::document_for_read(held, 1797465700),
                     {"NETWORKCONFIG", "NETWORK", "TIME", "CURTIME"}),
            "1797465700");
  // A high-end document has no TIME, and gains none.
  const std::string highend = sim::factory_document("highend", 2);
  // The refresh must not create the TIME object on its way to CURTIME.
  EXPECT_EQ(value_at(sim::document_for_read(highend, 5), {"NETWORKCONFIG", "NETWORK", "TIME"}), "");
}

}  // namespace
