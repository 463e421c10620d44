#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// How the settings records hold image values: texts cut to their fields, switches inverted
// (0 = on), numbers as decimal text, enumerations as the index of their word.
namespace settings {

// Clears a record whole, padding included, so that records compare byte for byte.
template <typename Rec>
void clear_record(Rec& rec) {
  std::memset(&rec, 0, sizeof rec);
}

// Copies at most `width` - 1 characters (fewer at the source's terminator) and terminates.
inline void copy_text(char* to, size_t width, const char* from, size_t from_width) {
  size_t length = strnlen(from, from_width);
  if (length > width - 1) length = width - 1;
  std::memcpy(to, from, length);
  to[length] = '\0';
}
template <size_t N, size_t M>
void copy_text(char (&to)[N], const char (&from)[M]) {
  copy_text(to, N, from, M);
}

// A record switch from an image flag and back: only the flag value 1 is on.
inline uint32_t switch_off(int32_t flag) { return flag == 1 ? 0 : 1; }
inline int32_t flag_on(uint32_t off) { return off == 0 ? 1 : 0; }

// The number as decimal text in a field of `width` characters, terminated; false (the field
// emptied) when it does not fit, so that no cut number is shown and written back.
inline bool number_text(char* to, size_t width, int32_t value) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%d", value);
  if (length < 0 || static_cast<size_t>(length) >= width) {
    to[0] = '\0';
    return false;
  }
  std::memcpy(to, digits, static_cast<size_t>(length) + 1);
  return true;
}
template <size_t N>
bool number_text(char (&to)[N], int32_t value) {
  return number_text(to, N, value);
}

// The leading decimal number of a field that need not be terminated; 0 when it has none.
inline int32_t text_number(const char* text, size_t width) {
  char copy[32];
  copy_text(copy, sizeof copy, text, width);
  int32_t value = 0;
  return std::sscanf(copy, "%d", &value) == 1 ? value : 0;
}
template <size_t N>
int32_t text_number(const char (&text)[N]) {
  return text_number(text, N);
}

// The words of an enumeration by index; a word not in the list reads as `read_default`, an
// index not in the list is written as the word at `write_default`.
struct WordList {
  const char* const* words;
  uint32_t count;
  uint32_t read_default;
  uint32_t write_default;

  uint32_t index_of(const char* word) const {
    for (uint32_t i = 0; i < count; ++i) {
      if (std::strcmp(words[i], word) == 0) return i;
    }
    return read_default;
  }
  const char* word_at(uint32_t index) const { return words[index < count ? index : write_default]; }
  template <size_t N>
  void write(char (&to)[N], uint32_t index) const {
    copy_text(to, N, word_at(index), std::strlen(word_at(index)) + 1);
  }
};

}  // namespace settings
