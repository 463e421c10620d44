#pragma once
// Field-level checks shared by the page validators. Each returns 1 when its input is invalid
// (a field check then appends exactly one message) and 0 when it is valid (nothing appended).
// Texts are zero-terminated byte strings; field names are loaded display names; a required
// flag of 1 makes an empty text an error ("Enter %s.").
#include <cstdint>
#include <vector>

#include "common/message_list.h"

int is_Empty(const char* text);
int check_Digit(const char* text);
int check_HexChar(char c);
int check_Range(const char* text, int32_t minimum, int32_t maximum);
int check_IPv4Format(const char* text, int wildcard);
int check_IPv6Format(const char* text);

int check_Alnum(const char* field, const char* text, int required, MessageList* list);
int check_AllowedChar(const char* field, const char* text, const char* format, const char* allowed,
                      int required, MessageList* list);
int check_ForbiddenChar(const char* field, const char* text, const char* format,
                        const char* forbidden, int required, MessageList* list);
int check_NumberRange(const char* field, const char* text, int32_t minimum, int32_t maximum,
                      int required, MessageList* list);
int check_IPv4Address(const char* field, const char* text, int required, MessageList* list,
                      int wildcard);
// An address whose writer reads it with the platform's dotted-address parser, which takes an
// octet with a leading zero as octal and cannot tell 255.255.255.255 from an error: beyond
// check_IPv4Address (no wildcard), such octets and that address are refused as well, with 1102.
int check_IPv4AddressAsParsed(const char* field, const char* text, int required, MessageList* list);
int check_IPv6Address(const char* field, const char* text, int required, MessageList* list);
int check_DomainName(const char* field, const char* text, int required, MessageList* list);
// The format is appended as it stands, without the field name.
int check_HostNameOrIPv6(const char* field, const char* text, const char* format,
                         const char* allowed, int required, MessageList* list);
// mode 0: no access limitation, the list is not checked.
int check_IPv4AddressList(const char* text, uint32_t mode, MessageList* list);

// Helpers of the page validators.
// The decimal value of the leading digits of a text (0 when there are none), saturated above
// the 32-bit range.
int64_t decimal_value(const char* text);
// Whether any two of the values are equal.
bool has_equal_pair(const std::vector<int64_t>& values);
