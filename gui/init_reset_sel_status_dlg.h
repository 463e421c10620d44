#pragma once
// The modal progress dialog of the one-shot maintenance operations: initialising the BMC's or
// the ECO configuration, resetting the BMC and clearing its event log. The operation runs on a
// worker thread; the dialog shows what it does, then the outcome, and the user closes it with
// OK once the operation has ended.
#include <cstdint>

#include "gui/ok_status_dlg.h"

enum StatusDlgMode : int {
  STATUS_INIT_BMC = 0,
  STATUS_INIT_ECO = 1,
  STATUS_RESET_BMC = 2,
  STATUS_CLEAR_SEL = 3,
};

class CInitResetSelStatusDlg : public COkStatusDlg {
 public:
  CInitResetSelStatusDlg(platform::ui::Dialog* parent, int mode);
  intptr_t DoModal();

  int mode;

 protected:
  bool on_init_dialog() override;
  // Esc never closes it; Enter presses OK once OK is enabled.
  bool pre_translate_message(const platform::ui::Message& message) override;

 private:
  platform::ui::Dialog* parentWindow_;
};

// The worker: runs the operation of the dialog's mode; any other mode does nothing.
int InitResetSelThreadFunc(CInitResetSelStatusDlg* dialog);
