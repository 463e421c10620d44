#pragma once
// The user management branch: the group page and the list of the BMC's twelve local user
// accounts, with the sub-pages that add a user to a free row or edit a used one. The sub-pages
// change only the program's record; Apply on the list writes all twelve rows at once.
#include <memory>
#include <string>

#include "gui/list_sub_page.h"
#include "gui/settings_page.h"

class CUserManagement : public CSettingsPage {
 public:
  CUserManagement();
};

class CUserAccountAdd : public CListSubPage {
 public:
  CUserAccountAdd(CSettingsPage* list, int row);

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  void OnDefault();
  void OnOk();

  std::string m_name, m_password, m_confirm;
  int m_privilege = 0;
};

class CUserAccountEdit : public CListSubPage {
 public:
  CUserAccountEdit(CSettingsPage* list, int row);

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  void OnDefault();
  void OnOk();
  void AccountRule();

  int m_enable = 0;
  std::string m_name, m_password, m_confirm;
  int m_privilege = 0;
};

class CUserAccount : public CSettingsPage {
 public:
  CUserAccount();
  ~CUserAccount() override;

  void CloseSubPages() override;
  CUserAccountAdd* AddPage() const { return m_addPage.get(); }
  CUserAccountEdit* EditPage() const { return m_editPage.get(); }

 private:
  // Rows from the record; texts only when `rewrite` (a delete has emptied its row already).
  void Refresh(bool rewrite);
  void OnEdit(int row);
  void OnDelete(int row);

  std::unique_ptr<CUserAccountAdd> m_addPage;
  std::unique_ptr<CUserAccountEdit> m_editPage;
};
