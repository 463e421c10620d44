/*
 * Pins down the rules for turning JSON values into flags, integers and bounded texts, for looking
 * up members and array entries, for accepting a whole text as a document, and for escaping text
 * and growing the output buffer. The reading tests wrap a JSON value in a small owner object that
 * parses it and releases it at the end of the scope. FakeEngine is set up where log lines are
 * checked or a call may log.
 */
#include "settings/json_document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/allocation.h"
#include "settings/tests/fake_engine.h"

namespace {

using settings_test::FakeEngine;

// The member "v" of a one-member document.
struct Value {
  explicit Value(const std::string& json)
      : root(json_tokener_parse(("{\"v\":" + json + "}").c_str())) {
    json_object_object_get_ex(root, "v", &value);
  }
  // value is borrowed from root, so releasing root releases it too.
  ~Value() { json_object_put(root); }
  json_object* root;
  json_object* value = nullptr;
};

// A string is true as a flag when it isn't empty, even if it says false. An integer takes leading
// digits, drops a fraction (-7.9 gives -7) and stops at INT32_MAX. Objects and arrays count as 0
// but still give their JSON text.
TEST(ReadingRules, ValuesConvertByTheKindOfTheirKey) {
  struct Case {
    const char* json;
    int32_t flag;
    int32_t integer;
    const char* text;
  } cases[] = {
      {"true", 1, 1, "true"},
      {"false", 0, 0, "false"},
      {"2", 1, 2, "2"},
      {"0", 0, 0, "0"},
      {"-7.9", 1, -7, "-7.9"},
      {"\"false\"", 1, 0, "false"},
      {"\"\"", 0, 0, ""},
      {"\"443\"", 1, 443, "443"},
      {"\"12abc\"", 1, 12, "12abc"},
      {"\"abc\"", 1, 0, "abc"},
      {"80", 1, 80, "80"},
      {"99999999999", 1, INT32_MAX, "99999999999"},
      {"{}", 0, 0, "{ }"},
      {"[1]", 0, 0, "[ 1 ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Value v(c.json);
    ASSERT_NE(v.value, nullptr);
    EXPECT_EQ(settings::read_flag(v.value), c.flag);
    EXPECT_EQ(settings::read_integer(v.value), c.integer);
    char field[32];
    // The maximum doesn't count the terminator, hence one less than the field.
    settings::read_text(v.value, field, sizeof field - 1);
    EXPECT_STREQ(field, c.text);
  }
}

TEST(ReadingRules, TextIsCutToItsMaximumWithoutSplittingACharacter) {
  char field[6];
  Value ascii("\"OVERWRITE-LONG\"");
  settings::read_text(ascii.value, field, 5);
  EXPECT_STREQ(field, "OVERW");
  // "ab" then a 3-byte character that would straddle the limit of 4 bytes.
  Value wide("\"ab\\u65e5\\u672c\"");
  // The letters take 2 bytes and the next character 3, so a limit of 4 keeps 2 bytes and a limit
  // of 5 keeps 5.
  settings::read_text(wide.value, field, 4);
  EXPECT_STREQ(field, "ab");
  settings::read_text(wide.value, field, 5);
  EXPECT_STREQ(field, "ab\xE6\x97\xA5");
}

TEST(ObjectGet, NullAndNonObjectsFindNothingAndEveryMissIsLogged) {
  FakeEngine engine;
  Value v(R"({"A": 1, "N": null})");
  json_object* found = settings::object_get(v.value, "A");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(json_object_get_int(found), 1);
  // A null member exists but is treated like a missing one, log line included.
  EXPECT_EQ(settings::object_get(v.value, "N"), nullptr);
  EXPECT_EQ(settings::object_get(v.value, "B"), nullptr);
  EXPECT_EQ(settings::object_get(found, "A"), nullptr);  // a number has no members
  EXPECT_EQ(settings::object_get(nullptr, "C"), nullptr);
  ASSERT_EQ(engine.log.size(), 4u);
  EXPECT_EQ(engine.log[0].function, "object_get");
  EXPECT_EQ(engine.log[0].message, "N is not exist in JSON file.");
  EXPECT_EQ(engine.log[3].message, "C is not exist in JSON file.");
}

TEST(ArrayAccess, AnythingButAnArrayHasNoEntries) {
  // json-c represents null as a null pointer, so that case also covers a missing value.
  for (const char* json : {"{\"a\":1}", "3", "\"text\"", "null", "true"}) {
    SCOPED_TRACE(json);
    Value v(json);
    EXPECT_EQ(settings::array_length(v.value), 0u);
    EXPECT_EQ(settings::array_entry(v.value, 0), nullptr);
  }
  Value v("[1, null, 3]");
  EXPECT_EQ(settings::array_length(v.value), 3u);
  EXPECT_EQ(json_object_get_int(settings::array_entry(v.value, 2)), 3);
  EXPECT_EQ(settings::array_entry(v.value, 1), nullptr);
  EXPECT_EQ(settings::array_entry(v.value, 3), nullptr);
}

TEST(ParseDocument, OnlyAWholeJsonTextIsADocument) {
  struct Case {
    std::string text;
    bool parses;
  } cases[] = {
      {"{\"A\":1}", true},
      {" \n{\"A\":1}\r\n\t ", true},
      {"{\"A\":1} x", false},
      {"{\"A\":1}}", false},
      {"{\"A\":1", false},
      {"", false},
      {"   ", false},
      {"not json", false},
      {std::string(100, '[') + std::string(100, ']'), false},  // deeper than json-c accepts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    json_object* root = settings::parse_document(c.text.c_str());
    EXPECT_EQ(root != nullptr, c.parses);
    // json_object_put accepts null, so rejected texts need no branch.
    json_object_put(root);
  }
  EXPECT_EQ(settings::parse_document(nullptr), nullptr);
}

TEST(WritingRules, EscapedTextsReadBackUnchanged) {
  std::string all;
  // Starts at 1 because the comparison below ends at the first zero byte.
  for (int c = 1; c < 0x20; ++c) all += static_cast<char>(c);
  all += "\"\\/ plain \xE6\x97\xA5";
  std::string json = "\"";
  settings::append_escaped(json, all.c_str(), all.size());
  json += "\"";
  // Quote and backslash are escaped, while the slash is left as it is.
  EXPECT_NE(json.find("\\\"\\\\/"), std::string::npos);
  EXPECT_NE(json.find("\\n"), std::string::npos);
  EXPECT_NE(json.find("\\u0001"), std::string::npos);
  Value back(json);
  ASSERT_NE(back.value, nullptr) << json;
  EXPECT_EQ(json_object_get_string(back.value), all);
  EXPECT_STREQ(settings::bool_text(1), "true");
  // Numbers other than 1 are written as false, although read_flag turns a 2 into 1.
  for (int32_t v : {0, 2, -1}) EXPECT_STREQ(settings::bool_text(v), "false");
}

TEST(ExtendBuf, GrowsToTheNeededLengthPlus1024OnlyWhenReached) {
  FakeEngine engine;
  size_t capacity = 2048;
  char* text = static_cast<char*>(std::malloc(capacity));
  std::strcpy(text, "kept");
  // A length of 2047 and its terminator still fit into 2048 bytes; at 2048 the buffer grows to
  // 2048 + 1024 = 3072.
  EXPECT_EQ(settings::extend_buf(text, capacity, 2047), 0);
  EXPECT_EQ(capacity, 2048u);
  EXPECT_EQ(settings::extend_buf(text, capacity, 2048), 0);
  EXPECT_EQ(capacity, 3072u);
  EXPECT_STREQ(text, "kept");
  // Writing up to the last byte lets a memory checker notice a capacity that was reported but not
  // allocated.
  std::memset(text, 'x', capacity);  // the whole new size is usable
  std::free(text);
}

void* refuse(void*, size_t) { return nullptr; }

TEST(ExtendBuf, FailedGrowthReleasesTheTextAndLogs) {
  FakeEngine engine;
  size_t capacity = 16;
  char* text = static_cast<char*>(std::malloc(capacity));
  const settings::HeapCalls saved = settings::set_heap_calls({std::malloc, refuse});
  // The text is passed by reference: on failure it is freed and set to null, so the caller has
  // nothing left to free.
  EXPECT_EQ(settings::extend_buf(text, capacity, 100), -1);
  settings::set_heap_calls(saved);
  EXPECT_EQ(text, nullptr);  // released: the leak checker would see it otherwise
  ASSERT_EQ(engine.log.size(), 1u);
  EXPECT_EQ(engine.log[0].function, "extend_buf");
  EXPECT_EQ(engine.log[0].message, "extend_buf relloc error");
}

}  // namespace
