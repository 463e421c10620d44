/*
 * Tests the path of a message from its stored text to the list shown to the user: loading a text
 * by id, filling its placeholders and joining the sentences. The checks append to a list that
 * starts as null and is released by free_MessageList. Length limits are tested with three-byte
 * characters, since they count characters and not bytes. Tests that expect a certain language open
 * a LanguageScope first, and the one that swaps the text source puts the former one back.
 */
#include "common/message_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/message_text.h"
#include "common/resources/orrin_lib_ids.h"
#include "common/tests/validation_test_support.h"
#include "common/validation_primitives.h"

namespace {

using validation_test::Language;
using validation_test::LanguageScope;

// Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 only continue a character.
// For E3 81 82 only E3 counts, giving one character.
size_t utf8_chars(const std::string& text) {
  size_t chars = 0;
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  return chars;
}

// An empty message still gets its separator, which is why two newlines stand between "second" and
// "third".
TEST(MessageListTest, MessagesAreJoinedBySingleNewlinesInAppendOrder) {
  MessageList list = nullptr;
  EXPECT_EQ(append_Message(&list, "first"), 0);
  EXPECT_STREQ(list, "first");  // one message: no newline at all
  EXPECT_EQ(append_Message(&list, "second"), 0);
  EXPECT_EQ(append_Message(&list, ""), 0);
  EXPECT_EQ(append_Message(&list, "third"), 0);
  EXPECT_STREQ(list, "first\nsecond\n\nthird");
  free_MessageList(&list);
  EXPECT_EQ(list, nullptr);
}

// Each failing check returns 1 and adds to the same list instead of replacing it. The empty delay
// time gets the "Enter" sentence, not the one about the range.
TEST(MessageListTest, ThreeFailingFieldsGiveThreeSentencesInCheckOrder) {
  LanguageScope english(Language::English);
  MessageList list = nullptr;
  EXPECT_EQ(check_NumberRange("Delay Time", "", 0, 600, 1, &list), 1);
  EXPECT_EQ(check_IPv4Address("Subnet Mask", "1.2.3", 1, &list, 0), 1);
  EXPECT_EQ(check_Alnum("Authentication Key", "a-b", 1, &list), 1);
  EXPECT_STREQ(
      list,
      "Enter Delay Time.\n"
      "Subnet Mask is invalid. It must be specified with numeric(0-255.0-255.0-255.0-255).\n"
      "Authentication Key must be specified with alphanumeric characters.");
  free_MessageList(&list);
}

TEST(MessageTextTest, FormatFillsTextsAndNumbersEachInTheirOwnOrder) {
  char out[kMessageTextSize];
  format_Message(out, "%s must be specified with digit.(%d-%d)", {"HTTPS Port"}, {1, 65535});
  EXPECT_STREQ(out, "HTTPS Port must be specified with digit.(1-65535)");
  // Texts and numbers come from separate lists, so mixing the placeholders does not disturb either
  // order: the numbers give -1 and 2, the texts a and b.
  format_Message(out, "%d..%s..%d..%s", {"a", "b"}, {-1, 2});
  EXPECT_STREQ(out, "-1..a..2..b");
  // A text that holds no placeholder stays as it is; nothing of an argument is interpreted.
  format_Message(out, "100%% sure", {"x"});
  EXPECT_STREQ(out, "100% sure");
  format_Message(out, "%s and %s", {"%d%s"});
  // The one argument fills the first %s and is not expanded itself, though it looks like
  // placeholders; the second %s has no argument left and becomes empty.
  EXPECT_STREQ(out, "%d%s and ");
}

TEST(MessageTextTest, BuiltMessageIsCutAt255CharactersNeverInsideACharacter) {
  char out[kMessageTextSize];
  const std::string ascii(300, 'a');
  format_Message(out, "%s", {ascii.c_str()});
  EXPECT_EQ(std::string(out), std::string(255, 'a'));

  std::string japanese;  // 300 three-byte characters
  for (int i = 0; i < 300; ++i) japanese += "\xE3\x81\x82";
  // The leading x takes one of the 255 characters and leaves 254 of three bytes, so the result is
  // 1 + 762 = 763 bytes long.
  format_Message(out, "x%s", {japanese.c_str()});
  EXPECT_EQ(utf8_chars(out), 255u);
  EXPECT_EQ(std::strlen(out), 1 + 254 * 3u);
  EXPECT_EQ(std::string(out).substr(1), japanese.substr(0, 254 * 3));
}

// Stands in for the string table: id 7 gives 300 characters in 900 bytes, more than a loaded text
// may hold, and any other id is reported as missing.
bool long_source(uint32_t id, char* buffer, size_t size) {
  if (id != 7) return false;
  std::string text;
  for (int i = 0; i < 300; ++i) text += "\xE3\x81\x82";
  std::snprintf(buffer, size, "%s", text.c_str());
  return true;
}

TEST(MessageTextTest, LoadedTextHoldsAtMost254CharactersAndAMissingIdLoadsEmpty) {
  const MessageTextSource previous = set_MessageTextSource(long_source);
  char buffer[kMessageTextSize];
  EXPECT_EQ(get_MessageText(7, buffer), buffer);
  // One character fewer than the 255 a formatted message may have.
  EXPECT_EQ(utf8_chars(buffer), 254u);
  EXPECT_EQ(std::strlen(buffer), 254 * 3u);
  // The buffer still holds the long text from id 7, so this also shows that a missing id clears
  // it.
  EXPECT_STREQ(get_MessageText(8, buffer), "");
  // The source outlasts this test, so the former one must return before others load texts. The
  // EXPECT checks above do not end the test on failure, so this line is still reached.
  set_MessageTextSource(previous);
}

// Each input breaks one rule: 0 lies below 1, g is no hexadecimal digit, the dot is not among the
// extra characters "-_", and & is forbidden. The sentence about equal values is appended directly,
// without a check.
TEST(MessageTextTest, EnglishSentencesReadAsTheTableHoldsThem) {
  LanguageScope english(Language::English);
  MessageList list = nullptr;
  check_NumberRange(MessageText(IDS_NAME_HTTPS_PORT), "0", 1, 65535, 1, &list);
  check_IPv6Address(MessageText(IDS_NAME_STATIC_ADDRESS), "g::1", 1, &list);
  check_AllowedChar(MessageText(IDS_NAME_HOST_NAME), "a.b",
                    MessageText(IDS_FMT_ALNUM_MINUS_UNDERSCORE), "-_", 0, &list);
  append_FormattedMessage(
      &list, MessageText(IDS_FMT_SAME_VALUE),
      {MessageText(IDS_NAME_SERIAL_A_INTERRUPT), MessageText(IDS_NAME_SERIAL_B_INTERRUPT)});
  check_ForbiddenChar(MessageText(IDS_NAME_PASSWORD), "a&b",
                      MessageText(IDS_FMT_ASCII_NO_SPACE_QUOTE_AMP), "&", 1, &list);
  EXPECT_STREQ(
      list,
      "HTTPS Port must be specified with digit.(1-65535)\n"
      "Static Address must be specified with IPv6 format.\n"
      "Host Name must be specified with alphanumeric characters and \"-(minus sign)\", "
      "\"_(underscore)\"\n"
      "Serial A Interrupt and Serial B Interrupt can not be set the same value.\n"
      "Password must be specified with ASCII characters, except for \" (space)\", \"\"(quotation "
      "mark)\", \"&\", \"?\" ,\"=\", \"#\" and \"\\(backslash)\".");
  free_MessageList(&list);
}

// The placeholders of a text, in order ("%s", "%d").
std::vector<std::string> placeholders(const std::string& text) {
  std::vector<std::string> found;
  // Steps over both characters of a match, so "%%" is found once and its second sign does not
  // start another. "%s must be specified with digit.(%d-%d)" gives %s, %d, %d.
  for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 2)) {
    found.push_back(text.substr(at, 2));
  }
  return found;
}

