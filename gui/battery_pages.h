#pragma once
// The battery branch of the settings tree: the group page, the read-only battery pack and
// controller information, and the battery controller's settings.
#include <string>

#include "gui/settings_page.h"

class CBattery : public CSettingsPage {
 public:
  CBattery();
};

class CBatteryInfo : public CSettingsPage {
 public:
  CBatteryInfo();

 protected:
  bool on_init_dialog() override;

 private:
  intptr_t OnShow();
  void ShowPack();
  void ShowController();

  // The page's height as designed, and the client height its scroll range was set for.
  int m_designedHeight = 0;
  int m_sizedFor = -1;
};

class CBatteryController : public CSettingsPage {
 public:
  CBatteryController();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  intptr_t OnStore();
  void ShutdownRule();

  int m_shutdown = 0;
  std::string m_shutdownDelay;
  std::string m_turnOffDelay;
  int m_boot = 0;
  std::string m_bootTimeout;
};
