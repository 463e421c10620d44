/*
 * Runs one test alert behind a modal dialog. Opening the dialog starts a worker, which asks for
 * the test, polls its state and writes the outcome into the dialog. The OK button stays disabled
 * from the worker's first step until the outcome is shown.
 */
#include "gui/alert_test_status_dlg.h"

#include "engine/alert_test.h"
#include "gui/desktop_facts.h"
#include "gui/gui_log.h"
#include "gui/program_templates.h"
#include "gui/resources/orrin_ids.h"
#include "platform/clock.h"
#include "platform/ui/constants.h"

using namespace platform::ui;

namespace {

constexpr const char* kLogFunction = "CAlertTestStatusDlg::AlertTestStatusWatchFunc";

}  // namespace

CAlertTestStatusDlg::CAlertTestStatusDlg(Dialog* parent, int kind, int receiver)
    : COkStatusDlg(ProgramTemplate(IDD_ALERT_TEST_STATUS)),
      kind(kind),
      receiver(receiver),
      m_parent(parent) {}

intptr_t CAlertTestStatusDlg::DoModal() { return do_modal(m_parent); }

bool CAlertTestStatusDlg::on_init_dialog() {
  start_worker([this] { AlertTestStatusWatchFunc(this); });
  return true;
}

void AlertTestStatusWatchFunc(CAlertTestStatusDlg* dialog) {
  dialog->EnableOk(false);
  dialog->set_window_text(TitleText());
  dialog->set_text(IDC_ALERT_TEST_STATUS_TEXT, LoadProgramString(IDS_ALERT_TEST_NOW));

  const bool mail = dialog->kind == ALERT_TEST_MAIL;
  const int receiver = dialog->receiver;
  const int started = mail ? test_alertMail(static_cast<uint8_t>(receiver))
                           : alertTest(static_cast<uint8_t>(receiver));
  // Failure is the starting assumption, and only kAlertTestSent changes it. No response, timeout
  // and other states show the same text and differ only in the log.
  uint32_t outcome = IDS_ALERT_TEST_FAILED;
  if (started != 0) {
    WriteGuiLog(kLogFunction, __LINE__, "send error");
  } else {
    int status = kAlertTestRunning;
    // The sleep comes before each request, so the first answer is read after about 500 ms. 1800
    // polls of 500 ms give up after at least 900 s, and any state but kAlertTestRunning ends the
    // loop early.
    for (int polls = 0; polls < kAlertTestMaxPolls && status == kAlertTestRunning; ++polls) {
      platform::clock::sleep_ms(kAlertTestPollMs);
      status = mail ? get_testAlertMailStatus(static_cast<uint32_t>(receiver))
                    : getAlertTestStatus(receiver);
    }
    if (status == kAlertTestSent) {
      outcome = IDS_ALERT_TEST_SENT;
      WriteGuiLog(kLogFunction, __LINE__, "getAlertTestStatus success");
    } else if (status == kAlertTestNoResponse) {
      WriteGuiLog(kLogFunction, __LINE__, "getAlertTestStatus no response");
    } else if (status == kAlertTestRunning) {
      WriteGuiLog(kLogFunction, __LINE__, "getAlertTestStatus timeout");
    } else {
      WriteGuiLog(kLogFunction, __LINE__, "getAlertTestStatus other");
    }
  }
  dialog->set_text(IDC_ALERT_TEST_STATUS_TEXT, LoadProgramString(outcome));
  dialog->EnableOk(true);
}
