#pragma once
// The system information page: the firmware, SDR and BIOS versions that the library read when
// it initialised.
#include "gui/settings_page.h"

class CSystemInformation : public CSettingsPage {
 public:
  CSystemInformation();

 protected:
  bool on_init_dialog() override;
};
