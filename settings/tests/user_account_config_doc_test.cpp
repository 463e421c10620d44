/*
 * Checks the reader that parses a JSON document into the USERACCOUNTCONFIG part of the
 * configuration image, and the writer that turns that image back into text. The image is shared
 * state reached through users(): a test fills it with fill_user_values() or by parsing factory(),
 * often after edits, then looks at the image, at the text from write_users() or at the log caught
 * by FakeEngine. Writer expectations are built in pieces, because the pieces also decide what may
 * be logged. Failure tests pin return codes, exact messages and which image values survive.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/config_documents.h"
#include "settings/config_image.h"
#include "settings/json_document.h"
#include "settings/tests/document_edit.h"
#include "settings/tests/fake_engine.h"
#include "settings/tests/malformed_documents.h"
#include "sim/config_documents.h"

namespace {

using settings::text_printf;
using settings_test::FakeEngine;
using settings_test::MachineClass;

auto& users() { return settings::config_image().USERACCOUNTCONFIG; }

// Returns the writer's result code together with its text. malloc leaves the buffer unset, so
// building the string counts on the writer having ended its text with a zero byte. The copy has to
// be made before free.
std::pair<int, std::string> write_users() {
  char* text = static_cast<char*>(std::malloc(settings::kDocumentTextSize));
  const int result = settings::createJsonDataUserAccount(text);
  std::string document = text ? text : "";
  std::free(text);
  return {result, document};
}

// Built on the first call and then kept. Callers get a const reference, so a test that wants a
// variant edits its own copy and later tests start from the same text.
const std::string& factory() {
  static const std::string document = sim::factory_document("standard", 1);
  return document;
}

// Ids differ from indexes: user 0 has id 2 and user 11 has id 13, while LDAP groups count from 1,
// so group 4 has id 5. Flags arrive in the image as the integers 1 and 0, and an unused controller
// slot is an empty string.
TEST(UserAccountReader, FillsTheImageFromTheFactoryDocument) {
  FakeEngine engine;
  ASSERT_EQ(settings::parseJsonDataUserAccount(factory().c_str()), 0) << engine.log_text();
  const auto& u = users();
  EXPECT_EQ(u.USERINFO[0].USERID, 2);
  EXPECT_EQ(u.USERINFO[0].VALID, 1);
  EXPECT_STREQ(u.USERINFO[0].USERNAME, "Administrator");
  EXPECT_STREQ(u.USERINFO[0].PASSWORD, "Admin-pass1");
  EXPECT_STREQ(u.USERINFO[0].PRIVILEGE, "ADMINISTRATOR");
  EXPECT_EQ(u.USERINFO[0].USERKEY, 1);
  EXPECT_STREQ(u.USERINFO[1].USERNAME, "operator1");
  EXPECT_STREQ(u.USERINFO[1].PRIVILEGE, "OPERATOR");
  EXPECT_EQ(u.USERINFO[2].VALID, 0);
  EXPECT_STREQ(u.USERINFO[2].USERNAME, "guest");
  EXPECT_EQ(u.USERINFO[11].USERID, 13);
  EXPECT_STREQ(u.USERINFO[11].PRIVILEGE, "USER");
  // A directory that is switched off still has its address, port and search base read; VALID 0
  // does not make the reader skip the rest.
  EXPECT_EQ(u.LDAP.PROPERTY.VALID, 0);
  EXPECT_STREQ(u.LDAP.PROPERTY.ADDR, "192.0.2.40");
  EXPECT_EQ(u.LDAP.PROPERTY.PORT, 389);
  EXPECT_STREQ(u.LDAP.PROPERTY.SEARCHBASE, "dc=example,dc=com");
  EXPECT_STREQ(u.LDAP.PROPERTY.BINDDOMAIN, "cn=bmc,dc=example,dc=com");
  EXPECT_EQ(u.LDAP.GROUP[0].GROUPID, 1);
  EXPECT_EQ(u.LDAP.GROUP[0].VALID, 1);
  EXPECT_STREQ(u.LDAP.GROUP[0].GROUPNAME, "bmc-admins");
  EXPECT_STREQ(u.LDAP.GROUP[0].SEARCHBASE, "ou=groups,dc=example,dc=com");
  EXPECT_EQ(u.LDAP.GROUP[4].GROUPID, 5);
  EXPECT_STREQ(u.ACTIVEDIRECTORY.PROPERTY.USERDOMAIN, "corp.example.com");
  EXPECT_EQ(u.ACTIVEDIRECTORY.PROPERTY.TIMEOUT, 120);
  EXPECT_STREQ(u.ACTIVEDIRECTORY.PROPERTY.DOMAINCONTROLLER[0].ADDR, "192.0.2.41");
  EXPECT_STREQ(u.ACTIVEDIRECTORY.PROPERTY.DOMAINCONTROLLER[2].ADDR, "");
  EXPECT_EQ(u.ACTIVEDIRECTORY.GROUP[1].VALID, 1);
  EXPECT_STREQ(u.ACTIVEDIRECTORY.GROUP[1].GROUPNAME, "BMC-Operators");
  EXPECT_STREQ(u.ACTIVEDIRECTORY.GROUP[1].DOMAIN, "corp.example.com");
  EXPECT_STREQ(u.ACTIVEDIRECTORY.GROUP[1].PRIVILEGE, "OPERATOR");
}

// Distinct values in every written field; passwords "pw-..." so that a log scan finds them.
void fill_user_values() {
  auto& u = users();
  for (int i = 0; i < 12; ++i) {
    auto& user = u.USERINFO[i];
    user.USERID = 20 + i;
    // By index the values run 1, 0, 2, 1, 0, 2 and so on. Users 2, 5, 8 and 11 get 2, which tells
    // a writer that compares with 1 from one that takes any nonzero value as true.
    user.VALID = i % 3 == 0 ? 1 : (i % 3 == 1 ? 0 : 2);  // 2 is written as false
    std::snprintf(user.USERNAME, sizeof user.USERNAME, "user%d", i);
    std::snprintf(user.PASSWORD, sizeof user.PASSWORD, "pw-user-%d", i);
    std::strcpy(user.PRIVILEGE, i == 0 ? "ADMINISTRATOR" : i == 1 ? "OPERATOR" : "USER");
    user.USERKEY = i == 5 ? 1 : 0;
  }
  // Assigned by position in the order VALID, ADDR, PORT, SEARCHBASE, BINDDOMAIN, BINDPASSWORD, so
  // a change of member order in that struct has to be followed here.
  u.LDAP.PROPERTY = {1, "198.51.100.40", 636, "dc=example,dc=org", "cn=reader", "pw-ldap-bind"};
  for (int i = 0; i < 5; ++i) {
    auto& group = u.LDAP.GROUP[i];
    group.GROUPID = 40 + i;
    group.VALID = i == 2 ? 1 : 0;
    std::snprintf(group.GROUPNAME, sizeof group.GROUPNAME, "ldap-group-%d", i);
    std::snprintf(group.SEARCHBASE, sizeof group.SEARCHBASE, "ou=g%d", i);
    std::strcpy(group.PRIVILEGE, "OPERATOR");
  }
  auto& ad = u.ACTIVEDIRECTORY;
  ad.PROPERTY.VALID = 0;
  std::strcpy(ad.PROPERTY.USERNAME, "svc-bmc");
  std::strcpy(ad.PROPERTY.PASSWORD, "pw-directory");
  std::strcpy(ad.PROPERTY.USERDOMAIN, "ad.example.org");
  ad.PROPERTY.TIMEOUT = 30;
  std::strcpy(ad.PROPERTY.DOMAINCONTROLLER[0].ADDR, "198.51.100.1");
  std::strcpy(ad.PROPERTY.DOMAINCONTROLLER[1].ADDR, "198.51.100.2");
  std::strcpy(ad.PROPERTY.DOMAINCONTROLLER[2].ADDR, "");
  for (int i = 0; i < 5; ++i) {
    auto& group = ad.GROUP[i];
    group.GROUPID = 60 + i;
    group.VALID = i == 4 ? 1 : 0;
    std::snprintf(group.GROUPNAME, sizeof group.GROUPNAME, "ad-group-%d", i);
    std::snprintf(group.DOMAIN, sizeof group.DOMAIN, "d%d.example.org", i);
    std::strcpy(group.PRIVILEGE, "USER");
  }
}

// One piece of the document as the writer produces it. A piece with `secret` set holds a password
// and must be missing from the log; each other piece is expected there as a message of its own, so
// where the text is split matters too.
struct Chunk {
  std::string text;
  bool secret;
};

// The five chunks of a group list as fill_user_values() fills it: ids from `first_id`, only
// group `valid` in use, names and the fourth member numbered.
void add_group_chunks(std::vector<Chunk>& chunks, const char* format, int first_id, int valid,
                      const char* name, const char* fourth, const char* fourth_end,
                      const char* privilege) {
  // With first_id 60, valid 4, name "ad-group-", fourth "d" and fourth_end ".example.org", the
  // pass for i = 4 gives id 64, true, "ad-group-4" and "d4.example.org". Being last, it gets no
  // trailing comma.
  for (int i = 0; i < 5; ++i) {
    const std::string number = std::to_string(i);
    chunks.push_back(
        {text_printf(format, first_id + i, i == valid ? "true" : "false", (name + number).c_str(),
                     (fourth + number + fourth_end).c_str(), privilege) +
             (i < 4 ? " ," : ""),
         false});
  }
}

// The chunks that the writer's texts give for fill_user_values(), in order.
std::vector<Chunk> expected_user_chunks() {
  // The texts are compared byte for byte, so uneven spacing counts, such as the absent space
  // before "PASSWORD" in the user format. There are 29 chunks: 14 secret ones, for 12 users and
  // two PROPERTY blocks, and 15 that are logged.
  std::vector<Chunk> chunks{{R"( { "USERACCOUNTCONFIG" : { "USERINFO" : [)", false}};
  for (int i = 0; i < 12; ++i) {
    const char* valid = i % 3 == 0 ? "true" : "false";
    const char* privilege = i == 0 ? "ADMINISTRATOR" : i == 1 ? "OPERATOR" : "USER";
    chunks.push_back(
        {text_printf(
             R"( { "USERID" : %d , "VALID" : %s , "USERNAME" : "%s" ,"PASSWORD" : "%s" , "PRIVILEGE" : "%s" , "USERKEY" : %s })",
             20 + i, valid, ("user" + std::to_string(i)).c_str(),
             ("pw-user-" + std::to_string(i)).c_str(), privilege, i == 5 ? "true" : "false") +
             (i < 11 ? " ," : ""),
         true});
  }
  chunks.push_back(
      {text_printf(
           R"( ] , "LDAP" : { "PROPERTY" : { "VALID" : %s , "ADDR" : "%s" , "PORT" : %d , "SEARCHBASE" : "%s" , "BINDDOMAIN" : "%s" , "BINDPASSWORD" : "%s" } ,)",
           "true", "198.51.100.40", 636, "dc=example,dc=org", "cn=reader", "pw-ldap-bind"),
       true});
  // Kept apart from the PROPERTY block, which is secret because of the bind password, so that the
  // opening of the group list is still logged.
  chunks.push_back({R"( "GROUP" : [)", false});
  add_group_chunks(
      chunks,
      R"( { "GROUPID" : %d , "VALID" : %s , "GROUPNAME" : "%s" , "SEARCHBASE" : "%s" , "PRIVILEGE" : "%s" })",
      40, 2, "ldap-group-", "ou=g", "", "OPERATOR");
  chunks.push_back({R"( ] } ,)", false});
  chunks.push_back(
      {text_printf(
           R"( "ACTIVEDIRECTORY" : { "PROPERTY" : { "VALID" : %s , "USERNAME" : "%s" , "PASSWORD" : "%s" , "USERDOMAIN" : "%s" , "TIMEOUT" : %d , "DOMAINCONTROLLER" : [ { "ADDR" : "%s" } , { "ADDR" : "%s" } , { "ADDR" : "%s" } ] } ,)",
           "false", "svc-bmc", "pw-directory", "ad.example.org", 30, "198.51.100.1", "198.51.100.2",
           ""),
       true});
  chunks.push_back({R"( "GROUP" : [)", false});
  add_group_chunks(
      chunks,
      R"( { "GROUPID" : %d , "VALID" : %s , "GROUPNAME" : "%s" , "DOMAIN" : "%s" , "PRIVILEGE" : "%s" })",
      60, 4, "ad-group-", "d", ".example.org", "USER");
  chunks.push_back({R"( ] } } })", false});
  return chunks;
}

TEST(UserAccountWriter, WritesTheChunkTextsOnEveryMachineAndLogsNoPassword) {
  for (MachineClass machine : {MachineClass::Standard, MachineClass::Blade, MachineClass::Highend,
                               MachineClass::ManyCore}) {
    SCOPED_TRACE(static_cast<int>(machine));
    // A new engine for each machine starts with its own log; messages carried over from an earlier
    // pass would break the count below.
    FakeEngine engine;
    engine.machine = machine;
    fill_user_values();
    const auto [result, document] = write_users();
    ASSERT_EQ(result, 0);
    std::string expected;
    std::vector<std::string> logged;
    for (const Chunk& chunk : expected_user_chunks()) {
      expected += chunk.text;
      if (!chunk.secret) logged.push_back(chunk.text);
    }
    EXPECT_EQ(document, expected);
    EXPECT_TRUE(settings_test::is_json(document));
    // Has to be an ASSERT: the loop below indexes engine.log up to logged.size(), which is valid
    // only when the sizes agree.
    ASSERT_EQ(engine.log.size(), logged.size());
    for (size_t i = 0; i < logged.size(); ++i) {
      EXPECT_EQ(engine.log[i].function, "createJsonDataUserAccount");
      EXPECT_EQ(engine.log[i].message, logged[i]);
    }
    EXPECT_EQ(engine.log_text().find("pw-"), std::string::npos);
  }
}

TEST(UserAccountReader, UnknownPrivilegeWordsAreWrittenBackAsTheBmcSentThem) {
  FakeEngine engine;
  std::string document = factory();
  document =
      settings_test::edited(document, "USERACCOUNTCONFIG.USERINFO[2].PRIVILEGE", R"("SUPERVISOR")");
  document = settings_test::edited(document, "USERACCOUNTCONFIG.USERINFO[3].PRIVILEGE", R"("")");
  document = settings_test::edited(document, "USERACCOUNTCONFIG.USERINFO[4].PRIVILEGE", "4");
  // Lower case differs from the known word ADMINISTRATOR and must be neither matched with it nor
  // changed to upper case.
  document = settings_test::edited(document, "USERACCOUNTCONFIG.LDAP.GROUP[1].PRIVILEGE",
                                   R"("administrator")");
  document = settings_test::edited(document, "USERACCOUNTCONFIG.ACTIVEDIRECTORY.GROUP[3].PRIVILEGE",
                                   R"("CALLBACK")");
  ASSERT_EQ(settings::parseJsonDataUserAccount(document.c_str()), 0) << engine.log_text();
  // The image checked below comes from the second parse, so each word has passed through reader
  // and writer, and a loss in either shows.
  const std::string written = write_users().second;
  ASSERT_EQ(settings::parseJsonDataUserAccount(written.c_str()), 0);
  const auto& u = users();
  EXPECT_STREQ(u.USERINFO[2].PRIVILEGE, "SUPERVISOR");
  EXPECT_STREQ(u.USERINFO[3].PRIVILEGE, "");
  EXPECT_STREQ(u.USERINFO[4].PRIVILEGE, "4");
  EXPECT_STREQ(u.LDAP.GROUP[1].PRIVILEGE, "administrator");
  EXPECT_STREQ(u.ACTIVEDIRECTORY.GROUP[3].PRIVILEGE, "CALLBACK");
  // Only the entries the BMC itself gave that privilege carry it.
  size_t administrators = 0;
  // The quotes are part of the search and case counts, so neither the user name "Administrator"
  // nor the edited "administrator" is included in the total.
  for (size_t at = written.find("\"ADMINISTRATOR\""); at != std::string::npos;
       at = written.find("\"ADMINISTRATOR\"", at + 1)) {
    ++administrators;
  }
  EXPECT_EQ(administrators, 2u);  // user 0 and LDAP group 0
}

TEST(UserAccountReader, LongestTextsAreKeptWholeAndLongerOnesCut) {
  FakeEngine engine;
  // Three lengths in one document: 63 characters are kept whole, 66 are cut to the first 63, and a
  // password of 25 is cut to 19. Cutting is not a failure, so the parse still returns 0.
  const std::string base63(63, 'b');
  std::string document = factory();
  document = settings_test::edited(document, "USERACCOUNTCONFIG.LDAP.PROPERTY.SEARCHBASE",
                                   ("\"" + base63 + "\"").c_str());
  document = settings_test::edited(document, "USERACCOUNTCONFIG.LDAP.PROPERTY.BINDDOMAIN",
                                   ("\"" + base63 + "xyz\"").c_str());
  document = settings_test::edited(document, "USERACCOUNTCONFIG.USERINFO[0].PASSWORD",
                                   ("\"" + std::string(25, 'p') + "\"").c_str());
  ASSERT_EQ(settings::parseJsonDataUserAccount(document.c_str()), 0);
  EXPECT_EQ(users().LDAP.PROPERTY.SEARCHBASE, base63);
  EXPECT_EQ(users().LDAP.PROPERTY.BINDDOMAIN, base63);
  EXPECT_EQ(users().USERINFO[0].PASSWORD, std::string(19, 'p'));
}

TEST(UserAccountReader, ArraysNeedTheirEntries) {
  std::string eleven_users = factory();
  eleven_users = settings_test::edited(eleven_users, "USERACCOUNTCONFIG.USERINFO[11]", nullptr);
  std::string fifteen_users = factory();
  for (int i = 12; i < 15; ++i) {
    fifteen_users = settings_test::edited(
        fifteen_users, ("USERACCOUNTCONFIG.USERINFO[" + std::to_string(i) + "]").c_str(),
        R"({"USERID":99,"VALID":true,"USERNAME":"extra","PASSWORD":"","PRIVILEGE":"ADMINISTRATOR","USERKEY":false})");
  }
  // A null `message` marks the case expected to succeed. Some failures come from lists that are
  // too short, where an object in place of an array counts as 0 entries. Others have the right
  // length but a wrong entry: a null group or the number 5 as a user passes the length check and
  // fails when that entry is read.
  struct Case {
    const char* name;
    std::string document;
    int result;
    const char* message;
  } cases[] = {
      {"11 users", eleven_users, -1, "Number of user(11) is less than 12."},
      {"users in an object",
       settings_test::edited(factory(), "USERACCOUNTCONFIG.USERINFO", R"({"USERID":2})"), -1,
       "Number of user(0) is less than 12."},
      {"15 users", fifteen_users, 0, nullptr},
      {"4 LDAP groups",
       settings_test::edited(factory(), "USERACCOUNTCONFIG.LDAP.GROUP[0]", nullptr), -1,
       "Number of group(4) is less than 5."},
      {"2 domain controllers",
       settings_test::edited(
           factory(), "USERACCOUNTCONFIG.ACTIVEDIRECTORY.PROPERTY.DOMAINCONTROLLER[1]", nullptr),
       -1, "Number of Domain Controller(2) is less than 3."},
      {"null AD group",
       settings_test::edited(factory(), "USERACCOUNTCONFIG.ACTIVEDIRECTORY.GROUP[2]", "null"), -1,
       "AD json_object_array_get_idx GROUP error(2)."},
      {"user that is a number",
       settings_test::edited(factory(), "USERACCOUNTCONFIG.USERINFO[5]", "5"), -1,
       "User object_get error(USERID)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngine engine;
    std::strcpy(users().USERINFO[0].USERNAME, "before");
    EXPECT_EQ(settings::parseJsonDataUserAccount(c.document.c_str()), c.result);
    if (c.message != nullptr) {
      EXPECT_EQ(engine.log.back().function, "parseJsonDataUserAccount");
      EXPECT_EQ(engine.log.back().message, c.message);
    }
  }
  {
    // A short user list changes no user value.
    FakeEngine engine;
    // The factory name of user 0 is "Administrator", so "before" survives only if the length is
    // checked before that entry is copied into the image.
    std::strcpy(users().USERINFO[0].USERNAME, "before");
    EXPECT_EQ(settings::parseJsonDataUserAccount(eleven_users.c_str()), -1);
    EXPECT_STREQ(users().USERINFO[0].USERNAME, "before");
  }
  {
    FakeEngine engine;
    ASSERT_EQ(settings::parseJsonDataUserAccount(fifteen_users.c_str()), 0);
    const std::string written = write_users().second;
    // The test owns the parsed tree. What json_object_object_get() returns is borrowed from root,
    // so it may be used only until json_object_put() frees the tree.
    json_object* root = json_tokener_parse(written.c_str());
    json_object* config = json_object_object_get(root, "USERACCOUNTCONFIG");
    EXPECT_EQ(json_object_array_length(json_object_object_get(config, "USERINFO")), 12u);
    json_object_put(root);
    EXPECT_EQ(written.find("extra"), std::string::npos);
  }
}

TEST(UserAccountReader, FailureKeepsTheGroupsReadBeforeIt) {
  FakeEngine engine;
  fill_user_values();
  // With this member removed the reader stops partway through the LDAP groups. Nothing already
  // stored is taken back, so the values from fill_user_values() remain only beyond that point,
  // Active Directory included.
  std::string document =
      settings_test::edited(factory(), "USERACCOUNTCONFIG.LDAP.GROUP[3].PRIVILEGE", nullptr);
  EXPECT_EQ(settings::parseJsonDataUserAccount(document.c_str()), -1);
  EXPECT_EQ(engine.log.back().message, "LDAP object_get error(PRIVILEGE).");
  EXPECT_STREQ(users().LDAP.GROUP[2].GROUPNAME, "");  // read from the document
  EXPECT_STREQ(users().LDAP.GROUP[3].GROUPNAME, "");  // read before PRIVILEGE was missed
  EXPECT_STREQ(users().LDAP.GROUP[4].GROUPNAME, "ldap-group-4");  // not reached
  EXPECT_STREQ(users().ACTIVEDIRECTORY.PROPERTY.USERNAME, "svc-bmc");
}

TEST(UserAccountReader, EveryRequiredMemberMissingOrNullFailsNamingIt) {
  // "User" starts the general message, while members under LDAP and ACTIVEDIRECTORY have formats
  // of their own. The %s takes the member's name, as in "LDAP object_get error(PRIVILEGE).".
  settings_test::expect_each_required_member_fails(
      {settings::user_account_config_table(),
       settings::parseJsonDataUserAccount,
       "parseJsonDataUserAccount",
       "User object_get error(%s).",
       {{"LDAP", "LDAP object_get error(%s)."}, {"ACTIVEDIRECTORY", "AD object_get error(%s)."}}},
      factory(), MachineClass::Standard);
  settings_test::expect_non_documents_fail(settings::parseJsonDataUserAccount, factory(),
                                           "User json_tokener_parse error : kind(1)");
}

}  // namespace
