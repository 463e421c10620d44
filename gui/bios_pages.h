#pragma once
// The System BIOS page: each BIOS setting that the BMC keeps for the BIOS with its current value
// and its value after the next reboot, which the page edits.
#include "gui/settings_page.h"

class CSystemBios : public CSettingsPage {
 public:
  CSystemBios();

 protected:
  bool on_init_dialog() override;
  bool pre_translate_message(const platform::ui::Message& message) override;

 private:
  intptr_t OnShow();
  intptr_t OnDefault();
  intptr_t OnStore();
  void ShowCurrent();
  // The after-reboot controls from one block of each record.
  void ShowSettings(int block);
  void SerialRules();
  bool StandbyShown() const;
  bool FanShown() const;
};
