#pragma once
// The root page (BMC maintenance operations and what the branches hold) and the system
// operation (remote KVM console and media), control (one-time boot device) and miscellaneous
// (event log, power restore, PEF, management software) pages.
#include <cstdint>
#include <string>

#include "gui/settings_page.h"

class CMeridexEngine : public CSettingsPage {
 public:
  CMeridexEngine();

 protected:
  bool on_init_dialog() override;

 private:
  void RunAfterQuestion(uint32_t question, int mode);
};

class CSystemOperation : public CSettingsPage {
 public:
  CSystemOperation();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool pre_translate_message(const platform::ui::Message& message) override;

 private:
  intptr_t OnShow();
  intptr_t OnDefault();
  intptr_t OnStore();
  void DerivePorts(bool encrypted);

  int m_designedHeight = 0;
  int m_kvmEncrypt = 0;
  std::string m_kvmPort, m_kvmPortEnc;
  int m_cursor = 0;
  int m_coordinate = 0;
  int m_kbType = -1;
  int m_mediaEncrypt = 0;
  std::string m_cdPort, m_usbPort, m_fdPort;
  std::string m_cdPortEnc, m_usbPortEnc, m_fdPortEnc;
};

class CControl : public CSettingsPage {
 public:
  CControl();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  int m_bootDevice = 0;
};

class CMiscellaneous : public CSettingsPage {
 public:
  CMiscellaneous();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  intptr_t OnShow();
  intptr_t OnDefault();
  intptr_t OnStore();
  void OnAcLink(int id);
  void OnRandom();
  void OnManagement(int id);

  int m_sel = 0;
  int m_acLink = 0;
  int m_random = 0;
  std::string m_delay;
  int m_pef = 0;
  int m_management = 0;
  std::string m_key;
  int m_redirection = 0;
  // The management switch as last loaded: Default leaves it alone.
  int m_loadedManagement = 0;
};
