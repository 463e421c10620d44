#pragma once
// The program's main dialog: the settings tree on the left, one settings page at a time on the
// right, and the Default, Apply (or Execute), Exit and Help buttons.
#include <set>
#include <string>
#include <vector>

#include "gui/page_table.h"
#include "gui/settings_pages.h"
#include "platform/ui/dialog.h"

class CHalwickDlg : public platform::ui::Dialog {
 public:
  CHalwickDlg();
  ~CHalwickDlg() override;

  intptr_t DoModal();

#define HALWICK_PAGE_MEMBER(Class) Class m_##Class;
  HALWICK_SETTINGS_PAGES(HALWICK_PAGE_MEMBER)
#undef HALWICK_PAGE_MEMBER

  // Every page, in the order of the page list.
  std::vector<CSettingsPage*> Pages();

  // What the current selection set.
  CSettingsPage* CurrentPage() const { return m_currentPage; }
  CommonDlgMode LoadMode() const { return m_getMode; }
  CommonDlgMode ApplyMode() const { return m_setMode; }
  PageKind Kind() const { return m_kind; }
  int LastGetResult() const { return m_lastGetResult; }
  const std::string& HelpPath() const { return m_helpPath; }

  // The settings tree.
  void SetHiddenNodes();
  void BuildTree();
  platform::ui::TreeItem InsertTreeItem(int id, platform::ui::TreeItem parent);
  bool IsHidden(int id) const { return m_hidden.count(id) != 0; }
  void SelectedTree();

 protected:
  bool on_init_dialog() override;
  // Enter and Escape never close the program; only Exit and the close box do.
  void on_ok() override {}
  void on_cancel() override {}

 private:
  // Loads the current page through the get status dialog, and shows it, or greys it out when
  // the load failed.
  void LoadPage();
  void OnDefault();
  void OnApply();
  void OnHelp();
  void ApplyMachineClassOverrides(int node);
  static bool IsMachine(MachineVariant machine);
  std::string Caption() const;

  std::vector<DlgInfoEntry> m_dlgInfo;
  std::vector<DlgInfoOverride> m_dlgInfoOverrides;
  std::set<int> m_hidden;
  std::string m_helpPath;
  CSettingsPage* m_currentPage = nullptr;
  CommonDlgMode m_getMode = COMMON_NONE;
  CommonDlgMode m_setMode = COMMON_NONE;
  PageKind m_kind = PK_NONE;
  int m_btnDefault = 0;
  int m_btnExecute = 0;
  int m_btnExecuteMsgId = 0;
  // Each selection starts at PR_DONE; its load's report (WM_GET_RESULT) replaces it.
  int m_lastGetResult = PR_FAILED;
};
