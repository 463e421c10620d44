// The Active Directory and LDAP pages' records in the user-account group of the image.
#include <cstring>
#include <type_traits>

#include "settings/config_image.h"
#include "settings/engine_calls.h"
#include "settings/json_document.h"
#include "settings/record_values.h"
#include "settings/settings_exchange.h"
#include "settings/user_settings_values.h"

namespace settings {
namespace {

// A reference into the shared image, not a copy, so what the setters below assign is at once what
// the next getter without a reload returns.
auto& accounts() { return config_image().USERACCOUNTCONFIG; }

// Fills the groups the BMC reports as in use; the others stay empty with privilege 0.
template <typename Rec, typename Group, size_t N>
void read_groups(Rec* recs, const Group (&groups)[kDirectoryGroupCount], char (Rec::*second)[N],
                 const char* (*second_value)(const Group&)) {
  // `recs` is a plain pointer, so the compiler cannot check its length: the caller must pass
  // kDirectoryGroupCount records. The groups are taken as an array reference and are checked.
  for (int i = 0; i < kDirectoryGroupCount; ++i) {
    clear_record(recs[i]);
    if (groups[i].VALID != 1) continue;
    copy_text(recs[i].name, groups[i].GROUPNAME);
    // `second_value` returns a bare pointer, which has lost the size of the image's array, so the
    // length is measured here with the terminator counted in.
    copy_text(recs[i].*second, N, second_value(groups[i]),
              std::strlen(second_value(groups[i])) + 1);
    recs[i].privilege = privilege_index(groups[i].PRIVILEGE);
  }
}

// Writes every group back, the empty ones too. `second` and `image_second` select the one field in
// which the two directories differ: the domain for Active Directory, the search base for LDAP.
template <typename Rec, typename Group, size_t N, size_t M>
void write_groups(const Rec* recs, Group (&groups)[kDirectoryGroupCount],
                  const char (Rec::*second)[N], char (Group::*image_second)[M]) {
  for (int i = 0; i < kDirectoryGroupCount; ++i) {
    copy_text(groups[i].GROUPNAME, recs[i].name);
    // The record has no switch of its own: a group is in use exactly when its name is not empty.
    // Clearing the name on the page therefore turns the group off, and read_groups then skips it.
    groups[i].VALID = groups[i].GROUPNAME[0] != '\0' ? 1 : 0;
    copy_text(groups[i].*image_second, recs[i].*second);
    write_privilege(groups[i].PRIVILEGE, recs[i].privilege);
  }
}

}  // namespace
}  // namespace settings

using namespace settings;

// With `reload` other than 1 the record is filled from the image as it stands. A failed fetch
// returns before the record is touched, while a timeout that does not fit returns with the fields
// above it already filled.
int get_bmcUsrActdProp(BmcUsrActdPropRec* rec, int reload) {
  if (reload == 1) {
    if (int result = fetch_user_accounts("get_bmcUsrActdProp", "Actd Property"); result != 0) {
      return result;
    }
  }
  const auto& property = accounts().ACTIVEDIRECTORY.PROPERTY;
  clear_record(*rec);
  rec->valid = switch_off(property.VALID);
  copy_text(rec->user, property.USERNAME);
  copy_text(rec->password, property.PASSWORD);
  copy_text(rec->domain, property.USERDOMAIN);
  if (!number_text(rec->timeout, property.TIMEOUT)) {
    put_log("get_bmcUsrActdProp", __LINE__,
            text_printf("TIMEOUT %d does not fit", property.TIMEOUT));
    return -1;
  }
  for (int i = 0; i < 3; ++i) {
    copy_text(rec->dc[i], property.DOMAINCONTROLLER[i].ADDR);
    // Taken from the copied text, so flag and address agree when the record goes back to the
    // setter.
    rec->dcEmpty[i] = rec->dc[i][0] == '\0' ? 1 : 0;
  }
  return 0;
}

// Changes the image first and then leaves the rest to commit_user_accounts, whose result is
// returned.
int set_bmcUsrActdProp(BmcUsrActdPropRec* rec, int commit) {
  auto& property = accounts().ACTIVEDIRECTORY.PROPERTY;
  // The record's switch runs opposite to the image's: 0 means on and stores VALID 1, another value
  // stores VALID 0.
  if (rec->valid == 0) {
    property.VALID = 1;
    copy_text(property.USERNAME, rec->user);
    copy_text(property.PASSWORD, rec->password);
    copy_text(property.USERDOMAIN, rec->domain);
    property.TIMEOUT = text_number(rec->timeout);
    for (int i = 0; i < 3; ++i) {
      // The flag wins over the text: an address still standing in `dc` is dropped when its
      // `dcEmpty` is set.
      if (rec->dcEmpty[i] != 0) {
        property.DOMAINCONTROLLER[i].ADDR[0] = '\0';
      } else {
        copy_text(property.DOMAINCONTROLLER[i].ADDR, rec->dc[i]);
      }
    }
  } else {
    // Only the switch changes, so the account, domain and controllers stay in the image for when
    // the directory is turned on again.
    property.VALID = 0;
  }
  return commit_user_accounts(commit, "set_bmcUsrActdProp",
                              "set_bmcUserAccount(Active Directory Property) error");
}

