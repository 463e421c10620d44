// The user management pages' records and the user-account group of the configuration image:
// the twelve BMC users (this file), Active Directory and LDAP (directory_settings_exchange).
#include <cstring>
#include <string>

#include "settings/config_image.h"
#include "settings/engine_calls.h"
#include "settings/group_transfer.h"
#include "settings/record_values.h"
#include "settings/settings_exchange.h"
#include "settings/user_settings_values.h"

namespace settings {

namespace {
constexpr const char* kPrivilegeWords[] = {"ADMINISTRATOR", "OPERATOR", "USER"};
constexpr WordList kPrivileges{kPrivilegeWords, 3, 0, 0};
}  // namespace

uint32_t privilege_index(const char* word) { return kPrivileges.index_of(word); }

template <size_t N>
static void write_privilege_impl(char (&word)[N], uint32_t index) {
  // A word the BMC sent that no index stands for stays as it is while the page keeps it.
  if (kPrivileges.index_of(word) == index) return;
  kPrivileges.write(word, index);
}
void write_privilege(char (&word)[16], uint32_t index) { write_privilege_impl(word, index); }

int fetch_user_accounts(const char* getter, const char* page) {
  const int result = get_bmcUserAccount();
  if (result != 0) {
    put_log(getter, __LINE__, std::string("get_bmcUserAccount(") + page + ") error");
  }
  return result;
}

int commit_user_accounts(int commit, const char* setter, const char* message) {
  if (commit != 1) return 0;
  const int result = set_bmcUserAccount();
  if (result != 0) put_log(setter, __LINE__, message);
  return result;
}

}  // namespace settings

using namespace settings;

int get_bmcUsrAcct(BmcUsrAcctRec* recs) {
  if (const int result = fetch_user_accounts("get_bmcUsrAcct", "User Account"); result != 0) {
    return result;
  }
  for (int i = 0; i < kUserCount; ++i) {
    const auto& user = config_image().USERACCOUNTCONFIG.USERINFO[i];
    BmcUsrAcctRec& rec = recs[i];
    clear_record(rec);
    rec.disabled = switch_off(user.VALID);
    copy_text(rec.name, user.USERNAME);
    copy_text(rec.password, user.PASSWORD);
    rec.privilege = privilege_index(user.PRIVILEGE);
  }
  return 0;
}

int set_bmcUsrAcct(BmcUsrAcctRec* recs, int commit) {
  for (int i = 0; i < kUserCount; ++i) {
    auto& user = config_image().USERACCOUNTCONFIG.USERINFO[i];
    const BmcUsrAcctRec& rec = recs[i];
    char name[sizeof rec.name];
    copy_text(name, rec.name);
    if (std::strcmp(user.USERNAME, name) != 0) user.USERKEY = 0;
    copy_text(user.USERNAME, name);
    copy_text(user.PASSWORD, rec.password);
    if (name[0] == '\0') {
      // A deleted user leaves no enabled, nameless administrator behind.
      user.VALID = 0;
      write_privilege(user.PRIVILEGE, 2);
    } else {
      user.VALID = flag_on(rec.disabled);
      write_privilege(user.PRIVILEGE, rec.privilege);
    }
  }
  return commit_user_accounts(commit, "set_bmcUsrAcct", "set_bmcUserAccount(User Account) error");
}
