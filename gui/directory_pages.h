#pragma once
// The directory-service branches of the settings tree, Active Directory and LDAP: each has a
// group page, a property page and a list of five groups whose rows are edited in a sub-page
// that takes the list's place. The BMC is written only by Apply on the property page or on
// the list.
#include <memory>
#include <string>

#include "gui/list_sub_page.h"
#include "gui/settings_page.h"

class CActiveDirectory : public CSettingsPage {
 public:
  CActiveDirectory();
};

class CLdap : public CSettingsPage {
 public:
  CLdap();
};

class CActiveDirectoryProperty : public CSettingsPage {
 public:
  CActiveDirectoryProperty();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  intptr_t OnShow();
  intptr_t OnStore();
  intptr_t OnDefault();
  void AuthenticationRule();
  void ControllerRule(int n);

  int m_valid = 1;
  std::string m_user, m_password, m_domain, m_timeout;
  int m_dcChecked[3] = {0, 0, 0};
  std::string m_dc[3];
};

class CLdapProperty : public CSettingsPage {
 public:
  CLdapProperty();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  intptr_t OnShow();
  intptr_t OnStore();
  intptr_t OnDefault();
  void LdapRule();

  int m_valid = 1;
  std::string m_addr, m_port, m_searchBase, m_bindDomain, m_bindPassword;
};

// What an Active Directory and an LDAP group list differ in: ids, texts and the records.
struct DirectoryGroupLayout;
class DirectoryGroupEdit;

// Five directory groups, one row each; Edit opens a sub-page for the row in the list's place,
// Delete frees the row. Changes live in the program's record until Apply.
class DirectoryGroupList : public CSettingsPage {
 public:
  ~DirectoryGroupList() override;
  void CloseSubPages() override;
  DirectoryGroupEdit* SubPage() const { return m_subPage.get(); }

 protected:
  explicit DirectoryGroupList(const DirectoryGroupLayout& layout);

 private:
  intptr_t OnShow();
  void Refresh(bool texts);
  void OnEdit(int row);
  void OnDelete(int row);

  const DirectoryGroupLayout& m_layout;
  std::unique_ptr<DirectoryGroupEdit> m_subPage;
  int m_row = -1;
};

class CActiveDirectoryGroup : public DirectoryGroupList {
 public:
  CActiveDirectoryGroup();
};

class CLdapGroup : public DirectoryGroupList {
 public:
  CLdapGroup();
};

// The sub-page of one group row: OK validates the row and writes it into the program's record.
class DirectoryGroupEdit : public CListSubPage {
 public:
  DirectoryGroupEdit(DirectoryGroupList& list, int row, const DirectoryGroupLayout& layout);

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  void OnDefault();
  void OnOk();

  const DirectoryGroupLayout& m_layout;
  std::string m_name, m_second;
  int m_privilege = 0;
};

class CActiveDirectoryGroupEdit : public DirectoryGroupEdit {
 public:
  CActiveDirectoryGroupEdit(DirectoryGroupList& list, int row);
};

class CLdapGroupEdit : public DirectoryGroupEdit {
 public:
  CLdapGroupEdit(DirectoryGroupList& list, int row);
};
