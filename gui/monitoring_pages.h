#pragma once
// The hang monitoring branch of the settings tree: the group page, OS-hang monitoring through
// the watchdog timer and shutdown-hang monitoring. Their settings live in the registry (and the
// watchdog driver), not on the BMC.
#include <string>

#include "gui/settings_page.h"

class CMonitoring : public CSettingsPage {
 public:
  CMonitoring();
};

class CMonitoringWdt : public CSettingsPage {
 public:
  CMonitoringWdt();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  intptr_t OnShow();
  intptr_t OnStore();
  void EnableRule();

  int m_enable = 0;
  std::string m_timeoutText;
  std::string m_intervalText;
};

class CMonitoringShutdown : public CSettingsPage {
 public:
  CMonitoringShutdown();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  intptr_t OnShow();
  intptr_t OnStore();
  void EnableRule();

  int m_enable = 0;
  std::string m_timeoutText;
};
