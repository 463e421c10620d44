/*
 * Tests the validators for user accounts, directory settings and groups by the messages they add
 * to a list. Each test starts from a record that passes; each case edits it and names the messages
 * expected, where an empty list means the input is accepted. Cases that break several fields at
 * once pin down the order of the messages and which fault hides another. All tests are
 * parameterised by language. The account test also depends on the global g_highend_server, which
 * it sets partway through, so the order of its runs matters.
 */
#include "common/validate_users.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/resources/orrin_lib_ids.h"
#include "common/tests/validation_test_support.h"

namespace {

using namespace validation_test;
using UserValidatorTest = ValidatorTest;

// Twelve accounts as a page holds them; account 3 is the one being stored.
struct AccountTable {
  // The braces zero the records, so disabled starts at 0 and the accounts count as enabled.
  BmcUsrAcctRec accounts[kUserAccountCount]{};
  AccountTable() {
    // The names user0, user1 and so on all differ, and each password matches its confirmation, so
    // a case meets a duplicate or a mismatch only when it sets one up.
    for (int i = 0; i < kUserAccountCount; ++i) {
      put(accounts[i].name, "user" + std::to_string(i));
      put(accounts[i].password, "secret");
      put(accounts[i].confirm, "secret");
    }
  }
};
// Row of the account being stored, named user3. The validator needs it to leave that row out of
// the duplicate search: the case that stores user3 again expects no message.
constexpr int kStored = 3;

// Name faults and password faults are reported independently, name first, but within each field
// the first fault found hides later ones.
TEST_P(UserValidatorTest, UserAccount) {
  const Msg nameChars = Fmt(IDS_FMT_ALNUM_MINUS_UNDERSCORE, IDS_NAME_USER_NAME);
  const Msg minusHead = Plain(IDS_MSG_USER_NAME_MINUS_HEAD);
  const Msg reserved = Plain(IDS_MSG_USER_NAME_RESERVED);
  const Msg duplicate = Plain(IDS_MSG_USER_NAME_EXISTS);
  const Msg passwordChars = Fmt(IDS_FMT_ASCII_NO_SPACE_QUOTE_AMP, IDS_NAME_PASSWORD);
  const Msg mismatch = Plain(IDS_MSG_PASSWORD_MISMATCH);
  AccountTable table;
  // Two rows share a name to show that each clash adds its own message: storing taken in row 3
  // yields duplicate twice, once for row 7 and once for row 9.
  put(table.accounts[7].name, "taken");
  put(table.accounts[9].name, "taken");
  table.accounts[9].disabled = 1;  // disabled accounts still hold their names
  // Adapts the validator to the record-and-list form that run_cases uses, fixing the table and the
  // row. The table is captured by reference, so it must stay alive through all the runs below.
  auto validate = [&](BmcUsrAcctRec rec, MessageList* list) {
    return check_UserAccountInput(rec, table.accounts, kStored, list);
  };
  // These cases must hold for both values of g_highend_server, because the list runs once before
  // the flag is set and once after. Names whose reservation depends on the flag belong in the
  // separate lists further down.
  const std::vector<Case<BmcUsrAcctRec>> common = {
      {"valid", [](BmcUsrAcctRec&) {}, {}},
      {"full widths",
       [](BmcUsrAcctRec& r) {
         // Longest values accepted here: 15 characters for the name, 19 for the password. The
         // confirmation has to change with the password or the case would report a mismatch.
         put(r.name, std::string(15, 'n'));
         put(r.password, std::string(19, '!'));
         put(r.confirm, std::string(19, '!'));
       },
       {}},
      {"own name in the table", [&](BmcUsrAcctRec& r) { put(r.name, "user3"); }, {}},
      {"disabled accepts anything",
       [](BmcUsrAcctRec& r) {
         // The flag must switch off every check, since the empty name, the blank password and the
         // differing confirmation would each be refused on an enabled account.
         r.disabled = 1;
         put(r.name, "");
         put(r.password, "   ");
         put(r.confirm, "x");
       },
       {}},
      {"empty name and password",
       [](BmcUsrAcctRec& r) {
         // The confirmation keeps its old value secret, yet no mismatch is expected: an empty
         // password is reported as missing and the comparison is skipped.
         put(r.name, "");
         put(r.password, "");
       },
       {Enter(IDS_NAME_USER_NAME), Enter(IDS_NAME_PASSWORD)}},
      {"bad name, password still checked",
       [](BmcUsrAcctRec& r) {
         // The period spoils the name while the password stays valid, so the mismatch message
         // proves that a bad name doesn't end the validation.
         put(r.name, "a.b");
         put(r.confirm, "other");
       },
       {nameChars, mismatch}},
      {"minus at head only", [](BmcUsrAcctRec& r) { put(r.name, "-admin"); }, {minusHead}},
      {"minus at head of a reserved-looking name",
       [](BmcUsrAcctRec& r) { put(r.name, "-null"); },
       {minusHead}},
      {"always reserved", [](BmcUsrAcctRec& r) { put(r.name, "null"); }, {reserved}},
      {"always reserved 2", [](BmcUsrAcctRec& r) { put(r.name, "KRT"); }, {reserved}},
      {"case matters", [](BmcUsrAcctRec& r) { put(r.name, "Root"); }, {}},
      {"two others bear the name",
       [](BmcUsrAcctRec& r) { put(r.name, "taken"); },
       {duplicate, duplicate}},
      {"duplicate and password faults",
       [](BmcUsrAcctRec& r) {
         // Takes the name of row 0. The password a b also differs from the confirmation secret,
         // but only its blank is reported.
         put(r.name, "user0");
         put(r.password, "a b");
       },
       {duplicate, passwordChars}},
      {"forbidden password hides mismatch",
       [](BmcUsrAcctRec& r) {
         put(r.password, "a&b");
         put(r.confirm, "zzz");
       },
       {passwordChars}},
      {"mismatch", [](BmcUsrAcctRec& r) { put(r.confirm, "Secret"); }, {mismatch}},
      {"password with high byte",
       [](BmcUsrAcctRec& r) {
         // Both fields get the same UTF-8 bytes, so the character rule is the only one that can
         // fail.
         put(r.password, "p\xC3\xA4ss");
         put(r.confirm, "p\xC3\xA4ss");
       },
       {passwordChars}},
  };
  // The starting record comes from a second table without the shared name. Its row 3 equals row 3
  // of the table searched, so the unedited record is valid.
  AccountTable base;
  run_cases(base.accounts[kStored], validate, common);
  // Expectations for a server that isn't high-end, so this must run before the flag is set. Here
  // root and Maintenance are ordinary names, while the two names expected as reserved are refused.
  run_cases(base.accounts[kStored], validate,
            std::vector<Case<BmcUsrAcctRec>>{
                {"root elsewhere", [](BmcUsrAcctRec& r) { put(r.name, "root"); }, {}},
                {"Maintenance elsewhere", [](BmcUsrAcctRec& r) { put(r.name, "Maintenance"); }, {}},
                {"reserved elsewhere",
                 [](BmcUsrAcctRec& r) { put(r.name, "AccessByEM-Wisp"); },
                 {reserved}},
                {"reserved elsewhere 2",
                 [](BmcUsrAcctRec& r) { put(r.name, "InternalUseOnly"); },
                 {reserved}},
            });
  // From here on the validator picks the high-end set of reserved names. Moving this line up would
  // turn the expectations of the previous list around.
  g_highend_server = 1;
  run_cases(base.accounts[kStored], validate, common);
  // The counterpart of the list above: root and Maintenance become reserved, and InternalUseOnly
  // becomes an ordinary name.
  run_cases(
      base.accounts[kStored], validate,
      std::vector<Case<BmcUsrAcctRec>>{
          {"root on high-end", [](BmcUsrAcctRec& r) { put(r.name, "root"); }, {reserved}},
          {"Maintenance on high-end",
           [](BmcUsrAcctRec& r) { put(r.name, "Maintenance"); },
           {reserved}},
          {"other names on high-end", [](BmcUsrAcctRec& r) { put(r.name, "InternalUseOnly"); }, {}},
      });
}

// Baseline with controllers 1 and 3 in use and controller 2 unused. The field named valid stays 0,
// which means the feature is on; the case that sets it to 1 expects no checks at all.
BmcUsrActdPropRec valid_active_directory() {
  BmcUsrActdPropRec rec{};
  put(rec.domain, "corp.example");
  put(rec.timeout, "120");
  put(rec.dc[0], "10.0.0.1");
  put(rec.dc[1], "");
  put(rec.dc[2], "10.0.0.3");
  put(rec.user, "svc-bmc");
  put(rec.password, "secret!");
  // Marks controller 2 as unused, which is what makes its empty address acceptable. Clearing this
  // flag alone makes the validator ask for the address.
  rec.dcEmpty[1] = 1;
  return rec;
}

// User and password form a pair: both may be empty, but one without the other is reported. That
// pair check gives way to a format fault in the field that is filled in.
TEST_P(UserValidatorTest, ActiveDirectory) {
  const Msg userChars = Fmt(IDS_FMT_ASCII_NO_SPECIAL, IDS_NAME_AUTH_USER);
  const Msg passwordRule = Fmt(IDS_FMT_ASCII_6_TO_127, IDS_NAME_AUTH_PASSWORD);
  const Msg noController = Plain(IDS_MSG_DC_SERVER_REQUIRED);
  run_cases(
      valid_active_directory(), check_ActiveDirectoryInput,
      std::vector<Case<BmcUsrActdPropRec>>{
          {"valid", [](BmcUsrActdPropRec&) {}, {}},
          {"no user and no password",
           [](BmcUsrActdPropRec& r) {
             put(r.user, "");
             put(r.password, "");
           },
           {}},
          {"off accepts anything",
           [](BmcUsrActdPropRec& r) {
             r.valid = 1;
             put(r.domain, "");
             // Controller 2 is already unused in the baseline, so these two flags leave none in
             // use. With the feature on, that would bring the missing controller message.
             r.dcEmpty[0] = r.dcEmpty[2] = 1;
           },
           {}},
          {"user without password",
           [](BmcUsrActdPropRec& r) { put(r.password, ""); },
           {Enter(IDS_NAME_AUTH_PASSWORD)}},
          {"password without user",
           [](BmcUsrActdPropRec& r) { put(r.user, ""); },
           {Enter(IDS_NAME_AUTH_USER)}},
          {"password of 5", [](BmcUsrActdPropRec& r) { put(r.password, "12345"); }, {passwordRule}},
          {"password of 6", [](BmcUsrActdPropRec& r) { put(r.password, "123456"); }, {}},
          {"password of 127",
           [](BmcUsrActdPropRec& r) { put(r.password, std::string(127, 'p')); },
           {}},
          {"blank in password hides the missing user",
           [](BmcUsrActdPropRec& r) {
             // The password has 9 characters, so its length is fine and the blank alone breaks the
             // rule. The empty user goes unreported until the password is well formed.
             put(r.user, "");
             put(r.password, "pass word");
           },
           {passwordRule}},
          {"bad user hides the missing password",
           [](BmcUsrActdPropRec& r) {
             put(r.user, "a@b");
             put(r.password, "");
           },
           {userChars}},
          {"user forbidden characters",
           [](BmcUsrActdPropRec& r) { put(r.user, "dom\\user"); },
           {userChars}},
          {"user comma", [](BmcUsrActdPropRec& r) { put(r.user, "a,b"); }, {userChars}},
          {"timeout bounds", [](BmcUsrActdPropRec& r) { put(r.timeout, "15"); }, {}},
          {"timeout 300", [](BmcUsrActdPropRec& r) { put(r.timeout, "300"); }, {}},
          {"timeout 14",
           [](BmcUsrActdPropRec& r) { put(r.timeout, "14"); },
           {Digits(IDS_NAME_TIMEOUT, 15, 300)}},
          {"timeout 301",
           [](BmcUsrActdPropRec& r) { put(r.timeout, "301"); },
           {Digits(IDS_NAME_TIMEOUT, 15, 300)}},
          {"controller 2 in use and empty",
           [](BmcUsrActdPropRec& r) { r.dcEmpty[1] = 0; },
           {Enter(IDS_NAME_DC_SERVER_ADDRESS1 + 1)}},
          {"controller 3 bad",
           [](BmcUsrActdPropRec& r) { put(r.dc[2], "10.0.0.*"); },
           {Fmt(IDS_FMT_IPV4, IDS_NAME_DC_SERVER_ADDRESS1 + 2)}},
          {"no controller in use",
           [](BmcUsrActdPropRec& r) { r.dcEmpty[0] = r.dcEmpty[2] = 1; },
           {noController}},
          {"every field bad, in order",
           [](BmcUsrActdPropRec& r) {
             // The expected messages follow the validator's order of user, password, domain,
             // timeout and controllers, not the order of fields in the record.
             put(r.user, "a b");
             put(r.password, "12");
             put(r.domain, "nodot");
             put(r.timeout, "");
             put(r.dc[0], "1.2.3");
             // Leaves controller 1 as the only one in use, so its three-part address gives one
             // address message and the missing controller message stays away.
             r.dcEmpty[2] = 1;
           },
           {userChars, passwordRule, Fmt(IDS_FMT_DOMAIN_CHARS, IDS_NAME_USER_DOMAIN_NAME),
            Enter(IDS_NAME_TIMEOUT), Fmt(IDS_FMT_IPV4, IDS_NAME_DC_SERVER_ADDRESS1)}},
          {"domain required",
           [](BmcUsrActdPropRec& r) {
             // The controller check still runs after a missing domain, so both messages appear.
             put(r.domain, "");
             r.dcEmpty[0] = r.dcEmpty[2] = 1;
           },
           {Enter(IDS_NAME_USER_DOMAIN_NAME), noController}},
      });
}

// Both fields are required and are checked separately, so a fault in the name never hides one in
// the domain.
TEST_P(UserValidatorTest, ActiveDirectoryGroup) {
  BmcUsrActdGrpRec base{};
  put(base.name, "bmc_admins-1");
  put(base.domain, "corp.example");
  run_cases(base, check_ActiveDirectoryGroupInput,
            std::vector<Case<BmcUsrActdGrpRec>>{
                {"valid", [](BmcUsrActdGrpRec&) {}, {}},
                {"both empty",
                 [](BmcUsrActdGrpRec& r) {
                   put(r.name, "");
                   put(r.domain, "");
                 },
                 {Enter(IDS_NAME_GROUP_NAME), Enter(IDS_NAME_GROUP_DOMAIN)}},
                {"both bad",
                 [](BmcUsrActdGrpRec& r) {
                   put(r.name, "a b");
                   // A period is present, but the empty part between the two periods makes the
                   // domain invalid.
                   put(r.domain, "a..b");
                 },
                 {Fmt(IDS_FMT_ALNUM_MINUS_UNDERSCORE, IDS_NAME_GROUP_NAME),
                  Fmt(IDS_FMT_DOMAIN_CHARS, IDS_NAME_GROUP_DOMAIN)}},
            });
}

// As with Active Directory, valid left at 0 means on. The bind password holds a blank and a single
// quote to show that both are accepted, unlike the double quote tried below.
BmcUsrLdapPropRec valid_ldap() {
  BmcUsrLdapPropRec rec{};
  put(rec.addr, "10.0.0.5");
  put(rec.port, "389");
  put(rec.searchBase, "dc=example,dc=com");
  put(rec.bindDomain, "cn=bmc,dc=example");
  put(rec.bindPassword, "pa ss'word");
  return rec;
}

// Each of the five fields gives at most one message, in the order address, port, search base, bind
// domain, bind password.
TEST_P(UserValidatorTest, Ldap) {
  const Msg searchBase = Plain(IDS_MSG_SEARCH_BASE_CHARS);
  const Msg bindDomain = Plain(IDS_MSG_BIND_DOMAIN_NAME_CHARS);
  const Msg bindPassword = Fmt(IDS_FMT_FOUR_CHARS_NO_QUOTE, IDS_NAME_BIND_PASSWORD);
  run_cases(valid_ldap(), check_LdapInput,
            std::vector<Case<BmcUsrLdapPropRec>>{
                {"valid", [](BmcUsrLdapPropRec&) {}, {}},
                {"off accepts anything",
                 [](BmcUsrLdapPropRec& r) {
                   r.valid = 1;
                   put(r.addr, "");
                   put(r.searchBase, "x");
                 },
                 {}},
                {"all empty, in order",
                 [](BmcUsrLdapPropRec& r) {
                   put(r.addr, "");
                   put(r.port, "");
                   put(r.searchBase, "");
                   put(r.bindDomain, "");
                   put(r.bindPassword, "");
                 },
                 {Enter(IDS_NAME_IP_ADDRESS), Enter(IDS_NAME_PORT), Enter(IDS_NAME_SEARCH_BASE),
                  Enter(IDS_NAME_BIND_DOMAIN_NAME), Enter(IDS_NAME_BIND_PASSWORD)}},
                {"all bad, in order",
                 [](BmcUsrLdapPropRec& r) {
                   // One fault for each field: five address parts, a port below 1, and three texts
                   // shorter than 4 characters.
                   put(r.addr, "1.2.3.4.5");
                   put(r.port, "0");
                   put(r.searchBase, "o a");
                   put(r.bindDomain, "cn");
                   put(r.bindPassword, "a#b");
                 },
                 {Fmt(IDS_FMT_IPV4, IDS_NAME_IP_ADDRESS), Digits(IDS_NAME_PORT, 1, 65535),
                  searchBase, bindDomain, bindPassword}},
                {"search base of 3",
                 [](BmcUsrLdapPropRec& r) { put(r.searchBase, "o=a"); },
                 {searchBase}},
                {"search base of 4", [](BmcUsrLdapPropRec& r) { put(r.searchBase, "o=ab"); }, {}},
                {"search base filling its field",
                 [](BmcUsrLdapPropRec& r) { put(r.searchBase, std::string(63, 'a')); },
                 {}},
                {"bind password of 3",
                 [](BmcUsrLdapPropRec& r) { put(r.bindPassword, "abc"); },
                 {bindPassword}},
                {"bind password quote",
                 [](BmcUsrLdapPropRec& r) { put(r.bindPassword, "ab\"cd"); },
                 {bindPassword}},
                {"port 65535", [](BmcUsrLdapPropRec& r) { put(r.port, "65535"); }, {}},
            });
}

// The search base follows the same minimum as the LDAP settings, so o=a with 3 characters fails,
// but it has a message of its own.
TEST_P(UserValidatorTest, LdapGroup) {
  BmcUsrLdapGrpRec base{};
  put(base.name, "admins");
  put(base.searchBase, "ou=groups,dc=example");
  const Msg searchBase = Plain(IDS_MSG_GROUP_SEARCH_BASE_CHARS);
  run_cases(base, check_LdapGroupInput,
            std::vector<Case<BmcUsrLdapGrpRec>>{
                {"valid", [](BmcUsrLdapGrpRec&) {}, {}},
                {"both empty",
                 [](BmcUsrLdapGrpRec& r) {
                   put(r.name, "");
                   put(r.searchBase, "");
                 },
                 {Enter(IDS_NAME_GROUP_NAME), Enter(IDS_NAME_GROUP_SEARCH_BASE)}},
                {"short search base",
                 [](BmcUsrLdapGrpRec& r) { put(r.searchBase, "o=a"); },
                 {searchBase}},
                {"bad characters, one message",
                 [](BmcUsrLdapGrpRec& r) {
                   put(r.name, "a.b");
                   // This text is both too short and contains a blank, and still yields a single
                   // message.
                   put(r.searchBase, "o a");
                 },
                 {Fmt(IDS_FMT_ALNUM_MINUS_UNDERSCORE, IDS_NAME_GROUP_NAME), searchBase}},
            });
}

// Runs every test above once for each language, with language_name supplying the suffix of the
// test name.
INSTANTIATE_TEST_SUITE_P(Languages, UserValidatorTest, testing::ValuesIn(all_languages()),
                         language_name);

}  // namespace
