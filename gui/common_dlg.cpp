/*
 * Runs one job per dialog on a worker thread and shows how it went. DoModal opens the dialog,
 * on_init_dialog starts CommonDlgThreadFunc on the worker, and that function writes the status
 * text for the mode and then calls the matching Run method. A load or store is picked by kind from
 * the page workers, a backup or restore goes to the registered worker, and the start-up mode calls
 * the engine. The start-up path ends the dialog with the engine's result; the others close it with
 * a simulated OK click.
 */
#include "gui/common_dlg.h"

#include <cstdio>
#include <vector>

#include "engine/initialize.h"
#include "gui/config_workers.h"
#include "gui/desktop_facts.h"
#include "gui/page_protocol.h"
#include "gui/program_templates.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

namespace {

BackupRestoreWorker g_backupRestoreWorker = nullptr;

// The list text in a message whose only placeholder is %s.
std::string FormatWithList(uint32_t id, const std::string& list) {
  // The list is spliced in rather than passed to a formatter, so a percent sign in a file name is
  // copied as it is.
  const std::string format = LoadProgramString(id);
  const size_t at = format.find("%s");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + list + format.substr(at + 2);
}

}  // namespace

ResultMessage GetResultMessage(int result) {
  switch (result) {
    case PR_FAILED:
      return {IDS_GET_FAILED, MB_ICONERROR};
    case PR_BUSY:
      return {IDS_BUSY, MB_ICONWARNING};
    case PR_WDT_DRIVER_MISSING:
      return {IDS_WDT_NOT_WORKING, MB_ICONWARNING};
    case PR_BIOS_NOT_INITIALISED:
      return {IDS_BIOS_NOT_INITIALISED, MB_ICONWARNING};
    default:
      // Success and codes not named above give text id 0: RunGet then shows no box but still
      // passes the code to the owner.
      return {};
  }
}

ResultMessage SetResultMessage(int result) {
  switch (result) {
    case PR_DONE:
      return {IDS_SET_COMPLETED, MB_ICONINFORMATION};
    case PR_BUSY:
      return {IDS_BUSY, MB_ICONWARNING};
    case PR_BIOS_NOT_INITIALISED:
      return {IDS_BIOS_NOT_INITIALISED, MB_ICONWARNING};
    case PR_BIOS_CHANGING:
      return {IDS_BIOS_BUSY, MB_ICONWARNING};
    case PR_CAP_LEFT_OFF:
      return {IDS_SET_FAILED_CAP_OFF, MB_ICONERROR};
    default:
      return {IDS_SET_FAILED, MB_ICONERROR};
  }
}

// A backup does not look at the invalid list. If one file succeeded and one failed, the two texts
// are joined by an empty line and the icon is the warning one.
std::string BackupRestoreText(int mode, const BackupRestoreLists& lists, uint32_t& icon) {
  std::vector<std::string> parts;
  if (mode == COMMON_BACKUP) {
    if (!lists.succeeded.empty()) parts.push_back(FormatWithList(IDS_BACKUP_DONE, lists.succeeded));
    if (!lists.failed.empty()) parts.push_back(FormatWithList(IDS_BACKUP_FAILED, lists.failed));
    icon = lists.failed.empty() ? MB_ICONINFORMATION : MB_ICONWARNING;
  } else {
    if (!lists.succeeded.empty())
      parts.push_back(FormatWithList(IDS_RESTORE_DONE, lists.succeeded));
    if (!lists.failed.empty()) parts.push_back(FormatWithList(IDS_RESTORE_FAILED, lists.failed));
    if (!lists.invalid.empty()) parts.push_back(FormatWithList(IDS_RESTORE_INVALID, lists.invalid));
    icon = lists.failed.empty() && lists.invalid.empty() ? MB_ICONINFORMATION : MB_ICONWARNING;
  }
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += "\n\n";
    text += part;
  }
  return text;
}

void SetBackupRestoreWorker(BackupRestoreWorker worker) { g_backupRestoreWorker = worker; }

CGetSetCommonDlg::CGetSetCommonDlg(Dialog* parent, int mode, int kind)
    : StatusDialog(ProgramTemplate(IDD_COMMON_STATUS)),
      mode(mode),
      kind(kind),
      parentWindow_(parent) {}

intptr_t CGetSetCommonDlg::DoModal() { return do_modal(parentWindow_); }

bool CGetSetCommonDlg::on_init_dialog() {
  // The worker holds this dialog's bare pointer, so the object must live until the worker has
  // finished.
  start_worker([this] { CommonDlgThreadFunc(this); });
  return true;
}

void CGetSetCommonDlg::ShowResult(const std::string& text, uint32_t icon) {
  if (text.empty()) return;
  message_box(this, text, TitleText(), MB_OK | icon | MB_TOPMOST);
}

void CGetSetCommonDlg::RunGet() {
  const int result = GetConfigFunc(kind);
  const ResultMessage message = GetResultMessage(result);
  if (message.textId != 0) ShowResult(LoadProgramString(message.textId), message.icon);
  // The owner gets the result before the dialog closes. Widening through the signed type keeps a
  // negative result intact when it is cast back.
  if (owner() != nullptr) {
    owner()->send_message(WM_GET_RESULT, static_cast<uintptr_t>(static_cast<intptr_t>(result)), 0);
  }
  send_message(WM_COMMAND, make_wparam(IDOK, BN_CLICKED), 0);
}

void CGetSetCommonDlg::RunSet() {
  const ResultMessage message = SetResultMessage(SetConfigFunc(kind));
  ShowResult(LoadProgramString(message.textId), message.icon);
  send_message(WM_COMMAND, make_wparam(IDOK, BN_CLICKED), 0);
}

void CGetSetCommonDlg::RunBackupRestore() {
  BackupRestoreLists lists;
  // Without a registered worker the lists stay empty, so the text is empty and ShowResult opens no
  // box.
  if (g_backupRestoreWorker != nullptr) g_backupRestoreWorker(mode, lists);
  uint32_t icon = 0;
  const std::string text = BackupRestoreText(mode, lists, icon);
  ShowResult(text, icon);
  send_message(WM_COMMAND, make_wparam(IDOK, BN_CLICKED), 0);
}

// No OK click here: DoModal has to return the engine's own result, not IDOK.
void CGetSetCommonDlg::RunInit() { end_dialog(initializeBmcConfig()); }

void CommonDlgThreadFunc(CGetSetCommonDlg* dialog) {
  uint32_t status = 0;
  switch (dialog->mode) {
    case COMMON_GET:
      status = IDS_LOADING;
      break;
    case COMMON_SET:
      status = IDS_APPLYING;
      break;
    case COMMON_BACKUP:
      status = IDS_SAVING_TO_FILE;
      break;
    case COMMON_RESTORE:
      status = IDS_APPLYING_FROM_FILE;
      break;
    case COMMON_INIT:
      status = IDS_LOADING;
      break;
    default:
      return;
  }
  dialog->set_window_text(TitleText());
  dialog->set_text(IDC_STATUS_TEXT, LoadProgramString(status));
  // The title and status text are set first because each Run method works through its whole job
  // before it returns.
  switch (dialog->mode) {
    case COMMON_GET:
      dialog->RunGet();
      break;
    case COMMON_SET:
      dialog->RunSet();
      break;
    case COMMON_BACKUP:
    case COMMON_RESTORE:
      dialog->RunBackupRestore();
      break;
    case COMMON_INIT:
      dialog->RunInit();
      break;
  }
}
