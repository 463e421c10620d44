#pragma once
// A settings page: a child dialog from its template, placed in the main dialog's page area.
// Tall pages scroll by the bar and the wheel, 150 pixels a step.
#include "platform/ui/dialog.h"

class CSettingsPage : public platform::ui::Dialog {
 public:
  explicit CSettingsPage(int templateId);

  // Destroys the page's open sub-pages with their unsaved input; the main dialog calls it
  // whenever the tree selection changes. Most pages have none.
  virtual void CloseSubPages() {}
};
