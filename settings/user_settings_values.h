#pragma once
#include <cstdint>

// What the user, Active Directory and LDAP records share.
namespace settings {

// Privileges: 0 ADMINISTRATOR, 1 OPERATOR, 2 USER; any other word reads as 0.
uint32_t privilege_index(const char* word);
// Writes the word of the index (any other index: ADMINISTRATOR), unless the word held already
// reads as that index.
void write_privilege(char (&word)[16], uint32_t index);

// The group fetch for a page's getter and the store for a page's setter, logged under them.
int fetch_user_accounts(const char* getter, const char* page);
int commit_user_accounts(int commit, const char* setter, const char* message);

}  // namespace settings
