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

// USERACCOUNTCONFIG (block kind 1): a growing writer; 0 or -1 as for the network document.
// Privilege words are carried as the BMC sent them.
const DocumentTable& user_account_config_table();
int createJsonDataUserAccount(char*& text);
int parseJsonDataUserAccount(const char* text);

// ALERTCONFIG (block kind 3): a growing writer; the mail part only where mail alerts exist.
const DocumentTable& alert_config_table();
int createJsonDataAlert(char*& text);
int parseJsonDataAlert(const char* text);

// OPERATIONCONFIG (block kind 4): a growing writer.
const DocumentTable& operation_config_table();
int createJsonDataOperation(char*& text);
int parseJsonDataOperation(const char* text);

// POWERCAPPING (block kind 82): a fixed writer of one chunk; 0.
const DocumentTable& power_capping_table();
int createJsonDataEcoHighend(char* text);
int parseJsonDataEcoHighend(const char* text);

// EXTENDEDCONFIG (block kind 80): the reader takes the current, next and default sets, the
// fixed writer writes the next set only; 0.
const DocumentTable& extended_config_table();
int createJsonDataExtension(char*& text);
int parseJsonDataExtension(const char* text);

// The link types a network document offers when it names none.
extern const char* const kDefaultLinkTypes[5];

}  // namespace settings
