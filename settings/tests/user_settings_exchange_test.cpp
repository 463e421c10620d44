/*
 * Checks the getters and setters that carry user accounts, directory properties and groups between
 * the configuration image and the fixed records a page works on. A getter called with 0 works from
 * the image as it stands, and a setter called with 0 changes only the image; 1 makes either one
 * talk to the BMC. The first test takes all five record kinds through a full round trip on the
 * simulated BMC. The others use FakeEngine to pin the conversion rules and the handling of failed
 * transfers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/config_image.h"
#include "settings/settings_exchange.h"
#include "settings/tests/fake_engine.h"
#include "settings/tests/sim_engine.h"

namespace {

using settings_test::put_text;

auto& accounts() { return settings::config_image().USERACCOUNTCONFIG; }

struct Records {
  BmcUsrAcctRec users[12];
  BmcUsrActdPropRec ad;
  BmcUsrActdGrpRec adGroups[5];
  BmcUsrLdapPropRec ldap;
  BmcUsrLdapGrpRec ldapGroups[5];
};

// memset clears any padding as well as the members, which matters because the records are later
// compared whole with memcmp.
Records cleared() {
  Records r;
  std::memset(&r, 0, sizeof r);
  return r;
}

// The users come first because that getter has no flag and fetches from the BMC; the other four
// pass 0 and use the image it filled. The first failure ends the chain and its code is returned.
int load(Records& r) {
  int result = get_bmcUsrAcct(r.users);
  if (result == 0) result = get_bmcUsrActdProp(&r.ad, 0);
  if (result == 0) result = get_bmcUsrActdGrp(r.adGroups, 0);
  if (result == 0) result = get_bmcUsrLdapProp(&r.ldap, 0);
  if (result == 0) result = get_bmcUsrLdapGrp(r.ldapGroups, 0);
  return result;
}

class UserExchangeTest : public settings_test::SimEngineTest {};

TEST_F(UserExchangeTest, UsersAndDirectoriesAreChangedWrittenOnceAndReadBack) {
  become("standard");
  Records r = cleared();
  ASSERT_EQ(load(r), 0) << log_text();
  EXPECT_STREQ(r.users[0].name, "Administrator");
  // Privileges are numbers in the records: 0 for ADMINISTRATOR, 1 for OPERATOR and 2 for USER.
  // `disabled` is the reverse of the image's VALID, so guest, with VALID 0, shows 1.
  EXPECT_EQ(r.users[0].privilege, 0u);
  EXPECT_EQ(r.users[0].disabled, 0u);
  EXPECT_STREQ(r.users[1].name, "operator1");
  EXPECT_EQ(r.users[1].privilege, 1u);
  EXPECT_STREQ(r.users[2].name, "guest");
  EXPECT_EQ(r.users[2].privilege, 2u);
  EXPECT_EQ(r.users[2].disabled, 1u);
  EXPECT_STREQ(r.ldap.addr, "192.0.2.40");
  EXPECT_STREQ(r.ldap.port, "389");

  put_text(r.users[2].name, "auditor");
  put_text(r.users[2].password, "Aud1t0r-pw");
  r.users[2].disabled = 0;
  r.users[2].privilege = 1;
  put_text(r.users[5].name, "backup");
  put_text(r.users[5].password, "B4ckup-pw");
  r.users[5].privilege = 0;
  r.ad.valid = 0;
  put_text(r.ad.domain, "corp.example.com");
  put_text(r.ad.timeout, "30");
  put_text(r.ad.dc[0], "192.0.2.60");
  r.ad.dcEmpty[0] = 0;
  r.ad.dcEmpty[1] = 1;
  r.ad.dcEmpty[2] = 1;
  put_text(r.ad.user, "binder");
  put_text(r.ad.password, "Ad-Bind-pw");
  put_text(r.adGroups[1].name, "Operators");
  put_text(r.adGroups[1].domain, "corp.example.com");
  r.adGroups[1].privilege = 1;
  // In this record 0 means switched on, the reverse of the image's VALID. With 1 the setter would
  // store only the switched-off state and drop the port and password set below.
  r.ldap.valid = 0;
  put_text(r.ldap.port, "636");
  put_text(r.ldap.bindPassword, "Ldap-pw");
  put_text(r.ldapGroups[4].name, "admins");
  put_text(r.ldapGroups[4].searchBase, "ou=admins,dc=example,dc=com");
  r.ldapGroups[4].privilege = 0;
  Records written = r;

  // The first four setters only collect their changes in the image; the commit in the last one
  // sends them all together.
  const size_t before = requests();
  EXPECT_EQ(set_bmcUsrAcct(r.users, 0), 0);
  EXPECT_EQ(set_bmcUsrActdProp(&r.ad, 0), 0);
  EXPECT_EQ(set_bmcUsrActdGrp(r.adGroups, 0), 0);
  EXPECT_EQ(set_bmcUsrLdapProp(&r.ldap, 0), 0);
  EXPECT_EQ(requests(), before) << "a setter without commit reached the BMC";
  EXPECT_EQ(accounts().USERINFO[2].USERKEY, 0) << "a renamed user loses its key";
  EXPECT_EQ(accounts().USERINFO[0].USERKEY, 1);
  ASSERT_EQ(set_bmcUsrLdapGrp(r.ldapGroups, 1), 0) << log_text();

  // Emptying the image makes sure that the values compared below were fetched from the BMC and are
  // not left over from the setters.
  accounts() = {};
  Records back = cleared();
  ASSERT_EQ(load(back), 0) << log_text();
  for (auto& user : written.users) std::memset(user.confirm, 0, sizeof user.confirm);
  EXPECT_EQ(std::memcmp(back.users, written.users, sizeof back.users), 0);
  EXPECT_EQ(std::memcmp(&back.ad, &written.ad, sizeof back.ad), 0);
  EXPECT_EQ(std::memcmp(back.adGroups, written.adGroups, sizeof back.adGroups), 0);
  EXPECT_EQ(std::memcmp(&back.ldap, &written.ldap, sizeof back.ldap), 0);
  EXPECT_EQ(std::memcmp(back.ldapGroups, written.ldapGroups, sizeof back.ldapGroups), 0);
  const std::string log = log_text();
  for (const char* secret : {"Aud1t0r-pw", "B4ckup-pw", "Ad-Bind-pw", "Ldap-pw"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " reached the log";
  }
}

TEST(UserRules, DeletedUsersUnknownPrivilegesAndUnusedGroups) {
  settings_test::FakeEngine engine;
  auto& info = accounts().USERINFO;
  put_text(info[3].USERNAME, "olduser");
  put_text(info[3].PASSWORD, "old-pw");
  put_text(info[3].PRIVILEGE, "ADMINISTRATOR");
  info[3].VALID = 1;
  info[3].USERKEY = 1;
  put_text(info[4].USERNAME, "callback");
  put_text(info[4].PRIVILEGE, "CALLBACK");
  info[4].VALID = 1;
  BmcUsrAcctRec users[12];
  // The page's records as the getter filled them from this image.
  for (int i = 0; i < 12; ++i) {
    std::memset(&users[i], 0, sizeof users[i]);
    put_text(users[i].name, info[i].USERNAME);
  }
  // Written out plainly, 0 would turn CALLBACK into ADMINISTRATOR. The setter must see that the
  // number still matches what the getter gave and keep the word; only the later change to 1
  // replaces it.
  users[4].privilege = 0;  // what the getter makes of an unknown word
  users[3] = {};           // the page deleted user 4
  ASSERT_EQ(set_bmcUsrAcct(users, 0), 0);
  // An empty name means a deleted user. Although the cleared record has disabled 0 and privilege
  // 0, the account must end up disabled, with the lowest of the three privileges and no key.
  EXPECT_STREQ(info[3].USERNAME, "");
  EXPECT_EQ(info[3].VALID, 0) << "no nameless account stays enabled";
  EXPECT_STREQ(info[3].PRIVILEGE, "USER");
  EXPECT_EQ(info[3].USERKEY, 0);
  EXPECT_STREQ(info[4].PRIVILEGE, "CALLBACK") << "an unknown word stays as the BMC sent it";
  users[4].privilege = 1;
  ASSERT_EQ(set_bmcUsrAcct(users, 0), 0);
  EXPECT_STREQ(info[4].PRIVILEGE, "OPERATOR");

  // A group the BMC reports unused is empty in the record, whatever name it holds.
  auto& groups = accounts().LDAP.GROUP;
  put_text(groups[0].GROUPNAME, "stale");
  groups[0].VALID = 0;
  put_text(groups[1].GROUPNAME, "used");
  put_text(groups[1].PRIVILEGE, "USER");
  groups[1].VALID = 1;
  groups[2].GROUPID = 7;
  BmcUsrLdapGrpRec ldapGroups[5];
  ASSERT_EQ(get_bmcUsrLdapGrp(ldapGroups, 0), 0);
  EXPECT_STREQ(ldapGroups[0].name, "");
  EXPECT_STREQ(ldapGroups[1].name, "used");
  EXPECT_EQ(ldapGroups[1].privilege, 2u);
  // Clearing the name is how a page gives up a group: the setter then stores VALID 0 along with
  // the empty name.
  ldapGroups[1].name[0] = '\0';
  ASSERT_EQ(set_bmcUsrLdapGrp(ldapGroups, 0), 0);
  EXPECT_EQ(groups[1].VALID, 0);
  EXPECT_STREQ(groups[1].GROUPNAME, "");
  EXPECT_EQ(groups[2].GROUPID, 7) << "group ids are never changed";

  // An LDAP property switched off leaves everything but VALID as it was.
  auto& ldap = accounts().LDAP.PROPERTY;
  ldap.VALID = 1;
  put_text(ldap.ADDR, "192.0.2.41");
  ldap.PORT = 389;
  put_text(ldap.BINDPASSWORD, "keep");
  BmcUsrLdapPropRec prop{};
  prop.valid = 1;
  put_text(prop.addr, "203.0.113.9");
  ASSERT_EQ(set_bmcUsrLdapProp(&prop, 0), 0);
  EXPECT_EQ(ldap.VALID, 0);
  EXPECT_STREQ(ldap.ADDR, "192.0.2.41");
  EXPECT_EQ(ldap.PORT, 389);
  EXPECT_STREQ(ldap.BINDPASSWORD, "keep");
  // A port that the record's field cannot hold is not cut.
  ldap.PORT = 1234567;
  EXPECT_EQ(get_bmcUsrLdapProp(&prop, 0), -1);
  // The same rule applies to the timeout: the four digits of 1000 do not fit, so the getter
  // returns -1 and not a shortened number.
  accounts().ACTIVEDIRECTORY.PROPERTY.TIMEOUT = 1000;
  BmcUsrActdPropRec ad;
  EXPECT_EQ(get_bmcUsrActdProp(&ad, 0), -1);
  EXPECT_EQ(engine.set_calls, 0);
}

TEST(UserRules, TransferFailuresPassThroughWithThePagesMessagesAndRecordsKept) {
  struct Page {
    const char* getter_message;
    const char* setter_message;
    int (*get)(int);
    int (*set)(int);
  };
  // Static so that the lambdas below can use it without capturing; a lambda with a capture would
  // not convert to the plain function pointers in Page.
  static Records r;
  const Page pages[] = {
      {"get_bmcUserAccount(User Account) error", "set_bmcUserAccount(User Account) error",
       [](int) { return get_bmcUsrAcct(r.users); },
       [](int c) { return set_bmcUsrAcct(r.users, c); }},
      {"get_bmcUserAccount(Actd Property) error",
       "set_bmcUserAccount(Active Directory Property) error",
       [](int l) { return get_bmcUsrActdProp(&r.ad, l); },
       [](int c) { return set_bmcUsrActdProp(&r.ad, c); }},
      {"get_bmcUserAccount(Actd Group) error", "set_bmcUserAccount(Active Directory Group) error",
       [](int l) { return get_bmcUsrActdGrp(r.adGroups, l); },
       [](int c) { return set_bmcUsrActdGrp(r.adGroups, c); }},
      {"get_bmcUserAccount(LDAP) error", "set_bmcUserAccount(LDAP error",
       [](int l) { return get_bmcUsrLdapProp(&r.ldap, l); },
       [](int c) { return set_bmcUsrLdapProp(&r.ldap, c); }},
      {"get_bmcUserAccount(LDAP Group) error", "set_bmcUserAccount(LDAP Group) error",
       [](int l) { return get_bmcUsrLdapGrp(r.ldapGroups, l); },
       [](int c) { return set_bmcUsrLdapGrp(r.ldapGroups, c); }},
  };
  for (int failure : {1, -1}) {
    for (const Page& page : pages) {
      SCOPED_TRACE(page.getter_message);
      settings_test::FakeEngine engine;
      engine.get_result = failure;
      engine.set_result = failure;
      // A nonzero pattern in every byte reveals any write by the failing getter, even one that
      // only clears a field.
      std::memset(&r, 0x41, sizeof r);
      const Records before = r;
      EXPECT_EQ(page.get(1), failure);
      EXPECT_TRUE(engine.logged(page.getter_message)) << engine.log_text();
      EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << "the records stay as they were";
      std::memset(&r, 0, sizeof r);
      EXPECT_EQ(page.set(1), failure);
      EXPECT_TRUE(engine.logged(page.setter_message)) << engine.log_text();
      // Without commit the setter never reaches the engine, so it succeeds although set_result is
      // still a failure, and the call count stays at the 1 from the commit before.
      EXPECT_EQ(page.set(0), 0);
      EXPECT_EQ(engine.set_calls, 1);
    }
  }
}

}  // namespace
