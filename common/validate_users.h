#pragma once
// Validators of the user account, Active Directory and LDAP pages. Each appends one message
// per failing field, in a fixed order, and returns 1 when anything failed, else 0.
#include "common/message_list.h"
#include "settings/settings_records.h"

constexpr int kUserAccountCount = 12;

// accounts: all twelve accounts as the page holds them; index: the one being stored.
int check_UserAccountInput(BmcUsrAcctRec rec, const BmcUsrAcctRec* accounts, int index,
                           MessageList* list);
int check_ActiveDirectoryInput(BmcUsrActdPropRec rec, MessageList* list);
int check_ActiveDirectoryGroupInput(BmcUsrActdGrpRec rec, MessageList* list);
int check_LdapInput(BmcUsrLdapPropRec rec, MessageList* list);
int check_LdapGroupInput(BmcUsrLdapGrpRec rec, MessageList* list);
