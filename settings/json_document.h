#pragma once
#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

// What every JSON configuration document shares: the reader's lookup and conversion rules, the
// writer's value forms, and the growth of the text a writer fills.
namespace settings {

// printf into a string, for log messages.
std::string text_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The member `key` of a JSON object, or nullptr (also when `object` is not an object, or the
// member is JSON null). A miss is logged.
json_object* object_get(json_object* object, const char* key);

// Makes room for `needed` characters and a terminator: 0 when `needed` is below `capacity`;
// otherwise `capacity` becomes needed + 1024 and `text` is reallocated. When that fails the old
// text is released, `text` becomes nullptr and the result is -1.
int extend_buf(char*& text, size_t& capacity, size_t needed);

// "true" for exactly 1, "false" for anything else.
const char* bool_text(int32_t value);

// The whole text as one JSON value, or nullptr when it is not JSON or more than white space
// follows the value. The caller releases it with json_object_put.
json_object* parse_document(const char* text);

// Conversions of a found value (never nullptr) into image values.
int32_t read_flag(json_object* value);
int32_t read_integer(json_object* value);
// Copies the value's text, cut to max_length bytes without splitting a UTF-8 character, and
// terminates it (the field holds max_length + 1 bytes).
void read_text(json_object* value, char* field, size_t max_length);

// Array access that treats anything but an array as an array of 0 entries.
size_t array_length(json_object* value);
json_object* array_entry(json_object* value, size_t index);

// Appends a text value's characters in their JSON form (without the quotation marks).
void append_escaped(std::string& out, const char* value, size_t max_length);

// Cuts a text at max_length bytes, backing off to the start of a UTF-8 character.
size_t utf8_cut_length(const char* value, size_t length, size_t max_length);

}  // namespace settings
