/*
 * Checks user account, directory service and group records before they are stored, adding messages
 * to the caller's list. Single fields go to the shared character, range and address checks; what
 * those cannot express, such as a minimum length, a reserved or duplicate name, or two fields that
 * depend on each other, is tested here. Such a follow-up test runs only when the earlier checks it
 * builds on have passed, so a field is not reported twice. Independent fields are still checked
 * after a failure, so one call can report several.
 */
#include "common/validate_users.h"

#include <string>

#include "common/engine_imports.h"
#include "common/message_text.h"
#include "common/record_text.h"
#include "common/resources/orrin_lib_ids.h"
#include "common/validation_primitives.h"

namespace {

// Names the BMC keeps for itself, compared case-sensitively with the whole name.
bool is_reserved_name(const std::string& name) {
  if (name == "null" || name == "KRT") return true;
  // The reserved names depend on the server type: "root" is refused on a high-end server but
  // accepted elsewhere, while "null" and "KRT" are refused on both.
  if (is_HighendServer() == 1) return name == "root" || name == "Maintenance";
  return name == "AccessByEM-Wisp" || name == "InternalUseOnly";
}

// A text of allowed characters that must also hold at least four characters; the format
// serves both rules.
int check_allowed_at_least_four(uint32_t field, const std::string& text, uint32_t format,
                                const char* allowed, MessageList* list) {
  const MessageText name(field);
  const MessageText fmt(format);
  // An empty text ends here too, with the message for a missing entry, so the length test below
  // sees one to three characters at the least.
  if (check_AllowedChar(name, text.c_str(), fmt, allowed, 1, list) != 0) return 1;
  if (text.size() >= 4) return 0;
  append_FormattedMessage(list, fmt, {name});
  return 1;
}

}  // namespace

int check_UserAccountInput(BmcUsrAcctRec rec, const BmcUsrAcctRec* accounts, int index,
                           MessageList* list) {
  // A disabled account is accepted whatever its name and password hold.
  if (rec.disabled == 1) return 0;
  int failed = 0;
  const std::string name = record_text(rec.name);
  failed = check_AllowedChar(MessageText(IDS_NAME_USER_NAME), name.c_str(),
                             MessageText(IDS_FMT_ALNUM_MINUS_UNDERSCORE), "-_", 1, list);
  // Reading the first character is valid because the required check above has already refused an
  // empty name. A minus further inside the name is allowed.
  if (failed == 0 && name[0] == '-') {
    append_Message(list, MessageText(IDS_MSG_USER_NAME_MINUS_HEAD));
    failed = 1;
  }
  if (failed == 0 && is_reserved_name(name)) {
    append_Message(list, MessageText(IDS_MSG_USER_NAME_RESERVED));
    failed = 1;
  }
  if (failed == 0) {
    // The array must hold kUserAccountCount entries. The account's own slot is skipped, otherwise
    // storing it under an unchanged name would report a duplicate. The comparison is
    // case-sensitive, so "Admin" and "admin" can coexist.
    for (int i = 0; i < kUserAccountCount; ++i) {
      if (i == index || record_text(accounts[i].name) != name) continue;
      append_Message(list, MessageText(IDS_MSG_USER_NAME_EXISTS));
      failed = 1;
    }
  }
  const std::string password = record_text(rec.password);
  const int passwordFailed =
      check_ForbiddenChar(MessageText(IDS_NAME_PASSWORD), password.c_str(),
                          MessageText(IDS_FMT_ASCII_NO_SPACE_QUOTE_AMP), " \"&?=#\\", 1, list);
  failed |= passwordFailed;
  // The confirmation is compared only with an acceptable password; a refused one has already had
  // its message.
  if (passwordFailed == 0 && record_text(rec.confirm) != password) {
    append_Message(list, MessageText(IDS_MSG_PASSWORD_MISMATCH));
    failed = 1;
  }
  return failed;
}

