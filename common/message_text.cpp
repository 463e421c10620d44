/*
 * Fetches message texts by id through a replaceable source and fills in their placeholders to
 * build sentences for a message list. Loading and building both end in copy_cut, which limits a
 * text by characters rather than bytes. The source sits in one variable that each get_MessageText
 * call reads.
 */
#include "common/message_text.h"

#include <cstring>
#include <string>

#include "platform/module.h"
#include "platform/strings.h"

namespace {

// Byte length of the first max_chars characters of UTF-8 text (continuation bytes count with
// the character they belong to).
size_t prefix_bytes(const char* text, size_t length, size_t max_chars) {
  size_t chars = 0;
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes of the form 10xxxxxx continue a character. Any other byte starts one, and the first
    // start past the limit is the cut: "éa" with max_chars 1 gives 2.
    if ((byte & 0xC0) != 0x80) {
      if (chars == max_chars) return i;
      ++chars;
    }
  }
  return length;
}

void copy_cut(char* out, const char* text, size_t length, size_t max_chars) {
  const size_t n = prefix_bytes(text, length, max_chars);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

bool load_MessageTextFrom(const char* library, uint32_t id, char* buffer, size_t size) {
  // In both deliverables the library is already loaded, so this only adds a reference.
  const platform::ScopedLibrary module(library);
  if (!module) return false;
  return platform::load_string(module.get(), id, buffer, static_cast<int>(size)) > 0;
}

namespace {

bool load_from_library(uint32_t id, char* buffer, size_t size) {
  return load_MessageTextFrom("Orrin.dll", id, buffer, size);
}

MessageTextSource g_source = load_from_library;

}  // namespace

MessageTextSource set_MessageTextSource(MessageTextSource source) {
  MessageTextSource previous = g_source;
  // Null becomes the default, so get_MessageText can call g_source unchecked.
  g_source = source != nullptr ? source : load_from_library;
  return previous;
}

char* get_MessageText(uint32_t id, char* buffer) {
  char loaded[kMessageTextSize] = {};
  if (!g_source(id, loaded, sizeof loaded)) loaded[0] = '\0';
  // Keeps strlen inside the buffer even if a source filled it without a terminator.
  loaded[sizeof loaded - 1] = '\0';
  copy_cut(buffer, loaded, std::strlen(loaded), kMessageTextChars - 1);
  return buffer;
}

void format_Message(char* out, const char* format, std::initializer_list<const char*> texts,
                    std::initializer_list<int32_t> numbers) {
  std::string built;
  auto text = texts.begin();
  auto number = numbers.begin();
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      // Inserted text is not scanned again, so a "%d" inside an argument stays as it is.
      if (text != texts.end()) built += *text++;
      ++p;
    } else if (p[0] == '%' && p[1] == 'd') {
      if (number != numbers.end()) built += std::to_string(*number++);
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      built += '%';
      ++p;
    } else {
      // Any other '%' lands here too: "%x" is kept as written, as is a '%' that ends the format.
      built += *p;
    }
  }
  copy_cut(out, built.data(), built.size(), kMessageTextChars);
}

void append_FormattedMessage(MessageList* list, const char* format,
                             std::initializer_list<const char*> texts,
                             std::initializer_list<int32_t> numbers) {
  char message[kMessageTextSize];
  format_Message(message, format, texts, numbers);
  append_Message(list, message);
}
