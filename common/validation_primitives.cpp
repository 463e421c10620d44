/*
 * Decides whether single texts are acceptable and, for the field checks, appends the message that
 * explains a refusal. The low-level tests on digits, ranges and address formats only return a
 * verdict; the field checks wrap them, settle an empty text first through empty_decides, and then
 * report at most one failure. Texts must not be null, since they are read without a test.
 * Character classes are written out by hand, so the result does not depend on the locale. Numbers
 * are read into 64 bits, which lets oversized input be compared without wrapping.
 */
#include "common/validation_primitives.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <limits>
#include <string>

#include "common/message_text.h"
#include "common/resources/orrin_lib_ids.h"

namespace {

// ASCII classes only: bytes of 0x80 and above belong to none.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_high(char c) { return static_cast<unsigned char>(c) >= 0x80; }
// The zero test is needed because strchr also finds the terminator of the set, which would make a
// zero character a member.
bool in_set(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// The common start of a field check: 1 when the check is over (its result in *result).
bool empty_decides(const char* field, const char* text, int required, MessageList* list,
                   int* result) {
  // Returns true when the text is empty, and the caller must then return *result unchanged. For a
  // filled text *result is left alone and the caller goes on with its own rule.
  if (!is_Empty(text)) return false;
  if (required == 1) {
    append_FormattedMessage(list, MessageText(IDS_FMT_ENTER), {field});
    *result = 1;
  } else {
    *result = 0;
  }
  return true;
}

int fail(MessageList* list, uint32_t format, const char* field) {
  append_FormattedMessage(list, MessageText(format), {field});
  return 1;
}

// A field check whose rule is that every character is acceptable; the format is filled with
// the field name at the first one that is not.
template <typename Acceptable>
int check_characters(const char* field, const char* text, const char* format, int required,
                     MessageList* list, Acceptable acceptable) {
  int result = 0;
  if (empty_decides(field, text, required, list, &result)) return result;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!acceptable(*p)) {
      append_FormattedMessage(list, format, {field});
      return 1;
    }
  }
  return 0;
}

// Walks the text one octet at a time and accepts exactly four, separated by single dots. An empty
// octet, as in "1.2..4" or after a trailing dot, has length 0 and is refused.
bool ipv4_valid(const char* text, int wildcard) {
  int octets = 0;
  const char* p = text;
  for (;;) {
    const char* start = p;
    int64_t value = 0;
    // After a '*' the next character must be a dot or the end, so "*.1" style octets work but "1*"
    // and "*1" fail.
    if (wildcard == 1 && *p == '*') {
      ++p;  // a '*' stands alone in its octet
    } else {
      while (is_digit(*p) && p - start <= 3) value = value * 10 + (*p++ - '0');
    }
    // The loop reads up to four digits, one more than allowed, so that "1234" shows up as length 4
    // while the value stays small.
    const size_t length = static_cast<size_t>(p - start);
    if (length == 0 || length > 3 || value > 255) return false;
    ++octets;
    if (*p == '\0') return octets == 4;
    if (*p != '.' || octets == 4) return false;
    ++p;
  }
}

// Whether the platform's dotted-address parser reads a dotted text as the decimal octets it
// shows.
bool parsed_alike(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    const bool octet_start = p == text || p[-1] == '.';
    if (octet_start && p[0] == '0' && is_digit(p[1])) return false;
  }
  return std::strcmp(text, "255.255.255.255") != 0;
}

}  // namespace

int64_t decimal_value(const char* text) {
  int64_t value = 0;
  for (const char* p = text; is_digit(*p); ++p) {
    value = value * 10 + (*p - '0');
    // Stopping at the first value above the 32-bit maximum keeps a long digit string from
    // overflowing: "99999999999" stops at 9999999999, still above an int32_t maximum.
    if (value > std::numeric_limits<uint32_t>::max()) break;
  }
  return value;
}

bool has_equal_pair(const std::vector<int64_t>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    for (size_t j = i + 1; j < values.size(); ++j) {
      if (values[i] == values[j]) return true;
    }
  }
  return false;
}

int is_Empty(const char* text) { return text[0] == '\0' ? 1 : 0; }

// An empty text passes, so callers that need a number must test for emptiness first.
int check_Digit(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (!is_digit(*p)) return 1;
  }
  return 0;
}

int check_HexChar(char c) {
  const bool hex = is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  return hex ? 0 : 1;
}

int check_Range(const char* text, int32_t minimum, int32_t maximum) {
  // Reading stops at the first character that is not a digit, so "12x" counts as 12; check_Digit
  // has to run before this test.
  const int64_t value = decimal_value(text);
  return (value < minimum || value > maximum) ? 1 : 0;
}

int check_IPv4Format(const char* text, int wildcard) { return ipv4_valid(text, wildcard) ? 0 : 1; }

