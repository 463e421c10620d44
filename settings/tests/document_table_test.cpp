/*
 * Renders a two-chunk document from a small table of keys bound to the fields of a local struct,
 * then reads JSON texts back through such a table. One table drives both directions: the writing
 * test fills the fields and joins the rendered chunks, while the reading test checks the fields
 * that read_document filled and, on failure, its result and the last log line.
 */
#include "settings/document_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "settings/tests/fake_engine.h"

namespace {

using settings_test::FakeEngine;

struct Values {
  int32_t flag = 0;
  int32_t number = 0;
  char text[8] = "";
  int32_t absent = 0;
};

// The table refers to the fields of v, so v must outlive it; read_document stores its results
// there.
settings::DocumentTable table_of(Values& v) {
  return {
      "TOP",
      {{"A.FLAG", settings::flag_value(v.flag)},
       {"A.NUMBER", settings::integer_value(v.number)},
       {"B.TEXT", settings::text_value(v.text), settings::Presence::Optional, nullptr, &v.absent}},
      {{R"({ "TOP" : { "A" : { "FLAG" : %s , "AS_NUMBER" : %d , "NUMBER" : %d } , )",
        {"A.FLAG", "A.FLAG", "A.NUMBER"}},
       {R"("B" : { "TEXT" : "%s" } } })", {"B.TEXT"}}}};
}

TEST(DocumentTable, ChunksTakeTheirValuesInTheFormOfTheirPlaceholders) {
  FakeEngine engine;
  Values v;
  // A flag of 2 tells the two forms apart: under %s it becomes the word false, and under %d it
  // stays 2.
  v.flag = 2;
  v.number = -5;
  std::strcpy(v.text, "a\"b");
  const settings::DocumentTable table = table_of(v);
  std::string document;
  for (const auto& chunk : table.chunks) document += settings::render_chunk(table, chunk);
  EXPECT_EQ(
      document,
      R"({ "TOP" : { "A" : { "FLAG" : false , "AS_NUMBER" : 2 , "NUMBER" : -5 } , "B" : { "TEXT" : "a\"b" } } })");
}

TEST(DocumentTable, OptionalKeysMayBeMissingRequiredOnesMayNot) {
  FakeEngine engine;
  Values v;
  // The old text must be emptied, not kept, when the optional key is missing.
  std::strcpy(v.text, "old");
  const settings::DocumentTable table = table_of(v);
  const settings::ReaderMessages messages{"reader", "parse %d", 7, "missing %s"};
  ASSERT_EQ(settings::read_document(R"({"TOP":{"A":{"NUMBER":"12","FLAG":1},"B":{}}})", table,
                                    messages, {}),
            0);
  EXPECT_EQ(v.flag, 1);
  EXPECT_EQ(v.number, 12);
  EXPECT_STREQ(v.text, "");
  EXPECT_EQ(v.absent, 1);
  ASSERT_EQ(engine.log.size(), 1u);  // only the missing TEXT
  EXPECT_EQ(engine.log[0].message, "TEXT is not exist in JSON file.");

  EXPECT_EQ(settings::read_document(R"({"TOP":{"A":{"FLAG":true}}})", table, messages, {}), -1);
  EXPECT_EQ(engine.log.back().function, "reader");
  EXPECT_EQ(engine.log.back().message, "missing NUMBER");
  EXPECT_EQ(settings::read_document("{", table, messages, {}), -1);
  EXPECT_EQ(engine.log.back().message, "parse 7");
}

}  // namespace
