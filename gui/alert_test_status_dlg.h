#pragma once
// The modal dialog that runs one alert test: it asks the BMC to send a test alert to one
// receiver, polls the state of that test on its worker thread, shows the outcome and lets the
// user close it with OK.
#include <cstdint>

#include "gui/ok_status_dlg.h"

enum AlertTestKind : int { ALERT_TEST_MAIL = 0, ALERT_TEST_SNMP = 1 };

// Test states that the BMC reports.
inline constexpr int kAlertTestRunning = 0xFF;
inline constexpr int kAlertTestSent = 1;
inline constexpr int kAlertTestNoResponse = 3;
// The polling gives up after this many requests, well beyond the longest SMTP response time
// (600 s) and SNMP acknowledgement wait (7 retries of 30 s).
inline constexpr int kAlertTestMaxPolls = 1800;
inline constexpr uint32_t kAlertTestPollMs = 500;

class CAlertTestStatusDlg : public COkStatusDlg {
 public:
  // kind: ALERT_TEST_MAIL, any other value an SNMP test; receiver: the mail To bit (1, 2, 4)
  // or the SNMP destination (1, 2, 3).
  CAlertTestStatusDlg(platform::ui::Dialog* parent, int kind, int receiver);
  intptr_t DoModal();

  int kind;
  int receiver;

 protected:
  bool on_init_dialog() override;

 private:
  friend void AlertTestStatusWatchFunc(CAlertTestStatusDlg* dialog);
  platform::ui::Dialog* m_parent;
};

void AlertTestStatusWatchFunc(CAlertTestStatusDlg* dialog);
