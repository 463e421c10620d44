#pragma once
// Message texts of the validators: loading a text of the configuration library's string table
// and building a sentence from a format.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "common/message_list.h"

// A built message holds at most this many characters; a loaded text one less.
constexpr size_t kMessageTextChars = 255;
// Bytes of a buffer that holds kMessageTextChars characters of UTF-8 and the terminator.
constexpr size_t kMessageTextSize = 4 * kMessageTextChars + 1;

// Loads the text of the id into buffer (kMessageTextSize bytes) and returns buffer; a text that
// the table does not hold loads as "".
char* get_MessageText(uint32_t id, char* buffer);

// Where texts come from: fills buffer (size bytes) with the text of the id and returns false when
// there is none. The default reads the string table of the configuration library, loaded by its
// file name, so the program's copy and the library's own show the same texts.
using MessageTextSource = bool (*)(uint32_t id, char* buffer, size_t size);
// Installs a source (nullptr: the default) and returns the previous one.
MessageTextSource set_MessageTextSource(MessageTextSource source);

// Reads the text of the id from the string table of the library with that file name, in the
// interface language; false when the library cannot be loaded or holds no such text.
bool load_MessageTextFrom(const char* library, uint32_t id, char* buffer, size_t size);

// One loaded text held in its own buffer.
class MessageText {
 public:
  explicit MessageText(uint32_t id) { get_MessageText(id, text_); }
  const char* c_str() const { return text_; }
  operator const char*() const { return text_; }

 private:
  char text_[kMessageTextSize];
};

// Builds a message into out (kMessageTextSize bytes): each "%s" of the format takes the next
// text, each "%d" the next number, "%%" stands for '%'; everything else is copied. A missing
// argument leaves its placeholder empty. The result is cut to kMessageTextChars characters,
// never inside a character.
void format_Message(char* out, const char* format, std::initializer_list<const char*> texts,
                    std::initializer_list<int32_t> numbers = {});

// format_Message, then append_Message.
void append_FormattedMessage(MessageList* list, const char* format,
                             std::initializer_list<const char*> texts,
                             std::initializer_list<int32_t> numbers = {});
