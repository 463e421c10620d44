#pragma once
// The backup and restore branch of the settings tree: the group page, and the two action pages
// on which the user picks a folder and the settings to back up or restore. Execute runs the
// status dialog with the request the page put into g_backupTargetBlock.
#include <string>

#include "gui/settings_page.h"

// Records folder in "backup_config.ini" beside the program: which 0 as the last backup folder,
// any other value as the last restore folder; the other line is kept.
void SaveBackupPath(const std::string& folder, int which);
// The folder recorded under key ("BACKUP_PATH=" or "RESTORE_PATH=") into g_backupTargetBlock,
// else the program's "backup" folder.
void LoadBackupPath(const char* key);

class CBackupRestore : public CSettingsPage {
 public:
  CBackupRestore();

 protected:
  bool on_init_dialog() override;
};

// What the backup and restore pages share: their rows of targets, folder and path boxes.
class CBackupTargetPage : public CSettingsPage {
 public:
  static constexpr int kRows = 8;
  struct Controls {
    int fileGroup;
    int folderBox;
    int browse;
    int selectAll;
    int clearSelection;
    int targetGroup;
    int boxes[kRows];
    int paths[kRows];
  };

 protected:
  CBackupTargetPage(int templateId, const Controls& controls);

  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  // Hides the ECO and battery rows on machines without them.
  void HideUnsupportedRows();
  void ShowRow(int row, bool on);
  bool RowShown(int row) const;
  void ShowBackupFiles(std::string folder);
  void EnableExecute();
  // Asks for a folder; empty when the user cancels.
  std::string Browse(unsigned flags);
  // A folder Execute cannot use, with the message that says so; 0 when it can.
  int CheckFolder(const std::string& folder);
  // The request from the boxes: a box that is checked, shown and enabled selects its row.
  void FillRequest(const std::string& folder);

  virtual intptr_t OnShow() = 0;
  virtual intptr_t OnStore() = 0;
  virtual void OnBrowse() = 0;
  virtual void SelectAll() = 0;

  const Controls& c_;
  std::string m_folder;
  int m_check[kRows] = {};
  std::string m_path[kRows];
  bool m_rowShown[kRows] = {true, true, true, true, true, true, true, true};
};

class CBackup : public CBackupTargetPage {
 public:
  CBackup();

 private:
  intptr_t OnShow() override;
  intptr_t OnStore() override;
  void OnBrowse() override;
  void SelectAll() override;
};

class CRestore : public CBackupTargetPage {
 public:
  CRestore();

 private:
  intptr_t OnShow() override;
  intptr_t OnStore() override;
  void OnBrowse() override;
  void SelectAll() override;
  void CheckRestoreFiles();
};