TEST(MessageTextTest, StringTableHoldsTheEnglishTextsExactly) {
  LanguageScope english(Language::English);
  for (const auto& [id, text] : validation_test::english_texts()) {
    EXPECT_STREQ(MessageText(id), text.c_str()) << id;
  }
}

// Arguments are filled in by position, so a translation that drops or adds a placeholder would
// lose a value or leave a gap. Two swapped %s would not be noticed, as they compare equal.
TEST(MessageTextTest, EveryTextHasAJapaneseTextWithTheSamePlaceholders) {
  LanguageScope japanese(Language::Japanese);
  for (const auto& [id, text] : validation_test::english_texts()) {
    const std::string loaded = MessageText(id).c_str();
    // Needed beside the comparison below: an empty translation of a text without placeholders
    // would pass that one.
    EXPECT_FALSE(loaded.empty()) << id;
    EXPECT_EQ(placeholders(loaded), placeholders(text)) << id;
  }
  // The Japanese table is the one read, not the English one in its place.
  EXPECT_STREQ(MessageText(IDS_FMT_ENTER), "%sを入力してください。");
  MessageList list = nullptr;
  check_NumberRange(MessageText(IDS_NAME_HTTPS_PORT), "0", 1, 65535, 1, &list);
  // Shows name and sentence both coming from the Japanese table, with the limits filled in as in
  // English.
  EXPECT_STREQ(list, "HTTPSポートは数字で指定してください。(1-65535)");
  free_MessageList(&list);
}

}  // namespace
