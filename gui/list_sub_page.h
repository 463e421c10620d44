#pragma once
// The sub-page of a list page (user accounts, directory groups): it edits one row in the list
// page's place and writes the row into the program's record; Apply on the list page writes the
// record to the BMC.
#include <cstdint>
#include <string>

#include "gui/settings_page.h"

// The privileges a list row can hold: administrator, operator, user. A stored privilege
// outside them shows, and opens in an edit sub-page, as a user.
std::string PrivilegeText(uint32_t privilege);
int PrivilegeIndex(uint32_t privilege);
// Fills a drop-down list with the three privilege names, in index order.
void AddPrivilegeNames(platform::ui::Dialog* page, int listId);

// A sub-page that takes a list page's place to edit one row. While it is shown the main
// dialog's Apply button is hidden, so a half-edited row can never be applied.
class CListSubPage : public CSettingsPage {
 public:
  // captionId: the group box that is captioned with the row number; firstInput: the control
  // that gets the focus whenever the sub-page is shown.
  CListSubPage(int templateId, CSettingsPage* list, int row, int captionId, int firstInput);

  // Creates the sub-page in the main dialog, in the list page's place, and shows it instead.
  void Open();

 protected:
  bool on_init_dialog() override;
  // Hides the sub-page and shows the list page again, with its rows refreshed from the record
  // after a change.
  void ReturnToList(bool refreshList);

  CSettingsPage* const m_list;
  const int m_row;

 private:
  const int m_captionId;
  const int m_firstInput;
};
