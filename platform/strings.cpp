/*
 * Looks texts up by id in a module's language table and hands them out as a bounded copy or a
 * whole string. Both load_string forms go through find_string, where null stands for a missing id.
 */
#include "platform/strings.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

const char* find_string(ModuleHandle module, uint32_t id) {
  const resources::LanguageTable* table = module_language_table(module);
  if (table == nullptr || table->string_count == 0) return nullptr;
  const auto* end = table->strings + table->string_count;
  // Binary search: the entries must be sorted by ascending id, or present texts are missed.
  const auto* it = std::lower_bound(
      table->strings, end, id,
      [](const resources::StringEntry& s, uint32_t wanted) { return s.id < wanted; });
  return it != end && it->id == id ? it->text : nullptr;
}

}  // namespace

size_t utf8_prefix_length(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  // Example: "a" and a two-byte character (C3 A9) with max_bytes 2: text[2] is A9, a continuation,
  // so n drops to 1 and only "a" stays.
  size_t n = max_bytes;
  // text[n] is the first byte left out; while it continues a character, that character is cut.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

int load_string(ModuleHandle module, uint32_t id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const char* text = find_string(module, id);
  if (text == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  size_t n = utf8_prefix_length(text, static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

std::string load_string(ModuleHandle module, uint32_t id) {
  const char* text = find_string(module, id);
  return text != nullptr ? text : std::string();
}

}  // namespace platform
