/*
 * Keeps a list as one heap string: the first append allocates it, later ones lengthen it, and
 * freeing nulls it so that appending can start again.
 */
#include "common/message_list.h"

#include <cstdlib>
#include <cstring>

int append_Message(MessageList* list, const char* message) {
  const size_t add = std::strlen(message);
  if (*list == nullptr) {
    char* text = static_cast<char*>(std::calloc(add + 1, 1));
    if (text == nullptr) return 1;
    std::memcpy(text, message, add);
    *list = text;
    return 0;
  }
  const size_t old = std::strlen(*list);
  // The 2 extra bytes hold the newline and the terminator: "ab" plus "cde" takes 7.
  char* text = static_cast<char*>(std::realloc(*list, old + add + 2));
  if (text == nullptr) return 1;  // realloc leaves the old block in place
  text[old] = '\n';
  std::memcpy(text + old + 1, message, add);
  text[old + 1 + add] = '\0';
  *list = text;
  return 0;
}

void free_MessageList(MessageList* list) {
  std::free(*list);
  *list = nullptr;
}
