/*
 * Runs one blocking engine call for the dialog's mode on a worker thread and reports its progress
 * and outcome in the dialog. on_init_dialog starts the worker, which picks an operation by mode;
 * each operation hands four text IDs and its engine call to RunOperation. That sets the caption
 * and the running text, makes the call, shows the outcome and enables OK, in this order.
 */
#include "gui/init_reset_sel_status_dlg.h"

#include "engine/machine_info.h"
#include "engine/maintenance.h"
#include "engine/me_bridge.h"
#include "engine/node_manager.h"
#include "gui/desktop_facts.h"
#include "gui/page_protocol.h"
#include "gui/program_templates.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"

using namespace platform::ui;

namespace {

struct ModeTexts {
  uint32_t caption;
  uint32_t running;
  uint32_t success;
  uint32_t failure;
};

// A nonzero result of the message channel step is returned at once, and clear_NodeManager is then
// not called.
int InitEcoCall() {
  if (is_NoPilot3Server() == 1) {
    const int result = set_EnableMessageChannelReceive();
    if (result != 0) return result;
  }
  return clear_NodeManager();
}

// OK starts disabled in the template, so it cannot end the dialog before the worker has begun.
void RunOperation(CInitResetSelStatusDlg* dialog, const ModeTexts& texts, int (*call)()) {
  dialog->EnableOk(false);
  dialog->set_window_text(LoadProgramString(texts.caption));
  dialog->set_text(IDC_INIT_STATUS_TEXT, LoadProgramString(texts.running));
  const int result = call();
  // The result is compared with PR_FAILED alone to choose between the two outcome texts.
  dialog->set_text(IDC_INIT_STATUS_TEXT,
                   LoadProgramString(result == PR_FAILED ? texts.failure : texts.success));
  dialog->EnableOk(true);
}

void InitBmcFunc(CInitResetSelStatusDlg* dialog) {
  RunOperation(dialog,
               {IDS_OP_INITIALIZE, IDS_INIT_BMC_RUNNING, IDS_INIT_BMC_DONE, IDS_INIT_BMC_FAILED},
               clear_BmcConfig);
}

void InitEcoFunc(CInitResetSelStatusDlg* dialog) {
  RunOperation(dialog,
               {IDS_OP_INITIALIZE, IDS_INIT_ECO_RUNNING, IDS_INIT_ECO_DONE, IDS_INIT_ECO_FAILED},
               InitEcoCall);
}

void ResetBmcFunc(CInitResetSelStatusDlg* dialog) {
  RunOperation(dialog, {IDS_OP_RESET, IDS_RESET_RUNNING, IDS_RESET_DONE, IDS_RESET_FAILED},
               reset_Bmc);
}

void ClearSelFunc(CInitResetSelStatusDlg* dialog) {
  RunOperation(dialog,
               {IDS_OP_SEL_CLEAR, IDS_SEL_CLEAR_RUNNING, IDS_SEL_CLEAR_DONE, IDS_SEL_CLEAR_FAILED},
               clear_BmcSel);
}

}  // namespace

CInitResetSelStatusDlg::CInitResetSelStatusDlg(Dialog* parent, int mode)
    : COkStatusDlg(ProgramTemplate(IDD_INIT_RESET_SEL_STATUS)), mode(mode), parentWindow_(parent) {}

intptr_t CInitResetSelStatusDlg::DoModal() { return do_modal(parentWindow_); }

bool CInitResetSelStatusDlg::on_init_dialog() {
  // The worker holds a bare pointer to the dialog, so the dialog has to exist until the operation
  // has ended.
  start_worker([this] { InitResetSelThreadFunc(this); });
  return true;
}

// True takes the Esc key press out of normal handling; every other message gets false and goes on.
bool CInitResetSelStatusDlg::pre_translate_message(const Message& message) {
  return message.message == WM_KEYDOWN && message.wparam == VK_ESCAPE;
}

int InitResetSelThreadFunc(CInitResetSelStatusDlg* dialog) {
  switch (dialog->mode) {
    case STATUS_INIT_BMC:
      InitBmcFunc(dialog);
      break;
    case STATUS_INIT_ECO:
      InitEcoFunc(dialog);
      break;
    case STATUS_RESET_BMC:
      ResetBmcFunc(dialog);
      break;
    case STATUS_CLEAR_SEL:
      ClearSelFunc(dialog);
      break;
    default:
      break;
  }
  return 0;
}
