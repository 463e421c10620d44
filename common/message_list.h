#pragma once
// A list of ready-to-show messages: a heap text of sentences joined by single newlines, owned
// by the caller, null while empty. Only this module's allocator builds and frees it.

using MessageList = char*;

// Appends one message. 0 appended; 1 out of memory, the list unchanged.
int append_Message(MessageList* list, const char* message);

// Frees the list and leaves it empty.
void free_MessageList(MessageList* list);