int check_ActiveDirectoryInput(BmcUsrActdPropRec rec, MessageList* list) {
  if (rec.valid == 1) return 0;
  const MessageText userName(IDS_NAME_AUTH_USER);
  const MessageText passwordName(IDS_NAME_AUTH_PASSWORD);
  const std::string user = record_text(rec.user);
  const std::string password = record_text(rec.password);

  const int userFailed =
      check_ForbiddenChar(userName, user.c_str(), MessageText(IDS_FMT_ASCII_NO_SPECIAL),
                          " ,;:|=+*?<>@\"/\\[]'#", 0, list);
  const MessageText passwordFormat(IDS_FMT_ASCII_6_TO_127);
  int passwordFailed =
      check_ForbiddenChar(passwordName, password.c_str(), passwordFormat, " ", 0, list);
  // An empty password is left to the pair test below, so only one to five characters fail here.
  if (passwordFailed == 0 && !password.empty() && password.size() < 6) {
    append_FormattedMessage(list, passwordFormat, {passwordName});
    passwordFailed = 1;
  }
  int failed = userFailed | passwordFailed;
  // User and password must be both filled or both empty. With a user but no password, the message
  // asks for the password, and the other way round.
  if (failed == 0 && user.empty() != password.empty()) {
    append_FormattedMessage(list, MessageText(IDS_FMT_ENTER),
                            {user.empty() ? userName.c_str() : passwordName.c_str()});
    failed = 1;
  }
  failed |= check_DomainName(MessageText(IDS_NAME_USER_DOMAIN_NAME),
                             record_text(rec.domain).c_str(), 1, list);
  failed |= check_NumberRange(MessageText(IDS_NAME_TIMEOUT), record_text(rec.timeout).c_str(), 15,
                              300, 1, list);
  bool anyInUse = false;
  for (int i = 0; i < 3; ++i) {
    if (rec.dcEmpty[i] != 0) continue;
    anyInUse = true;
    // Adding the index to the first identifier relies on the three server names having consecutive
    // resource numbers.
    failed |= check_IPv4Address(MessageText(IDS_NAME_DC_SERVER_ADDRESS1 + i),
                                record_text(rec.dc[i]).c_str(), 1, list, 0);
  }
  // Slots marked empty are skipped above, so without this test a record with no server at all
  // would pass.
  if (!anyInUse) {
    append_Message(list, MessageText(IDS_MSG_DC_SERVER_REQUIRED));
    failed = 1;
  }
  return failed;
}

int check_ActiveDirectoryGroupInput(BmcUsrActdGrpRec rec, MessageList* list) {
  int failed = check_AllowedChar(MessageText(IDS_NAME_GROUP_NAME), record_text(rec.name).c_str(),
                                 MessageText(IDS_FMT_ALNUM_MINUS_UNDERSCORE), "-_", 1, list);
  failed |= check_DomainName(MessageText(IDS_NAME_GROUP_DOMAIN), record_text(rec.domain).c_str(), 1,
                             list);
  return failed;
}

int check_LdapInput(BmcUsrLdapPropRec rec, MessageList* list) {
  if (rec.valid == 1) return 0;
  int failed = check_IPv4Address(MessageText(IDS_NAME_IP_ADDRESS), record_text(rec.addr).c_str(), 1,
                                 list, 0);
  failed |= check_NumberRange(MessageText(IDS_NAME_PORT), record_text(rec.port).c_str(), 1, 65535,
                              1, list);
  failed |= check_allowed_at_least_four(IDS_NAME_SEARCH_BASE, record_text(rec.searchBase),
                                        IDS_MSG_SEARCH_BASE_CHARS, ",.-_=", list);
  failed |= check_allowed_at_least_four(IDS_NAME_BIND_DOMAIN_NAME, record_text(rec.bindDomain),
                                        IDS_MSG_BIND_DOMAIN_NAME_CHARS, ",.-_=", list);
  const MessageText bindName(IDS_NAME_BIND_PASSWORD);
  const MessageText bindFormat(IDS_FMT_FOUR_CHARS_NO_QUOTE);
  const std::string bindPassword = record_text(rec.bindPassword);
  int bindFailed =
      check_ForbiddenChar(bindName, bindPassword.c_str(), bindFormat, "\"#\\", 1, list);
  // The character check cannot see the length, so "abc" passes it and fails here; the same format
  // text then serves as the message.
  if (bindFailed == 0 && bindPassword.size() < 4) {
    append_FormattedMessage(list, bindFormat, {bindName});
    bindFailed = 1;
  }
  return failed | bindFailed;
}

int check_LdapGroupInput(BmcUsrLdapGrpRec rec, MessageList* list) {
  int failed = check_AllowedChar(MessageText(IDS_NAME_GROUP_NAME), record_text(rec.name).c_str(),
                                 MessageText(IDS_FMT_ALNUM_MINUS_UNDERSCORE), "-_", 1, list);
  failed |= check_allowed_at_least_four(IDS_NAME_GROUP_SEARCH_BASE, record_text(rec.searchBase),
                                        IDS_MSG_GROUP_SEARCH_BASE_CHARS, "-_.,=", list);
  return failed;
}
