/*
 * Tests the building blocks of validation at two levels. The low-level checks return 0 for
 * acceptable text and 1 for bad text, and are called directly from plain tests. The field checks
 * also take a display name and add a message to a list, so they run through FieldCheckTest once
 * per language. There, small factory lambdas bind the arguments of a check and leave only the list
 * open, which lets one table hold many different calls.
 */
#include "common/validation_primitives.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/message_text.h"
#include "common/resources/orrin_lib_ids.h"
#include "common/tests/validation_test_support.h"

namespace {

using namespace validation_test;

// The empty string passes check_Digit, so a caller that requires a value has to test for emptiness
// itself. The last text in the loop is a digit in UTF-8 outside ASCII and must be refused.
TEST(CharacterChecksTest, ClassesAreAsciiOnly) {
  EXPECT_EQ(is_Empty(""), 1);
  EXPECT_EQ(is_Empty(" "), 0);
  EXPECT_EQ(check_Digit(""), 0);
  EXPECT_EQ(check_Digit("0123456789"), 0);
  for (const char* text : {"12a", "+1", " 1", "1.0", "\xD9\xA1"})
    EXPECT_EQ(check_Digit(text), 1) << text;
  // These are the ends of the three accepted ranges, 0 to 9, a to f and A to F.
  for (char c : std::string("09afAF")) EXPECT_EQ(check_HexChar(c), 0) << c;
  // The letter g lies just past the range. The bytes 0x80 and 0xff are negative where char is
  // signed, so they guard against comparisons or table lookups that assume a positive value.
  for (char c : std::string("gG:x \x80\xff")) EXPECT_EQ(check_HexChar(c), 1) << c;
}

TEST(CharacterChecksTest, RangeBoundsAreInclusiveAndHugeValuesStayOutside) {
  EXPECT_EQ(check_Range("1", 1, 65535), 0);
  EXPECT_EQ(check_Range("65535", 1, 65535), 0);
  EXPECT_EQ(check_Range("0", 1, 65535), 1);
  EXPECT_EQ(check_Range("65536", 1, 65535), 1);
  EXPECT_EQ(check_Range("4294967297", 0, 2147483647), 1);  // must not wrap to 1
  // Too large even for 64 bits, so the check can't rely on a wider integer type alone.
  EXPECT_EQ(check_Range("99999999999999999999999", 0, 2147483647), 1);
}

// A group has one to three digits and a value up to 255. So 001 passes, while 0255 fails on its
// length although its value would fit. A wildcard must fill a whole group, and only when the
// caller allows it.
TEST(IPv4FormatTest, DottedQuadsWithAndWithoutWildcards) {
  struct Case {
    const char* text;
    // Passed on as the second argument: 1 permits an asterisk as a group. The address 10.*.*.*
    // appears with both values and changes its result.
    int wildcard;
    int invalid;
  };
  const Case cases[] = {
      {"0.0.0.0", 0, 0},    {"255.255.255.255", 0, 0}, {"001.02.3.4", 0, 0},
      {"256.1.1.1", 0, 1},  {"1.2.3", 0, 1},           {"1.2.3.4.", 0, 1},
      {".1.2.3", 0, 1},     {"1..2.3", 0, 1},          {"1.2.3.4.5", 0, 1},
      {"1.2.3.1000", 0, 1}, {"1.2.3.0255", 0, 1},      {"", 0, 1},
      {"1.2.3.a", 0, 1},    {"1.2.3. 4", 0, 1},        {"1.2.-3.4", 0, 1},
      {"10.*.*.*", 1, 0},   {"*.1.2.3", 1, 0},         {"*.*.*.*", 1, 0},
      {"1*.2.3.4", 1, 1},   {"1.2.3.**", 1, 1},        {"1.2.*3.4", 1, 1},
      {"10.*.*.*", 0, 1},   {"1.2.3.4", 1, 0},         {"1.2.3.99999999999999999999999", 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(check_IPv4Format(c.text, c.wildcard), c.invalid)
        << c.text << " wildcard " << c.wildcard;
}

// Well-formed IPv6 addresses of hexadecimal groups are accepted; IPv4-mapped ones are not.
TEST(IPv6FormatTest, WellFormedAddressesOnly) {
  struct Case {
    const char* text;
    int invalid;
  };
  // An address counts as IPv4-mapped when five zero groups precede FFFF, however they are written.
  // In 0000:0:0::FFFF:0:0 six groups are written, so the double colon stands for two more zeros,
  // which makes five before FFFF.
  const Case cases[] = {
      {"::", 0},
      {"::1", 0},
      {"1::", 0},
      {"fe80::1", 0},
      {"2001:DB8:0:0:0:0:0:1", 0},
      {"2001:0db8:85a3:0000:0000:8a2e:0370:7334", 0},
      {"1::FFFF:2", 0},  // an FFFF group elsewhere is an ordinary group
      {"ffff::1", 0},
      {"1:2:3:4:5:6:7", 1},
      {"1:2:3:4:5:6:7:8:9", 1},
      {"1::2::3", 1},
      {":::", 1},
      {"12345::1", 1},
      {"::ffff:1.2.3.4", 1},
      {"::FFFF:102:304", 1},
      // IPv4-mapped by value whatever the spelling; a dotted tail is no hexadecimal group.
      {"0::ffff:1.2.3.4", 1},
      {"0:0:0:0:0:ffff:102:304", 1},
      {"0000:0:0::FFFF:0:0", 1},
      {"::1.2.3.4", 1},
      {"64:ff9b::1.2.3.4", 1},
      {"0:0:0:0:1:ffff:102:304", 0},  // not mapped: a non-zero group before FFFF
      {"g::1", 1},
      {"1:2:3:4:5:6:7:8:", 1},  // a single colon at either end
      {":1:2:3:4:5:6:7:8", 1},
      {":1::", 1},
      {"", 1},
      {"fe80::1%eth0", 1},
      {" ::1", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(check_IPv6Format(c.text), c.invalid) << c.text;
}

using Check = std::function<int(MessageList*)>;
// One bound call and the messages it should add; an empty list means the text is accepted.
struct FieldCase {
  const char* label;
  Check run;
  std::vector<Msg> expected;
};

class FieldCheckTest : public ValidatorTest {
 protected:
  void run_cases(const std::vector<FieldCase>& cases) {
    for (const FieldCase& c : cases) {
      // Adds the label to any failure inside this pass of the loop, since the cases share the same
      // source line.
      SCOPED_TRACE(c.label);
      expect_messages(c.run, c.expected);
    }
  }
};

constexpr uint32_t kName = IDS_NAME_DELAY_TIME;  // any display name will do

// Binds everything but the list. The closure keeps the text as a pointer, so pass string literals
// or other text that outlives the table.
Check number(const char* text, int32_t min, int32_t max, int required) {
  return [=](MessageList* l) {
    return check_NumberRange(MessageText(kName), text, min, max, required, l);
  };
}

// The limits themselves are accepted, and any fault gives the same message with both limits in it.
// The overflowing value is 2^32 + 15, which would become 15 and pass if it were cut to 32 bits.
TEST_P(FieldCheckTest, NumberRange) {
  run_cases({
      {"empty required", number("", 1, 65535, 1), {Enter(kName)}},
      {"empty optional", number("", 1, 65535, 0), {}},
      {"plus sign", number("+5", 1, 65535, 1), {Digits(kName, 1, 65535)}},
      {"blank", number(" 5", 1, 65535, 1), {Digits(kName, 1, 65535)}},
      {"letter", number("5a", 1, 65535, 1), {Digits(kName, 1, 65535)}},
      {"leading zeros", number("0080", 1, 65535, 1), {}},
      {"lowest", number("15", 15, 300, 1), {}},
      {"highest", number("300", 15, 300, 1), {}},
      {"below", number("14", 15, 300, 1), {Digits(kName, 15, 300)}},
      {"above", number("301", 15, 300, 1), {Digits(kName, 15, 300)}},
      {"overflowing", number("4294967311", 0, 65535, 1), {Digits(kName, 0, 65535)}},
  });
}

TEST_P(FieldCheckTest, CharacterSets) {
  const uint32_t fmt = IDS_FMT_ALNUM_MINUS_UNDERSCORE;
  auto alnum = [](const char* text, int required) {
    return [=](MessageList* l) { return check_Alnum(MessageText(kName), text, required, l); };
  };
  // The characters -_ are allowed in addition to letters and digits. The format text describing
  // them is a separate argument, so the two have to be kept in step.
  auto allowed = [fmt](const char* text, int required) {
    return [=](MessageList* l) {
      return check_AllowedChar(MessageText(kName), text, MessageText(fmt), "-_", required, l);
    };
  };
  // The listed characters are refused, and so are bytes outside ASCII even though the list doesn't
  // name them. Control characters such as a tab pass.
  auto forbidden = [](const char* text, int required) {
    return [=](MessageList* l) {
      return check_ForbiddenChar(MessageText(kName), text,
                                 MessageText(IDS_FMT_ASCII_NO_SPACE_QUOTE_AMP), " \"&?=#\\",
                                 required, l);
    };
  };
  // Several bad characters in one text still give one message, and the optional flag excuses only
  // an empty text, not a malformed one.
  run_cases({
      {"alnum valid", alnum("Abc019", 1), {}},
      {"alnum empty required", alnum("", 1), {Enter(kName)}},
      {"alnum empty optional", alnum("", 0), {}},
      {"alnum blank", alnum("a b", 1), {Fmt(IDS_FMT_ALNUM, kName)}},
      {"alnum high byte", alnum("caf\xC3\xA9", 1), {Fmt(IDS_FMT_ALNUM, kName)}},
      {"allowed valid", allowed("a-b_c", 1), {}},
      {"allowed period", allowed("a.b", 1), {Fmt(fmt, kName)}},
      {"allowed many bad, one message", allowed("a.b.c d", 0), {Fmt(fmt, kName)}},
      {"allowed empty required", allowed("", 1), {Enter(kName)}},
      {"forbidden valid, controls accepted", forbidden("pa\tss!'", 1), {}},
      {"forbidden ampersand", forbidden("a&b", 1), {Fmt(IDS_FMT_ASCII_NO_SPACE_QUOTE_AMP, kName)}},
      {"forbidden backslash", forbidden("a\\b", 1), {Fmt(IDS_FMT_ASCII_NO_SPACE_QUOTE_AMP, kName)}},
      {"forbidden high byte",
       forbidden("\xE3\x81\x82", 1),
       {Fmt(IDS_FMT_ASCII_NO_SPACE_QUOTE_AMP, kName)}},
      {"forbidden empty required", forbidden("", 1), {Enter(kName)}},
      {"forbidden empty optional", forbidden("", 0), {}},
  });
}

// In check_IPv4Address the wildcard flag comes after the list, unlike the order in the v4 helper.
TEST_P(FieldCheckTest, Addresses) {
  auto v4 = [](const char* text, int required, int wildcard) {
    return [=](MessageList* l) {
      return check_IPv4Address(MessageText(kName), text, required, l, wildcard);
    };
  };
  auto v6 = [](const char* text, int required) {
    return [=](MessageList* l) { return check_IPv6Address(MessageText(kName), text, required, l); };
  };
  run_cases({
      {"v4 valid", v4("192.168.0.1", 1, 0), {}},
      {"v4 empty required", v4("", 1, 0), {Enter(kName)}},
      {"v4 empty optional", v4("", 0, 0), {}},
      {"v4 bad", v4("1.2.3", 0, 0), {Fmt(IDS_FMT_IPV4, kName)}},
      {"v4 wildcard refused", v4("1.2.3.*", 1, 0), {Fmt(IDS_FMT_IPV4, kName)}},
      {"v4 wildcard allowed", v4("1.2.3.*", 1, 1), {}},
      {"v6 valid", v6("fe80::1", 1), {}},
      {"v6 empty required", v6("", 1), {Enter(kName)}},
      {"v6 empty optional", v6("", 0), {}},
      {"v6 bad", v6("1::2::3", 0), {Fmt(IDS_FMT_IPV6, kName)}},
  });
}

// A domain needs at least one period with a non-empty part on each side of every period, so
// example fails just as a..b does.
TEST_P(FieldCheckTest, DomainName) {
  auto domain = [](const char* text, int required) {
    return [=](MessageList* l) { return check_DomainName(MessageText(kName), text, required, l); };
  };
  const Msg bad = Fmt(IDS_FMT_DOMAIN_CHARS, kName);
  run_cases({
      {"valid", domain("a-b_c.d", 1), {}},
      {"empty optional", domain("", 0), {}},
      {"empty required", domain("", 1), {Enter(kName)}},
      {"no period", domain("example", 1), {bad}},
      {"leading period", domain(".example.com", 1), {bad}},
      {"trailing period", domain("example.com.", 1), {bad}},
      {"double period", domain("a..b", 1), {bad}},
      {"blank, one message", domain("a b.c", 1), {bad}},
  });
}

// Text passes if it fits either form. The mapped address fails both: its colons aren't allowed in
// a name, and the IPv6 check refuses mapped addresses. The field name is used only when required
// text is empty.
TEST_P(FieldCheckTest, HostNameOrIPv6ShowsTheFormatWithoutFieldName) {
  auto host = [](const char* text, int required) {
    return [=](MessageList* l) {
      return check_HostNameOrIPv6(MessageText(kName), text, MessageText(IDS_MSG_SMTP_SERVER_CHARS),
                                  "-_.", required, l);
    };
  };
  run_cases({
      {"name", host("mail.example", 1), {}},
      {"ipv6", host("fe80::1", 1), {}},
      {"neither", host("mail#server", 1), {Plain(IDS_MSG_SMTP_SERVER_CHARS)}},
      {"mapped ipv4", host("::ffff:1.2.3.4", 1), {Plain(IDS_MSG_SMTP_SERVER_CHARS)}},
      {"empty required", host("", 1), {Enter(kName)}},
      {"empty optional", host("", 0), {}},
  });
}

// Mode 0 skips the check, while modes 1 and 2 both apply it. One comma at the end is tolerated,
// but a second one leaves an empty item and is refused. A blank after a comma is refused too.
TEST_P(FieldCheckTest, AccessLimitationList) {
  auto list = [](const char* text, uint32_t mode) {
    return [=](MessageList* l) { return check_IPv4AddressList(text, mode, l); };
  };
  const Msg bad = Plain(IDS_MSG_ACCESS_LIMIT_INVALID);
  run_cases({
      {"mode 0 accepts anything", list("not an address", 0), {}},
      {"mode 0 accepts empty", list("", 0), {}},
      {"empty", list("", 1), {Enter(IDS_NAME_ACCESS_LIMIT_IP_ADDRESS)}},
      {"wildcard and address", list("192.168.1.*,10.0.0.1", 1), {}},
      {"single item", list("10.0.0.1", 2), {}},
      {"one trailing comma", list("192.168.1.1,", 1), {}},
      {"leading comma", list(",1.2.3.4", 1), {bad}},
      {"two commas", list("1.2.3.4,,5.6.7.8", 1), {bad}},
      {"two trailing commas", list("1.2.3.4,,", 1), {bad}},
      {"blank", list("1.2.3.4, 5.6.7.8", 1), {bad}},
      {"bad second item", list("1.2.3.4,5.6.7", 2), {bad}},
  });
}

// Only the FieldCheckTest cases repeat per language; the plain tests above look at return values
// and run once.
INSTANTIATE_TEST_SUITE_P(Languages, FieldCheckTest, testing::ValuesIn(all_languages()),
                         language_name);

}  // namespace
