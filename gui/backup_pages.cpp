/*
 * Implements the backup and restore pages on a shared base that treats the kinds of settings as
 * rows of parallel tables. Showing a page loads the last used folder into g_backupTargetBlock and
 * derives the path of each row's file from it. Storing a page asks for confirmation, checks and
 * records the folder, then turns the boxes into skip flags in the same global block, ready for the
 * operation. The two pages differ in how they choose rows: backup offers the shown ones, restore
 * only those whose file exists.
 */
#include "gui/backup_pages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "common/ini_lines.h"
#include "common/monitoring_backup.h"
#include "common/watchdog_driver.h"
#include "engine/machine_info.h"
#include "gui/backup_restore_workers.h"
#include "gui/desktop_facts.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/resources/ids/backup_ids.h"
#include "gui/resources/ids/backup_restore_ids.h"
#include "gui/resources/ids/restore_ids.h"
#include "platform/files.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_hooks.h"

using namespace platform::ui;

namespace {

constexpr const char* kIniName = "backup_config.ini";
constexpr size_t kSavePiece = 273;
constexpr size_t kLoadPiece = 512;
constexpr size_t kMaxPathText = 511;
// A longer user-account path does not fit the system's path limit.
constexpr size_t kMaxFilePath = 259;
constexpr int kRowHeight = 30;

// Indexes kRowFiles, kRowSkip, the boxes and paths of both Controls tables and the page's own row
// arrays, so a new or moved row must change at the same position in all of them. The order is also
// the one on screen: HideUnsupportedRows takes higher rows as lying below.
enum Row { kUser, kNetwork, kAlert, kOperation, kMisc, kEco, kBattery, kMonitoring };

const char* const kRowFiles[CBackupTargetPage::kRows] = {
    "useraccount.json", "network.json", "alert.json",   "operation.json",
    "basic.json",       "eco.json",     "battery.json", kMonitoringBackupFile};

uint32_t BackupTargetBlock::*const kRowSkip[CBackupTargetPage::kRows] = {
    &BackupTargetBlock::skipUserAccount, &BackupTargetBlock::skipNetwork,
    &BackupTargetBlock::skipAlert,       &BackupTargetBlock::skipOperation,
    &BackupTargetBlock::skipBasic,       &BackupTargetBlock::skipEco,
    &BackupTargetBlock::skipBattery,     &BackupTargetBlock::skipMonitoring};

// The order in which a backup asks about files that exist already.
constexpr Row kOverwriteOrder[] = {kMisc,      kUser, kNetwork, kAlert,
                                   kOperation, kEco,  kBattery, kMonitoring};

const CBackupTargetPage::Controls kBackupControls = {
    IDC_BACKUP_FILE_LOCATIONS_GROUP,
    IDC_BACKUP_FOLDER,
    IDC_BACKUP_BROWSE_BUTTON,
    IDC_BACKUP_SELECT_ALL_BUTTON,
    IDC_BACKUP_CLEAR_SELECTION_BUTTON,
    IDC_BACKUP_TARGET_GROUP,
    {IDC_BACKUP_USER_MANAGEMENT_CHECK, IDC_BACKUP_NETWORK_CHECK, IDC_BACKUP_ALERT_CHECK,
     IDC_BACKUP_SYSTEM_OPERATION_CHECK, IDC_BACKUP_MISCELLANEOUS_CHECK, IDC_BACKUP_ECO_CHECK,
     IDC_BACKUP_BATTERY_CHECK, IDC_BACKUP_MONITORING_CHECK},
    {IDC_BACKUP_USER_MANAGEMENT, IDC_BACKUP_NETWORK, IDC_BACKUP_ALERT, IDC_BACKUP_SYSTEM_OPERATION,
     IDC_BACKUP_MISCELLANEOUS, IDC_BACKUP_ECO, IDC_BACKUP_BATTERY, IDC_BACKUP_MONITORING}};
const CBackupTargetPage::Controls kRestoreControls = {
    IDC_RESTORE_FILE_LOCATIONS_GROUP,
    IDC_RESTORE_FOLDER,
    IDC_RESTORE_BROWSE_BUTTON,
    IDC_RESTORE_SELECT_ALL_BUTTON,
    IDC_RESTORE_CLEAR_SELECTION_BUTTON,
    IDC_RESTORE_TARGET_GROUP,
    {IDC_RESTORE_USER_MANAGEMENT_CHECK, IDC_RESTORE_NETWORK_CHECK, IDC_RESTORE_ALERT_CHECK,
     IDC_RESTORE_SYSTEM_OPERATION_CHECK, IDC_RESTORE_MISCELLANEOUS_CHECK, IDC_RESTORE_ECO_CHECK,
     IDC_RESTORE_BATTERY_CHECK, IDC_RESTORE_MONITORING_CHECK},
    {IDC_RESTORE_USER_MANAGEMENT, IDC_RESTORE_NETWORK, IDC_RESTORE_ALERT,
     IDC_RESTORE_SYSTEM_OPERATION, IDC_RESTORE_MISCELLANEOUS, IDC_RESTORE_ECO, IDC_RESTORE_BATTERY,
     IDC_RESTORE_MONITORING}};

// The folder of the program's own files: the installation folder.
bool ProgramFolder(std::string& folder) {
  return ReadInstallFolder(folder, kMaxFilePath + 1) && !folder.empty();
}

std::string IniPath() {
  std::string folder;
  return ProgramFolder(folder) ? JoinInstallPath(folder, kIniName) : std::string(kIniName);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool RowSupported(int row) {
  if (row == kEco) return is_NodeManager() == 1;
  if (row == kBattery) return is_Battery() == 1;
  return true;
}

}  // namespace

void SaveBackupPath(const std::string& folder, int which) {
  const char* key = which == 0 ? kBackupPathKey : kRestorePathKey;
  const char* keep = which == 0 ? kRestorePathKey : kBackupPathKey;
  const std::string path = IniPath();
  std::string kept;
  // The file is rewritten as a whole from two lines, so the other page's line must be read before
  // the write. If the file cannot be opened, that line is simply left out. With which 0 and the
  // folder /srv/b, the first line becomes BACKUP_PATH=/srv/b.
  if (platform::files::UniqueFile file = platform::files::open_file(path, "r")) {
    kept = find_ini_line(file.get(), keep, kSavePiece, IniLine::kLast);
  }
  platform::files::write_file_atomically(path, key + folder + "\n" + kept, 0644);
}

void LoadBackupPath(const char* key) {
  // Cleared first, so that with neither a recorded folder nor an installation folder the block
  // holds an empty string instead of an earlier folder.
  std::memset(g_backupTargetBlock.folder, 0, sizeof g_backupTargetBlock.folder);
  std::string value;
  if (platform::files::UniqueFile file = platform::files::open_file(IniPath(), "r")) {
    value = ini_line_value(find_ini_line(file.get(), key, kLoadPiece), key);
  }
  if (value.empty()) {
    std::string folder;
    if (!ProgramFolder(folder)) return;
    value = JoinInstallPath(folder, "backup");
  }
  platform::files::copy_bounded(g_backupTargetBlock.folder, sizeof g_backupTargetBlock.folder,
                                value);
}

// ---- CBackupRestore ----

CBackupRestore::CBackupRestore() : CSettingsPage(IDD_BACKUP_RESTORE) {}

bool CBackupRestore::on_init_dialog() {
  const bool blade = is_Blade() == 1;
  set_text(IDC_BACKUP_VALUE, LoadProgramString(blade ? IDS_BACKUP_TEXT_BLADE : IDS_BACKUP_TEXT));
  set_text(IDC_RESTORE_VALUE, LoadProgramString(blade ? IDS_RESTORE_TEXT_BLADE : IDS_RESTORE_TEXT));
  return true;
}

// ---- CBackupTargetPage ----

CBackupTargetPage::CBackupTargetPage(int templateId, const Controls& controls)
    : CSettingsPage(templateId), c_(controls) {
  SetBackupRestoreWorker(&BackupRestoreFunc);
  // The handlers run when a message arrives, after construction, so these virtual calls reach the
  // derived page. c_ is a reference, so the table passed in must outlive the page, as the two
  // constants above do.
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_ctl_color([this](int id, ColorContext& dc) {
    if (id == c_.fileGroup || id == c_.targetGroup) SetLabelTextColor(dc, LABEL_CAPTION);
  });
  on_command(c_.browse, BN_CLICKED, [this] { OnBrowse(); });
  on_command(c_.selectAll, BN_CLICKED, [this] { SelectAll(); });
  for (int id : c_.boxes) on_command(id, BN_CLICKED, [this] { EnableExecute(); });
  on_command(c_.clearSelection, BN_CLICKED, [this] {
    for (int id : c_.boxes) set_check(id, 0);
    EnableExecute();
  });
}

bool CBackupTargetPage::on_init_dialog() {
  // Must run only once for each dialog: a second call would shrink the group box again for the
  // same rows.
  HideUnsupportedRows();
  return true;
}

void CBackupTargetPage::do_data_exchange(DataExchange& dx) {
  dx.text(c_.folderBox, m_folder);
  for (int row = 0; row < kRows; ++row) {
    dx.check(c_.boxes[row], m_check[row]);
    dx.text(c_.paths[row], m_path[row]);
  }
}

bool CBackupTargetPage::RowShown(int row) const { return m_rowShown[row]; }

void CBackupTargetPage::ShowRow(int row, bool on) {
  show(c_.boxes[row], on);
  show(c_.paths[row], on);
  // EnableExecute also counts hidden boxes, so one left checked would keep the button enabled.
  if (!on) set_check(c_.boxes[row], 0);
  m_rowShown[row] = on;
}

void CBackupTargetPage::HideUnsupportedRows() {
  for (int row : {kEco, kBattery}) {
    if (RowSupported(row)) continue;
    // Read anew on each pass and before the row is hidden, because hiding the ECO row can shift
    // the battery row.
    const int top = control_rect(c_.paths[row]).top();
    ShowRow(row, false);
    // Zero-terminated, with room to spare. For kEco, row 5, the rows 6 and 7 give four ids; for
    // kBattery only the monitoring row's two follow.
    int below[2 * kRows + 1] = {};
    int count = 0;
    for (int next = row + 1; next < kRows; ++next) {
      below[count++] = c_.paths[next];
      below[count++] = c_.boxes[next];
    }
    MoveControlsUp(this, below, top);
    QRect group = control_rect(c_.targetGroup);
    group.setHeight(group.height() - kRowHeight);
    move_control(c_.targetGroup, group);
  }
}

void CBackupTargetPage::ShowBackupFiles(std::string folder) {
  m_folder = folder;
  // One trailing slash is dropped before joining, so /srv/b and /srv/b/ both give
  // /srv/b/alert.json, and / gives /alert.json. The folder box keeps the text as given, since
  // m_folder is set first.
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  for (int row = 0; row < kRows; ++row) {
    if (!RowSupported(row)) continue;
    std::string path = folder + "/" + kRowFiles[row];
    path.resize(platform::files::utf8_prefix(path, kMaxPathText));
    m_path[row] = path;
  }
  // Only the texts: the boxes keep what the page set.
  set_text(c_.folderBox, m_folder);
  for (int row = 0; row < kRows; ++row) set_text(c_.paths[row], m_path[row]);
}

void CBackupTargetPage::EnableExecute() {
  bool any = false;
  for (int id : c_.boxes) any = any || get_check(id) != 0;
  EnableApplyButton(this, any ? 1 : 0);
}

std::string CBackupTargetPage::Browse(unsigned flags) {
  FolderRequest request;
  request.owner = parent() != nullptr ? parent() : this;
  request.title = LoadProgramString(IDS_SELECT_FOLDER);
  request.initial = get_text(c_.folderBox);
  request.flags = flags;
  return browse_for_folder(request).value_or(std::string());
}

int CBackupTargetPage::CheckFolder(const std::string& folder) {
  // Only a whole absolute folder names one place whatever the current directory; the longest
  // file path must fit the system's limit.
  const std::string userFile = folder + "/" + kRowFiles[kUser];
  // A newline would split the folder's record in the ini file. "/useraccount.json" adds 17 bytes,
  // so a folder of 242 bytes just passes at 259 and one of 243 is refused.
  if (folder.empty() || folder.front() != '/' || folder.find('\n') != std::string::npos ||
      userFile.size() > kMaxFilePath) {
    WarnOverPage(this, IDS_FOLDER_INVALID);
    return 1;
  }
  return 0;
}

void CBackupTargetPage::FillRequest(const std::string& folder) {
  std::memset(g_backupTargetBlock.folder, 0, sizeof g_backupTargetBlock.folder);
  platform::files::copy_bounded(g_backupTargetBlock.folder, sizeof g_backupTargetBlock.folder,
                                folder);
  // The pages record the folder themselves before the operation.
  std::memset(g_backupTargetBlock.iniPath, 0, sizeof g_backupTargetBlock.iniPath);
  for (int row = 0; row < kRows; ++row) {
    // Both extra tests matter: rows the machine lacks are hidden, and the restore page disables
    // rows without a file. The flag is inverted, so a selected row stores 0 and a row to leave out
    // stores 1.
    const bool selected =
        m_rowShown[row] && is_enabled(c_.boxes[row]) && get_check(c_.boxes[row]) != 0;
    g_backupTargetBlock.*kRowSkip[row] = selected ? 0 : 1;
  }
}

// ---- CBackup ----

CBackup::CBackup() : CBackupTargetPage(IDD_BACKUP, kBackupControls) {}

void CBackup::OnBrowse() {
  const std::string folder =
      Browse(IsNoExplorer() == 1 ? BIF_RETURNONLYFSDIRS : BIF_NEWDIALOGSTYLE);
  if (folder.empty()) return;
  ShowBackupFiles(folder);
  // A newly picked folder selects all shown rows again, even those the user had cleared.
  SelectAll();
}

void CBackup::SelectAll() {
  for (int row = 0; row < kRows; ++row) set_check(c_.boxes[row], RowShown(row) ? 1 : 0);
  EnableExecute();
}

intptr_t CBackup::OnShow() {
  SelectAll();
  LoadBackupPath(kBackupPathKey);
  ShowBackupFiles(g_backupTargetBlock.folder);
  return 0;
}

// Returns 1 as soon as the user declines a question or the folder cannot be used, and 0 once the
// request is filled in.
intptr_t CBackup::OnStore() {
  if (!AskOverPage(this, IDS_CONFIRM_BACKUP)) return 1;
  update_data(true);
  const std::string folder = get_text(c_.folderBox);
  if (CheckFolder(folder) != 0) return 1;

  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
      WarnOverPage(this, IDS_FOLDER_NOT_WRITABLE);
      return 1;
    }
  } else {
    if (!AskOverPage(this, IDS_CONFIRM_CREATE_FOLDER)) return 1;
    // Creates only the last component of the path, so a missing parent folder ends in the failure
    // message.
    if (::mkdir(folder.c_str(), 0755) != 0) {
      WarnOverPage(this, IDS_CREATE_FOLDER_FAILED);
      return 1;
    }
  }

  // Recorded before the overwrite question, so declining that question still leaves this as the
  // last backup folder.
  SaveBackupPath(folder, 0);
  FillRequest(folder);
  // Asks at most once: the first selected row whose file exists raises the question, and the
  // answer covers the rest. The skip flags are read here, so FillRequest has to run first.
  for (Row row : kOverwriteOrder) {
    if (g_backupTargetBlock.*kRowSkip[row] != 0 || !Exists(m_path[row])) continue;
    if (!AskOverPage(this, IDS_CONFIRM_OVERWRITE)) return 1;
    break;
  }
  return 0;
}

