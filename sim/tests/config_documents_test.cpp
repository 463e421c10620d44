#include "sim/config_documents.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>

namespace {

// The value at a path of keys, as JSON text ("" when missing).
std::string value_at(const std::string& document, std::initializer_list<const char*> path) {
  json_object* root = json_tokener_parse(document.c_str());
  json_object* at = root;
  for (const char* key : path) {
    if (!json_object_object_get_ex(at, key, &at)) at = nullptr;
  }
  std::string text = at ? json_object_to_json_string_ext(at, JSON_C_TO_STRING_PLAIN) : "";
  json_object_put(root);
  return text;
}

TEST(FactoryDocuments, EachMachineHasItsNetworkDocuments) {
  struct Case {
    const char* machine;
    uint8_t kind;
    bool present;
  } cases[] = {
      {"standard", 0, true},  {"highend", 0, true},   {"standard", 2, true},
      {"blade", 2, true},     {"highend", 2, true},   {"highend", 81, true},
      {"standard", 81, false}, {"standard", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " kind " + std::to_string(c.kind));
    const std::string document = sim::factory_document(c.machine, c.kind);
    EXPECT_EQ(!document.empty(), c.present);
  }
  EXPECT_NE(value_at(sim::factory_document("highend", 2), {"NETWORKCONFIG", "NETWORK", "BASIC", "GUID"}), "");
  EXPECT_EQ(value_at(sim::factory_document("highend", 81), {"NETWORKCONFIG", "NETWORK", "BASIC", "GUID"}), "");
  EXPECT_EQ(value_at(sim::factory_document("highend", 2), {"NETWORKCONFIG", "NETWORK", "TIME"}), "");
}

TEST(MergeWrittenDocument, WrittenValuesReplaceHeldOnesButTheBmcKeepsItsOwn) {
  std::string held = sim::factory_document("standard", 2);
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
  EXPECT_EQ(value_at(held, {"NETWORKCONFIG", "NETWORK", "BASIC", "MACADDR"}), "\"00:00:5E:00:53:01\"");
  EXPECT_EQ(value_at(held, {"NETWORKCONFIG", "NETWORK", "TIME", "CURTIME"}), "0");
  EXPECT_NE(value_at(held, {"NETWORKCONFIG", "NETWORK", "SUPPORTCONFIG", "MANAGEMENTLANCONTYPE"}), "[]");
}

TEST(MergeWrittenDocument, TextThatIsNoJsonObjectIsRefusedAndChangesNothing) {
  const std::string original = sim::factory_document("standard", 0);
  for (const char* written : {"", "{", "[1]", "{} trailing", "\"text\""}) {
    SCOPED_TRACE(written);
    std::string held = original;
    EXPECT_FALSE(sim::merge_written_document(held, written));
    EXPECT_EQ(held, original);
  }
}

TEST(DocumentForRead, NetworkCurrentTimeIsRefreshedOnEachRead) {
  const std::string held = sim::factory_document("standard", 2);
  EXPECT_EQ(value_at(sim::document_for_read(held, 1797465600), {"NETWORKCONFIG", "NETWORK", "TIME", "CURTIME"}),
            "1797465600");
  EXPECT_EQ(value_at(sim::document_for_read(held, 1797465700), {"NETWORKCONFIG", "NETWORK", "TIME", "CURTIME"}),
            "1797465700");
  // A high-end document has no TIME, and gains none.
  const std::string highend = sim::factory_document("highend", 2);
  EXPECT_EQ(value_at(sim::document_for_read(highend, 5), {"NETWORKCONFIG", "NETWORK", "TIME"}), "");
}

}  // namespace
