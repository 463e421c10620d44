#pragma once
// The ECO branch of the settings tree: power capping of the management engine's Node Manager.
// Standard machines: the group page (initialisation of the ECO settings), the information
// page (LED state, reference values and statistics, refreshed while shown) and the policy
// page. High-end machines: their own group, information and proactive-mode pages.
#include <memory>
#include <string>

#include "gui/page_worker.h"
#include "gui/settings_page.h"
#include "platform/ui/tooltip.h"
#include "settings/settings_records.h"

class CEco : public CSettingsPage {
 public:
  CEco();

 protected:
  bool on_init_dialog() override;

 private:
  void OnInitialize();
};

// What a refresh read, for the main thread to show. After a failed load (not loaded) it began
// with the probe.
struct EcoRefresh {
  EcoStatusRec rec{};
  bool loaded = true;
  int probeResult = 0;
  int statusResult = -1;
  int ledResult = -1;
};

class CEcoInfo : public CSettingsPage {
 public:
  CEcoInfo();
  // The engine's calls of a refresh or reset have not come back yet.
  bool Working() const { return m_worker.Busy(); }

 protected:
  bool on_init_dialog() override;

 private:
  intptr_t OnShow();
  void ShowLedStatus();
  // 0 unlit, 1 lit, 2 dark.
  void ShowLed(int picture);
  void ShowStatistics();
  void RefreshStatus();
  // SHOWING: the showing the refresh began in.
  void ShowRefresh(int showing, const EcoRefresh& refresh);
  // 0 power, 1 CPU throttling, 2 memory throttling.
  void ResetStatistics(int kind);

  int m_blink = 0;
  // The last load succeeded, or a refresh did all it failed to do since: the page is enabled.
  bool m_loaded = false;
  // Counts the times the page was hidden: a refresh begun in an earlier showing is not shown,
  // as a load may have filled the record since.
  int m_showing = 0;
  // Last, so it goes first: what the engine's calls come back with later finds no page. They are
  // made off the main thread, as the engine may keep them waiting for many seconds.
  PageWorker m_worker;
};

class CEcoConfig : public CSettingsPage {
 public:
  CEcoConfig();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool pre_translate_message(const platform::ui::Message& message) override;

 private:
  intptr_t OnShow();
  intptr_t OnDefault();
  intptr_t OnStore();
  void AggressiveRule();
  void NonAggressiveRule();
  void BootTimeRule();
  void PaRange();
  void PnRange();
  void PaCorrectionRange();
  void ShowOfferedPolicies();

  int m_aggressive = 0;
  int m_shutdown = 0;
  int m_nonAggressive = 0;
  int m_bootTime = 0;
  int m_safeCap = 0;
  std::string m_pa, m_paTime, m_pn, m_pnTime, m_cores;
  int m_mode = 0;
  // How far the boot time groups are moved up, into the place of safe power capping.
  int m_bootShift = 0;
  std::unique_ptr<platform::ui::Tooltip> m_tooltip;
};

class CEcoHighend : public CSettingsPage {
 public:
  CEcoHighend();
};

class CEcoInfoHighend : public CSettingsPage {
 public:
  CEcoInfoHighend();
};

class CEcoConfigurationHighend : public CSettingsPage {
 public:
  CEcoConfigurationHighend();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool pre_translate_message(const platform::ui::Message& message) override;

 private:
  intptr_t OnShow();
  intptr_t OnStore();
  void ThresholdRule();

  std::unique_ptr<platform::ui::Tooltip> m_tooltip;
  int m_proactive = 0;
  std::string m_pa;
};
