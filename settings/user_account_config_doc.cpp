/*
 * Describes the USERACCOUNTCONFIG document once, as a table of key paths tied to fields of the
 * shared configuration image and of format chunks that together spell the JSON text. The same
 * table serves both directions: createJsonDataUserAccount renders the image into text, and
 * parseJsonDataUserAccount reads text back into it. Both are bundled in a GroupTransfer, which the
 * two exported functions at the end hand to the common fetch and store code. Keys and chunks are
 * separate lists linked by path, so a new field needs an entry in both.
 */
#include <string>

#include "settings/config_documents.h"
#include "settings/config_image.h"
#include "settings/group_transfer.h"

namespace settings {
namespace {

constexpr int kUsers = 12;
constexpr int kGroups = 5;
// The PROPERTY chunk of Active Directory spells out three ADDR entries in its format, so this
// count and that format have to change together.
constexpr int kDomainControllers = 3;

// An entry's chunk, followed by " ," for every entry but the last.
const char* entry_format(const char* format, int index, int count) {
  // JSON allows no comma after the last element: of 12 users, index 10 still gets " ," (11 < 12)
  // and index 11 does not. The joined string is a temporary and only a pointer is returned, so its
  // text needs storage that outlives this call.
  return lasting_text(std::string(format) + (index + 1 < count ? " ," : ""));
}

// The keys and the chunk of entry i of a group list (LDAP or Active Directory), whose fourth
// member `fourth` is a text.
template <typename Group, size_t N>
void add_group(DocumentTable& t, const char* array, int i, Group& group, const char* fourth,
               char (&fourth_value)[N], const char* format) {
  // The same path strings go into the keys and into the chunk, which is how a placeholder finds
  // its field.
  const char* id = entry_path(array, i, "GROUPID");
  const char* valid = entry_path(array, i, "VALID");
  const char* name = entry_path(array, i, "GROUPNAME");
  const char* other = entry_path(array, i, fourth);
  const char* privilege = entry_path(array, i, "PRIVILEGE");
  t.keys.push_back({id, integer_value(group.GROUPID)});
  t.keys.push_back({valid, flag_value(group.VALID)});
  t.keys.push_back({name, text_value(group.GROUPNAME)});
  t.keys.push_back({other, text_value(fourth_value)});
  t.keys.push_back({privilege, text_value(group.PRIVILEGE)});
  // The paths stand in the order of the format's placeholders: GROUPID for %d, VALID for the
  // unquoted %s, then the three quoted texts. Swapping two of them would put a value under the
  // wrong name.
  t.chunks.push_back({entry_format(format, i, kGroups), {id, valid, name, other, privilege}});
}

}  // namespace

// The lambda runs once, on the first call; later calls get the same table, and the reference stays
// valid until the program ends. The fields are therefore tied to the one image that config_image()
// returns.
const DocumentTable& user_account_config_table() {
  static const DocumentTable table = [] {
    auto& doc = config_image().USERACCOUNTCONFIG;
    auto& ldap = doc.LDAP;
    auto& ad = doc.ACTIVEDIRECTORY;
    DocumentTable t{"USERACCOUNTCONFIG", {}, {}};
    // Each entry gives an array's path, the number of elements expected, and the messages for too
    // few elements and for an element that cannot be taken. The counts are the same constants that
    // bound the loops below.
    t.arrays = {
        {"USERINFO", kUsers, "Number of user(%d) is less than %d.",
         "User json_object_array_get_idx USERINFO error(%d)."},
        {"LDAP.GROUP", kGroups, "Number of group(%d) is less than %d.",
         "LDAP json_object_array_get_idx GROUP error(%d)."},
        {"ACTIVEDIRECTORY.PROPERTY.DOMAINCONTROLLER", kDomainControllers,
         "Number of Domain Controller(%d) is less than %d.",
         "AD json_object_array_get_idx DOMAINCONTROLLER error(%d)."},
        {"ACTIVEDIRECTORY.GROUP", kGroups, "Number of group(%d) is less than %d.",
         "AD json_object_array_get_idx GROUP error(%d)."},
    };

    // Containers such as this one get a key but appear in no chunk's path list, because the
    // formats write their names literally.
    t.keys.push_back({"USERINFO", object_value()});
    // A chunk is not valid JSON by itself. The brackets opened here are closed by later chunks:
    // the user array at the start of the LDAP chunk, the two outer objects at the very end.
    t.chunks.push_back({R"( { "USERACCOUNTCONFIG" : { "USERINFO" : [)", {}});
    for (int i = 0; i < kUsers; ++i) {
      auto& user = doc.USERINFO[i];
      const char* id = entry_path("USERINFO", i, "USERID");
      const char* valid = entry_path("USERINFO", i, "VALID");
      const char* name = entry_path("USERINFO", i, "USERNAME");
      const char* password = entry_path("USERINFO", i, "PASSWORD");
      const char* privilege = entry_path("USERINFO", i, "PRIVILEGE");
      const char* key = entry_path("USERINFO", i, "USERKEY");
      t.keys.push_back({id, integer_value(user.USERID)});
      t.keys.push_back({valid, flag_value(user.VALID)});
      t.keys.push_back({name, text_value(user.USERNAME)});
      t.keys.push_back({password, text_value(user.PASSWORD)});
      t.keys.push_back({privilege, text_value(user.PRIVILEGE)});
      t.keys.push_back({key, flag_value(user.USERKEY)});
      t.chunks.push_back(
          {entry_format(
               R"( { "USERID" : %d , "VALID" : %s , "USERNAME" : "%s" ,"PASSWORD" : "%s" , "PRIVILEGE" : "%s" , "USERKEY" : %s })",
               i, kUsers),
           {id, valid, name, password, privilege, key},
           nullptr,
           true});
    }

    // Marks where the LDAP keys begin, so that they can get their own message for a missing key.
    // With 12 users of six keys and the USERINFO key itself, this is 73.
    const size_t ldap_keys = t.keys.size();
    t.keys.push_back({"LDAP", object_value()});
    t.keys.push_back({"LDAP.PROPERTY.VALID", flag_value(ldap.PROPERTY.VALID)});
    t.keys.push_back({"LDAP.PROPERTY.ADDR", text_value(ldap.PROPERTY.ADDR)});
    t.keys.push_back({"LDAP.PROPERTY.PORT", integer_value(ldap.PROPERTY.PORT)});
    t.keys.push_back({"LDAP.PROPERTY.SEARCHBASE", text_value(ldap.PROPERTY.SEARCHBASE)});
    t.keys.push_back({"LDAP.PROPERTY.BINDDOMAIN", text_value(ldap.PROPERTY.BINDDOMAIN)});
    t.keys.push_back({"LDAP.PROPERTY.BINDPASSWORD", text_value(ldap.PROPERTY.BINDPASSWORD)});
    t.chunks.push_back(
        {R"( ] , "LDAP" : { "PROPERTY" : { "VALID" : %s , "ADDR" : "%s" , "PORT" : %d , "SEARCHBASE" : "%s" , "BINDDOMAIN" : "%s" , "BINDPASSWORD" : "%s" } ,)",
         {"LDAP.PROPERTY.VALID", "LDAP.PROPERTY.ADDR", "LDAP.PROPERTY.PORT",
          "LDAP.PROPERTY.SEARCHBASE", "LDAP.PROPERTY.BINDDOMAIN", "LDAP.PROPERTY.BINDPASSWORD"},
         nullptr,
         true});
    t.keys.push_back({"LDAP.GROUP", object_value()});
    t.chunks.push_back({R"( "GROUP" : [)", {}});
    for (int i = 0; i < kGroups; ++i) {
      add_group(
          t, "LDAP.GROUP", i, ldap.GROUP[i], "SEARCHBASE", ldap.GROUP[i].SEARCHBASE,
          R"( { "GROUPID" : %d , "VALID" : %s , "GROUPNAME" : "%s" , "SEARCHBASE" : "%s" , "PRIVILEGE" : "%s" })");
    }
    t.chunks.push_back({R"( ] } ,)", {}});
    // Only a start index is passed, so this comes before the Active Directory keys join the list.
    use_missing_format(t.keys, ldap_keys, "LDAP object_get error(%s).");

    // The LDAP part added 33 keys (eight of its own and five for each of five groups), so this is
    // 106.
    const size_t ad_keys = t.keys.size();
    t.keys.push_back({"ACTIVEDIRECTORY", object_value()});
    t.keys.push_back({"ACTIVEDIRECTORY.PROPERTY.VALID", flag_value(ad.PROPERTY.VALID)});
    t.keys.push_back({"ACTIVEDIRECTORY.PROPERTY.USERNAME", text_value(ad.PROPERTY.USERNAME)});
    t.keys.push_back({"ACTIVEDIRECTORY.PROPERTY.PASSWORD", text_value(ad.PROPERTY.PASSWORD)});
    t.keys.push_back({"ACTIVEDIRECTORY.PROPERTY.USERDOMAIN", text_value(ad.PROPERTY.USERDOMAIN)});
    t.keys.push_back({"ACTIVEDIRECTORY.PROPERTY.TIMEOUT", integer_value(ad.PROPERTY.TIMEOUT)});
    t.keys.push_back({"ACTIVEDIRECTORY.PROPERTY.DOMAINCONTROLLER", object_value()});
    // Collected in a vector because the controller paths are made in the loop below. The five
    // fixed paths and three ADDR paths must match the eight placeholders of the chunk, in this
    // order.
    std::vector<const char*> property_paths{
        "ACTIVEDIRECTORY.PROPERTY.VALID", "ACTIVEDIRECTORY.PROPERTY.USERNAME",
        "ACTIVEDIRECTORY.PROPERTY.PASSWORD", "ACTIVEDIRECTORY.PROPERTY.USERDOMAIN",
        "ACTIVEDIRECTORY.PROPERTY.TIMEOUT"};
    for (int i = 0; i < kDomainControllers; ++i) {
      const char* addr = entry_path("ACTIVEDIRECTORY.PROPERTY.DOMAINCONTROLLER", i, "ADDR");
      t.keys.push_back({addr, text_value(ad.PROPERTY.DOMAINCONTROLLER[i].ADDR)});
      property_paths.push_back(addr);
    }
    t.chunks.push_back(
        {R"( "ACTIVEDIRECTORY" : { "PROPERTY" : { "VALID" : %s , "USERNAME" : "%s" , "PASSWORD" : "%s" , "USERDOMAIN" : "%s" , "TIMEOUT" : %d , "DOMAINCONTROLLER" : [ { "ADDR" : "%s" } , { "ADDR" : "%s" } , { "ADDR" : "%s" } ] } ,)",
         property_paths, nullptr, true});
    t.keys.push_back({"ACTIVEDIRECTORY.GROUP", object_value()});
    t.chunks.push_back({R"( "GROUP" : [)", {}});
    for (int i = 0; i < kGroups; ++i) {
      // Same layout as the LDAP groups, with DOMAIN in the place of SEARCHBASE.
      add_group(
          t, "ACTIVEDIRECTORY.GROUP", i, ad.GROUP[i], "DOMAIN", ad.GROUP[i].DOMAIN,
          R"( { "GROUPID" : %d , "VALID" : %s , "GROUPNAME" : "%s" , "DOMAIN" : "%s" , "PRIVILEGE" : "%s" })");
    }
    // Closes, in turn, the group array, ACTIVEDIRECTORY, USERACCOUNTCONFIG and the document.
    t.chunks.push_back({R"( ] } } })", {}});
    use_missing_format(t.keys, ad_keys, "AD object_get error(%s).");
    return t;
  }();
  return table;
}

// The pointer is taken by reference and may differ after the call, so a caller must go on with the
// one it holds then, not with an earlier copy.
int createJsonDataUserAccount(char*& text) {
  return write_growing(text, kDocumentTextSize, user_account_config_table(),
                       current_machine_variant(), "createJsonDataUserAccount");
}

int parseJsonDataUserAccount(const char* text) {
  // The last message is the general one for a missing key; the LDAP and Active Directory keys got
  // theirs while the table was built.
  static const ReaderMessages messages{"parseJsonDataUserAccount",
                                       "User json_tokener_parse error : kind(%d)", 1,
                                       "User object_get error(%s)."};
  return read_document(text, user_account_config_table(), messages, current_machine_variant());
}

namespace {
const GroupTransfer kUserAccountGroup{
    "get_bmcUserAccount",
    "getBmcBackupData(user_account) error ret=%d",
    parseJsonDataUserAccount,
    "set_bmcUserAccount",
    "set_bmcUserAccount malloc error",
    createJsonDataUserAccount,
    "setBmcBackupData(user_account) error",
};
}  // namespace
}  // namespace settings

// Returns 0 on success; fetch_user_accounts logs any other value and passes it on.
int get_bmcUserAccount() { return settings::fetch_group(1, settings::kUserAccountGroup); }

// Sends the whole group, not one page of it: after a change to the users, the LDAP and Active
// Directory settings go out as the image holds them. The image should therefore have been filled
// by a fetch before a page's setter commits.
int set_bmcUserAccount() { return settings::store_group(1, settings::kUserAccountGroup); }
