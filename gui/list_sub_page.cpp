/*
 * Swaps a row editor into the place of its list page and back again. Open creates the editor,
 * hides the list, takes over its rectangle and fills the controls; ReturnToList undoes the swap.
 * The show and hide messages this causes switch the parent's Apply button and set the focus.
 */
#include "gui/list_sub_page.h"

#include <cstdio>

#include "gui/desktop_facts.h"
#include "gui/page_protocol.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"

using namespace platform::ui;

namespace {

constexpr int kPrivilegeCount = 3;

}  // namespace

int PrivilegeIndex(uint32_t privilege) {
  // A stored 7 gives index 2, the last name, so the string ID built from the index stays among the
  // three names.
  return privilege < kPrivilegeCount ? static_cast<int>(privilege) : kPrivilegeCount - 1;
}

std::string PrivilegeText(uint32_t privilege) {
  return LoadProgramString(IDS_ADMINISTRATOR + PrivilegeIndex(privilege));
}

void AddPrivilegeNames(Dialog* page, int listId) {
  for (int i = 0; i < kPrivilegeCount; ++i) {
    page->combo_add(listId, LoadProgramString(IDS_ADMINISTRATOR + i));
  }
}

CListSubPage::CListSubPage(int templateId, CSettingsPage* list, int row, int captionId,
                           int firstInput)
    : CSettingsPage(templateId),
      m_list(list),
      m_row(row),
      m_captionId(captionId),
      m_firstInput(firstInput) {
  on_message(WM_SHOWWINDOW, [this](uintptr_t shown, intptr_t) -> intptr_t {
    if (parent() != nullptr) parent()->show(IDC_APPLY, shown == 0);
    if (shown != 0) set_focus(m_firstInput);
    return 0;
  });
}

bool CListSubPage::on_init_dialog() {
  char caption[32];
  // m_row counts from 0, so row 0 is captioned with 1.
  std::snprintf(caption, sizeof caption, LoadProgramString(IDS_ROW_CAPTION).c_str(), m_row + 1);
  set_text(m_captionId, caption);
  return true;
}

void CListSubPage::Open() {
  create(m_list->parent());
  m_list->show_window(false);
  move_window(m_list->window_rect());
  show_window(true);
  update_data(false);
}

void CListSubPage::ReturnToList(bool refreshList) {
  // The list reloads its rows while it is still hidden.
  if (refreshList) m_list->send_message(WM_PAGE_SHOW);
  show_window(false);
  m_list->show_window(true);
}