// ---- CRestore ----

CRestore::CRestore() : CBackupTargetPage(IDD_RESTORE, kRestoreControls) {}

void CRestore::OnBrowse() {
  const std::string folder = Browse(BIF_RETURNONLYFSDIRS);
  if (folder.empty()) return;
  ShowBackupFiles(folder);
  CheckRestoreFiles();
}

void CRestore::SelectAll() {
  for (int row = 0; row < kRows; ++row) {
    const int id = c_.boxes[row];
    // A disabled box belongs to a row whose file CheckRestoreFiles did not find, so it stays
    // unchecked.
    set_check(id, RowShown(row) && is_enabled(id) ? 1 : 0);
  }
  EnableExecute();
}

// Reads the controls into the members, sets each shown row by whether its file exists, and writes
// the members back. ShowBackupFiles must run before each call, because the path of a missing file
// is replaced here by its name and a note, which is no longer a path to test.
void CRestore::CheckRestoreFiles() {
  update_data(true);
  for (int row = 0; row < kRows; ++row) {
    const int id = c_.boxes[row];
    if (!RowShown(row)) {
      m_check[row] = 0;
      continue;
    }
    const bool found = Exists(m_path[row]);
    m_check[row] = found ? 1 : 0;
    // Set in both directions, so a box disabled for one folder becomes usable again when the next
    // folder has the file.
    enable(id, found);
    if (!found) {
      m_path[row] = std::string(kRowFiles[row]) + "(" + LoadProgramString(IDS_FILE_NOT_FOUND) + ")";
    }
  }
  update_data(false);
  EnableExecute();
}

intptr_t CRestore::OnShow() {
  const bool monitoring = checkWDTDriver() != 1;
  // Acts only on a change, because the group box grows or shrinks by 30 each time and would drift
  // if this were repeated at every show. Monitoring is the last row, so no other row has to move.
  if (monitoring != RowShown(kMonitoring)) {
    ShowRow(kMonitoring, monitoring);
    QRect group = control_rect(c_.targetGroup);
    group.setHeight(group.height() + (monitoring ? kRowHeight : -kRowHeight));
    move_control(c_.targetGroup, group);
  }
  LoadBackupPath(kRestorePathKey);
  ShowBackupFiles(g_backupTargetBlock.folder);
  CheckRestoreFiles();
  return 0;
}

intptr_t CRestore::OnStore() {
  if (!AskOverPage(this, IDS_CONFIRM_RESTORE)) return 1;
  update_data(true);
  const std::string folder = get_text(c_.folderBox);
  if (CheckFolder(folder) != 0) return 1;
  // Comes after CheckFolder, so a refused folder does not replace the recorded one.
  SaveBackupPath(folder, 1);
  FillRequest(folder);
  return 0;
}
