#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "settings/config_image.h"

namespace settings_test {

// Puts a distinct text into every password and the SNMP community of the image: the users'
// passwords (12), the LDAP bind password, the directory password, the SMTP password, then the
// community. Returns them in that order.
inline std::vector<std::string> put_image_secrets(const char* prefix) {
  auto& image = settings::config_image();
  std::vector<std::string> secrets;
  auto secret = [&](char* field, size_t size) {
    std::snprintf(field, size, "%s%zuvW", prefix, secrets.size() + 10);
    secrets.emplace_back(field);
  };
  auto& users = image.USERACCOUNTCONFIG;
  for (auto& user : users.USERINFO) secret(user.PASSWORD, sizeof user.PASSWORD);
  secret(users.LDAP.PROPERTY.BINDPASSWORD, sizeof users.LDAP.PROPERTY.BINDPASSWORD);
  secret(users.ACTIVEDIRECTORY.PROPERTY.PASSWORD, sizeof users.ACTIVEDIRECTORY.PROPERTY.PASSWORD);
  secret(image.ALERTCONFIG.SMTP.SERVER.PASSWORD, sizeof image.ALERTCONFIG.SMTP.SERVER.PASSWORD);
  secret(image.ALERTCONFIG.SNMP.COMMUNITY, sizeof image.ALERTCONFIG.SNMP.COMMUNITY);
  return secrets;
}

}  // namespace settings_test
