/*
 * Supplies the steps that document readers and writers build on: parsing a text, looking up
 * members, converting values into fixed-size fields and escaping text for output. A tree from
 * parse_document belongs to the caller, while object_get and array_entry lend pointers into it
 * that must not be released and end with the tree.
 */
#include "settings/json_document.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/allocation.h"
#include "settings/engine_calls.h"

namespace settings {

std::string text_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures. It gets a copy because a va_list cannot be used twice. A
  // negative length, which reports an error, gives an empty string.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  return out;
}

json_object* object_get(json_object* object, const char* key) {
  json_object* value = nullptr;
  if (!json_object_object_get_ex(object, key, &value) || value == nullptr) {
    put_log("object_get", __LINE__, text_printf("%s is not exist in JSON file.", key));
    return nullptr;
  }
  return value;
}

int extend_buf(char*& text, size_t& capacity, size_t needed) {
  // The terminator needs one place more: with a capacity of 100, 99 characters fit, while 100 make
  // it grow to 1124.
  if (needed < capacity) return 0;
  const size_t grown = needed + 1024;
  char* moved = static_cast<char*>(reallocate(text, grown));
  if (moved == nullptr) {
    std::free(text);
    text = nullptr;
    put_log("extend_buf", __LINE__, "extend_buf relloc error");
    return -1;
  }
  text = moved;
  capacity = grown;
  return 0;
}

const char* bool_text(int32_t value) { return value == 1 ? "true" : "false"; }

json_object* parse_document(const char* text) {
  if (text == nullptr) return nullptr;
  json_tokener* tokener = json_tokener_new();
  if (tokener == nullptr) return nullptr;
  const size_t length = std::strlen(text);
  // json-c takes the length as an int, and length + 1 must still fit.
  if (length >= INT32_MAX) {
    json_tokener_free(tokener);
    return nullptr;
  }
  // The terminator goes in too, so that a value at the very end (a number) is complete.
  json_object* root = json_tokener_parse_ex(tokener, text, static_cast<int>(length + 1));
  bool ok = json_tokener_get_error(tokener) == json_tokener_success && root != nullptr;
  // A document is the whole text: anything but white space after its value is not accepted.
  for (size_t at = json_tokener_get_parse_end(tokener); ok && at < length; ++at) {
    if (!std::strchr(" \t\r\n", text[at])) ok = false;
  }
  json_tokener_free(tokener);
  // A value may have been parsed before trailing text spoiled the document, so it is released
  // here; json_object_put accepts null too.
  if (!ok) {
    json_object_put(root);
    return nullptr;
  }
  return root;
}

// Reduced to 0 or 1, because bool_text gives true for exactly 1.
int32_t read_flag(json_object* value) { return json_object_get_boolean(value) ? 1 : 0; }

int32_t read_integer(json_object* value) { return json_object_get_int(value); }

size_t utf8_cut_length(const char* value, size_t length, size_t max_length) {
  if (length <= max_length) return length;
  // value[cut] is the first byte dropped. For the bytes 61 C3 A9 and a maximum of 2 it is A9, a
  // continuation byte, so the cut moves back to 1 and only the first letter stays.
  size_t cut = max_length;
  // Back off over continuation bytes so the last character is whole.
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

void read_text(json_object* value, char* field, size_t max_length) {
  // A value that is not a string gives its JSON form, so the number 5 is stored as the text 5.
  const char* text = json_object_get_string(value);
  if (text == nullptr) text = "";
  const size_t length = utf8_cut_length(text, std::strlen(text), max_length);
  std::memcpy(field, text, length);
  field[length] = '\0';
}

size_t array_length(json_object* value) {
  // json-c's own length call expects an array, so the type is checked first.
  if (!json_object_is_type(value, json_type_array)) return 0;
  return json_object_array_length(value);
}

json_object* array_entry(json_object* value, size_t index) {
  if (index >= array_length(value)) return nullptr;
  return json_object_array_get_idx(value, index);
}

void append_escaped(std::string& out, const char* value, size_t max_length) {
  // Stops at the terminator or at max_length, so a field filled to its end is not overrun.
  const size_t length = strnlen(value, max_length);
  for (size_t i = 0; i < length; ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters below and
    // pass unchanged.
    const unsigned char c = static_cast<unsigned char>(value[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

}  // namespace settings