// A well-formed IPv6 address of hexadecimal groups as the system's own parser reads it; a
// dotted IPv4 tail is no group, and an IPv4-mapped address is refused by its value, however it
// is spelt ("::FFFF:" at the start is refused as well).
int check_IPv6Format(const char* text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // The prefix test also refuses "::FFFF:1", which is not a mapped address by value. The mapped
  // form written out in full, such as 0:0:0:0:0:FFFF:102:304, gets past it and is caught by the
  // value test below.
  if (upper.rfind("::FFFF:", 0) == 0 || upper.find('.') != std::string::npos) return 1;
  in6_addr address{};
  if (inet_pton(AF_INET6, text, &address) != 1) return 1;
  return IN6_IS_ADDR_V4MAPPED(&address) ? 1 : 0;
}

int check_Alnum(const char* field, const char* text, int required, MessageList* list) {
  return check_characters(field, text, MessageText(IDS_FMT_ALNUM), required, list,
                          [](char c) { return is_alnum(c); });
}

int check_AllowedChar(const char* field, const char* text, const char* format, const char* allowed,
                      int required, MessageList* list) {
  return check_characters(field, text, format, required, list,
                          [allowed](char c) { return is_alnum(c) || in_set(c, allowed); });
}

int check_ForbiddenChar(const char* field, const char* text, const char* format,
                        const char* forbidden, int required, MessageList* list) {
  return check_characters(field, text, format, required, list,
                          [forbidden](char c) { return !is_high(c) && !in_set(c, forbidden); });
}

int check_NumberRange(const char* field, const char* text, int32_t minimum, int32_t maximum,
                      int required, MessageList* list) {
  int result = 0;
  if (empty_decides(field, text, required, list, &result)) return result;
  // The digit test comes first, so a sign, blank or letter fails even when the leading digits are
  // in range. Leading zeros are accepted.
  if (check_Digit(text) == 0 && check_Range(text, minimum, maximum) == 0) return 0;
  append_FormattedMessage(list, MessageText(IDS_FMT_DIGIT_RANGE), {field}, {minimum, maximum});
  return 1;
}

int check_IPv4Address(const char* field, const char* text, int required, MessageList* list,
                      int wildcard) {
  int result = 0;
  if (empty_decides(field, text, required, list, &result)) return result;
  return check_IPv4Format(text, wildcard) == 0 ? 0 : fail(list, IDS_FMT_IPV4, field);
}

int check_IPv4AddressAsParsed(const char* field, const char* text, int required,
                              MessageList* list) {
  int result = 0;
  if (empty_decides(field, text, required, list, &result)) return result;
  const bool valid = check_IPv4Format(text, 0) == 0 && parsed_alike(text);
  return valid ? 0 : fail(list, IDS_FMT_IPV4, field);
}

int check_IPv6Address(const char* field, const char* text, int required, MessageList* list) {
  int result = 0;
  if (empty_decides(field, text, required, list, &result)) return result;
  return check_IPv6Format(text) == 0 ? 0 : fail(list, IDS_FMT_IPV6, field);
}

int check_DomainName(const char* field, const char* text, int required, MessageList* list) {
  int result = 0;
  if (empty_decides(field, text, required, list, &result)) return result;
  const MessageText format(IDS_FMT_DOMAIN_CHARS);
  // The character check has appended its own message, so returning at once avoids a second one for
  // the same field.
  if (check_AllowedChar(field, text, format, "-_.", required, list) != 0) return 1;
  const size_t length = std::strlen(text);
  // At least one dot is needed, and none at either end or doubled: "example.com" passes,
  // "localhost" and "example." do not. The text is not empty here, so reading its last character
  // is valid.
  const bool shaped = std::strchr(text, '.') != nullptr && std::strstr(text, "..") == nullptr &&
                      text[0] != '.' && text[length - 1] != '.';
  return shaped ? 0 : fail(list, IDS_FMT_DOMAIN_CHARS, field);
}

int check_HostNameOrIPv6(const char* field, const char* text, const char* format,
                         const char* allowed, int required, MessageList* list) {
  int result = 0;
  if (empty_decides(field, text, required, list, &result)) return result;
  for (const char* p = text; *p != '\0'; ++p) {
    // The first character outside the host name set decides: the whole text must then be an IPv6
    // address. With no colon in the allowed set, "fe80::1" reaches that test at its first colon.
    if (!is_alnum(*p) && !in_set(*p, allowed)) {
      if (check_IPv6Format(text) == 0) return 0;
      append_Message(list, format);
      return 1;
    }
  }
  return 0;
}

int check_IPv4AddressList(const char* text, uint32_t mode, MessageList* list) {
  if (mode == 0) return 0;
  if (is_Empty(text))
    return fail(list, IDS_FMT_ENTER, MessageText(IDS_NAME_ACCESS_LIMIT_IP_ADDRESS));
  const std::string all(text);
  bool valid = all[0] != ',';
  for (size_t start = 0; valid && start < all.size();) {
    const size_t comma = all.find(',', start);
    const size_t end = comma == std::string::npos ? all.size() : comma;
    // An empty item (a second comma in a row) is no address; one comma at the very end only
    // closes the list.
    valid = check_IPv4Format(all.substr(start, end - start).c_str(), 1) == 0;
    start = end + 1;
  }
  if (valid) return 0;
  append_Message(list, MessageText(IDS_MSG_ACCESS_LIMIT_INVALID));
  return 1;
}
