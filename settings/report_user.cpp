// The User section of the configuration report: the BMC's user accounts, Active Directory and
// LDAP. Passwords, the bind password and confirmation fields are never written.
#include <string>

#include "settings/config_image.h"
#include "settings/report_section_text.h"
#include "settings/report_sections.h"
#include "settings/settings_exchange.h"

namespace {

using report_sections::field;
using report_sections::kPrivilegeWords;
using report_sections::numbered;
using report_sections::switch_word;
using report_sections::word;

}  // namespace

extern "C" int get_bmcOutputDataUser(FILE* out) {
  report_sections::SectionWriter section(out, "User");
  BmcUsrAcctRec users[settings::kUserCount] = {};
  // The accounts are read first, and only this read can fail the section: it then ends with the
  // failure line and 10, before a heading is written.
  if (get_bmcUsrAcct(users) != 0) return section.fail("get_bmcOutputDataUser", "User error.");
  BmcUsrActdPropRec directory{};
  BmcUsrActdGrpRec directoryGroups[settings::kDirectoryGroupCount] = {};
  BmcUsrLdapPropRec ldap{};
  BmcUsrLdapGrpRec ldapGroups[settings::kDirectoryGroupCount] = {};
  // With reload at 0 these four getters fill their records from the configuration image as it
  // stands instead of fetching shared groups again, so keep them after the account read.
  get_bmcUsrActdProp(&directory, 0);
  get_bmcUsrActdGrp(directoryGroups, 0);
  get_bmcUsrLdapProp(&ldap, 0);
  get_bmcUsrLdapGrp(ldapGroups, 0);
  // The group records carry no valid flag of their own, so the loops below look it up in the
  // image, under the same index as the record.
  const auto& image = settings::config_image().USERACCOUNTCONFIG;

  section.heading("User Account");
  for (int i = 0; i < settings::kUserCount; ++i) {
    const BmcUsrAcctRec& user = users[i];
    const std::string name = field(user.name);
    // The label counts from 1 and pads to two places, giving "User ID 1" up to "User ID12". The
    // switch is inverted: disabled 0 prints Enable.
    section.line(numbered("User ID%2d", i + 1), switch_word(user.disabled));
    section.line(numbered(" User Name (User ID%2d)", i + 1), name);
    // Privilege 0 means Administrator, so an unused slot with an empty name and a zero privilege
    // would be reported as an administrator without this test.
    section.line(numbered(" Privilege (User ID%2d)", i + 1),
                 name.empty() ? "" : word(kPrivilegeWords, user.privilege));
  }

  section.heading("Active Directory");
  // Despite its name, valid is an inverted switch: 0 prints Enable and 1 prints Disable.
  section.line("Active Directory Authentication", switch_word(directory.valid));
  section.line("Authentication User", field(directory.user));
  section.line("User Domain Name", field(directory.domain));
  section.line("Timeout of Domain Controller Server (seconds)", field(directory.timeout));
  for (int i = 0; i < 3; ++i) {
    // dcEmpty is 1 for a controller that is not in use, which prints Disable; its address line is
    // written all the same.
    section.line(numbered("Domain Controller Server%d", i + 1), switch_word(directory.dcEmpty[i]));
    section.line(numbered("Domain Controller Server%d IP Address", i + 1), field(directory.dc[i]));
  }
  for (int i = 0; i < settings::kDirectoryGroupCount; ++i) {
    const BmcUsrActdGrpRec& group = directoryGroups[i];
    section.line(numbered("Group Name   (Group%d)", i + 1), field(group.name));
    section.line(numbered("Group Domain (Group%d)", i + 1), field(group.domain));
    // A group whose VALID is 0 in the image gets a blank privilege, since a zero in the record
    // would otherwise print Administrator.
    section.line(
        numbered("Privilege    (Group%d)", i + 1),
        image.ACTIVEDIRECTORY.GROUP[i].VALID == 0 ? "" : word(kPrivilegeWords, group.privilege));
  }

  section.heading("LDAP");
  section.line("LDAP Authentication", switch_word(ldap.valid));
  section.line("LDAP IP Address", field(ldap.addr));
  section.line("LDAP Port", field(ldap.port));
  section.line("Search Base", field(ldap.searchBase));
  section.line("Bind Domain Name", field(ldap.bindDomain));
  for (int i = 0; i < settings::kDirectoryGroupCount; ++i) {
    const BmcUsrLdapGrpRec& group = ldapGroups[i];
    section.line(numbered("LDAP Group Name        (Group%d)", i + 1), field(group.name));
    section.line(numbered("LDAP Group Search Base (Group%d)", i + 1), field(group.searchBase));
    // Same rule as for the directory groups, but tested against the LDAP groups of the image; the
    // name and search base lines are written either way.
    section.line(numbered("LDAP Privilege         (Group%d)", i + 1),
                 image.LDAP.GROUP[i].VALID == 0 ? "" : word(kPrivilegeWords, group.privilege));
  }
  return section.finish();
}
