#pragma once
#include <cstddef>

#include "settings/document_table.h"

// Readers and writers of the JSON configuration documents. Readers take the document text and
// return 0 when every required key was found, else -1 (logged). Writers fill a heap text of
// kDocumentTextSize characters that the caller allocated.
namespace settings {

constexpr size_t kDocumentTextSize = 2048;

// BASICCONFIG (block kind 0): a fixed writer, the document stays far below the text's size.
const DocumentTable& basic_config_table();
void createJsonDataMisc(char* text);
int parseJsonDataMisc(const char* text);

// NETWORKCONFIG (block kinds 2 and 81, which share one set of values): a growing writer; 0, or
// -1 when growing the text failed (the text is then released and `text` is nullptr).
const DocumentTable& network_config_table();
int createJsonDataNetwork(char*& text);
int parseJsonDataNetwork(const char* text);

// The link types a network document offers when it names none.
extern const char* const kDefaultLinkTypes[5];

}  // namespace settings
