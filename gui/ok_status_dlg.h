#pragma once
// A status dialog that the user closes with OK once its worker has ended. The worker may not
// touch controls itself; it asks the GUI thread to switch OK.
#include <cstdint>

#include "platform/ui/constants.h"
#include "platform/ui/status_dialog.h"

class COkStatusDlg : public platform::ui::StatusDialog {
 public:
  explicit COkStatusDlg(const platform::resources::DialogTemplate& tmpl) : StatusDialog(tmpl) {
    on_message(kEnableOk, [this](uintptr_t wparam, intptr_t) -> intptr_t {
      enable(IDOK, wparam != 0);
      return 0;
    });
  }

  // Called by the worker.
  void EnableOk(bool on) { send_message(kEnableOk, on ? 1 : 0, 0); }

 private:
  static constexpr uint32_t kEnableOk = platform::ui::WM_USER + 0x40;
};
