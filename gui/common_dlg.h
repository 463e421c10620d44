#pragma once
// The modal status dialog that runs a load, a store, a backup, a restore or the engine's
// initialisation on its own worker thread, reports the result and closes itself.
#include <cstdint>
#include <string>

#include "platform/ui/status_dialog.h"

// What a backup or restore reports: file names, each after a line feed.
struct BackupRestoreLists {
  std::string succeeded;
  std::string failed;
  std::string invalid;
};

// A result message: text id and icon; id 0 when the result has none.
struct ResultMessage {
  uint32_t textId = 0;
  uint32_t icon = 0;
};
ResultMessage GetResultMessage(int result);
// Results the table does not name are failures, never "completed".
ResultMessage SetResultMessage(int result);
// The one box of a backup or restore: text and icon; empty text when every list is empty.
std::string BackupRestoreText(int mode, const BackupRestoreLists& lists, uint32_t& icon);

// The backup and restore workers fill the lists; until they exist nothing is reported.
using BackupRestoreWorker = int (*)(int mode, BackupRestoreLists& lists);
void SetBackupRestoreWorker(BackupRestoreWorker worker);

class CGetSetCommonDlg : public platform::ui::StatusDialog {
 public:
  CGetSetCommonDlg(platform::ui::Dialog* parent, int mode, int kind);
  // The initialisation's result in the start-up mode, IDOK in the others.
  intptr_t DoModal();

  int mode;
  int kind;

 protected:
  bool on_init_dialog() override;

 private:
  friend void CommonDlgThreadFunc(CGetSetCommonDlg* dialog);
  void ShowResult(const std::string& text, uint32_t icon);
  void RunGet();
  void RunSet();
  void RunBackupRestore();
  void RunInit();

  platform::ui::Dialog* parentWindow_;
};

void CommonDlgThreadFunc(CGetSetCommonDlg* dialog);