int get_bmcUsrActdGrp(BmcUsrActdGrpRec* recs, int reload) {
  if (reload == 1) {
    if (int result = fetch_user_accounts("get_bmcUsrActdGrp", "Actd Group"); result != 0) {
      return result;
    }
  }
  using Group = std::remove_reference_t<decltype(accounts().ACTIVEDIRECTORY.GROUP[0])>;
  // The unary plus turns the lambda into a function pointer. Without it the template could not
  // deduce Group from this argument.
  read_groups(
      recs, accounts().ACTIVEDIRECTORY.GROUP, &BmcUsrActdGrpRec::domain,
      +[](const Group& g) -> const char* { return g.DOMAIN; });
  return 0;
}

int set_bmcUsrActdGrp(BmcUsrActdGrpRec* recs, int commit) {
  using Group = std::remove_reference_t<decltype(accounts().ACTIVEDIRECTORY.GROUP[0])>;
  // The whole set of groups is replaced, so the caller passes all records, not just the changed
  // ones.
  write_groups(recs, accounts().ACTIVEDIRECTORY.GROUP, &BmcUsrActdGrpRec::domain, &Group::DOMAIN);
  return commit_user_accounts(commit, "set_bmcUsrActdGrp",
                              "set_bmcUserAccount(Active Directory Group) error");
}

int get_bmcUsrLdapProp(BmcUsrLdapPropRec* rec, int reload) {
  if (reload == 1) {
    if (int result = fetch_user_accounts("get_bmcUsrLdapProp", "LDAP"); result != 0) return result;
  }
  const auto& property = accounts().LDAP.PROPERTY;
  clear_record(*rec);
  rec->valid = switch_off(property.VALID);
  copy_text(rec->addr, property.ADDR);
  // A port that does not fit ends the call here, with the search base and the bind fields still
  // cleared.
  if (!number_text(rec->port, property.PORT)) {
    put_log("get_bmcUsrLdapProp", __LINE__, text_printf("PORT %d does not fit", property.PORT));
    return -1;
  }
  copy_text(rec->searchBase, property.SEARCHBASE);
  copy_text(rec->bindDomain, property.BINDDOMAIN);
  copy_text(rec->bindPassword, property.BINDPASSWORD);
  return 0;
}

int set_bmcUsrLdapProp(BmcUsrLdapPropRec* rec, int commit) {
  auto& property = accounts().LDAP.PROPERTY;
  // As for Active Directory, 0 means on; turning LDAP off keeps the stored server and bind values.
  if (rec->valid == 0) {
    property.VALID = 1;
    copy_text(property.ADDR, rec->addr);
    property.PORT = text_number(rec->port);
    copy_text(property.SEARCHBASE, rec->searchBase);
    copy_text(property.BINDDOMAIN, rec->bindDomain);
    copy_text(property.BINDPASSWORD, rec->bindPassword);
  } else {
    property.VALID = 0;
  }
  return commit_user_accounts(commit, "set_bmcUsrLdapProp", "set_bmcUserAccount(LDAP error");
}

int get_bmcUsrLdapGrp(BmcUsrLdapGrpRec* recs, int reload) {
  if (reload == 1) {
    if (int result = fetch_user_accounts("get_bmcUsrLdapGrp", "LDAP Group"); result != 0) {
      return result;
    }
  }
  using Group = std::remove_reference_t<decltype(accounts().LDAP.GROUP[0])>;
  // Same path as the Active Directory groups, with the search base in the place of the domain.
  read_groups(
      recs, accounts().LDAP.GROUP, &BmcUsrLdapGrpRec::searchBase,
      +[](const Group& g) -> const char* { return g.SEARCHBASE; });
  return 0;
}

int set_bmcUsrLdapGrp(BmcUsrLdapGrpRec* recs, int commit) {
  using Group = std::remove_reference_t<decltype(accounts().LDAP.GROUP[0])>;
  // Group sizes are deduced from the two member pointers, so the record's and the image's search
  // base may differ in length.
  write_groups(recs, accounts().LDAP.GROUP, &BmcUsrLdapGrpRec::searchBase, &Group::SEARCHBASE);
  return commit_user_accounts(commit, "set_bmcUsrLdapGrp", "set_bmcUserAccount(LDAP Group) error");
}
