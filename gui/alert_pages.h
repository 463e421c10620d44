#pragma once
// The alert branch of the settings tree: the group page, the mail alert page, the SNMP alert
// page (and its form for machines without the pilot device) and the two alert test pages.
#include <string>
#include <vector>

#include "gui/alert_level_grid.h"
#include "gui/settings_page.h"

class CAlert : public CSettingsPage {
 public:
  CAlert();

 protected:
  bool on_init_dialog() override;
};

class CSmtpAlert : public CSettingsPage {
 public:
  CSmtpAlert();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool pre_translate_message(const platform::ui::Message& message) override;

 private:
  intptr_t OnShow();
  intptr_t OnDefault();
  intptr_t OnStore();
  void ReceiverRule(int receiver);
  void AuthenticationRule();
  void AlertSwitchRule();
  void ScrollOnTab(bool shift);

  AlertLevelGrid m_grid;
  // Every control of the page, the grid's included, zero-terminated.
  std::vector<int> m_allControls;
  int m_designedHeight = 0;
  int m_alert = 1;
  std::string m_timeout;
  int m_toOn[3] = {};
  std::string m_to[3];
  std::string m_from, m_replyTo, m_subject;
  int m_severity = 0;
  int m_xPriority = 0;
  int m_dateFormat = 0;
  std::string m_server, m_port;
  int m_auth = 1;
  int m_md5 = 0, m_login = 0, m_plain = 0;
  std::string m_user, m_password;
  int m_level = -1;
};

class CSnmpAlert : public CSettingsPage {
 public:
  CSnmpAlert();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool pre_translate_message(const platform::ui::Message& message) override;

 private:
  intptr_t OnShow();
  intptr_t OnDefault();
  intptr_t OnStore();
  void AlertSwitchRule();
  void AcknowledgeRule();
  void ReceiverRule(int receiver);
  void ScrollOnTab(bool shift);

  AlertLevelGrid m_grid;
  // Every control of the page, the grid's included, zero-terminated.
  std::vector<int> m_allControls;
  int m_designedHeight = 0;
  int m_alert = 1;
  std::string m_name, m_community;
  int m_process = 0;
  int m_acknowledge = 0;
  std::string m_retry, m_timeout;
  int m_dstOn[3] = {};
  std::string m_dst[3];
  int m_level = -1;
};

class CSnmpAlertNoPilotDevice : public CSettingsPage {
 public:
  CSnmpAlertNoPilotDevice();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  void AcknowledgeRule();

  int m_acknowledge = 0;
  std::string m_retry, m_timeout;
};

class CSmtpAlertTest : public CSettingsPage {
 public:
  CSmtpAlertTest();

 private:
  intptr_t OnShow();
  intptr_t OnTest();
};

class CSnmpAlertTest : public CSettingsPage {
 public:
  CSnmpAlertTest();

 private:
  intptr_t OnShow();
  intptr_t OnTest();
};
