/*
 * Runs a backup or a restore for the status dialog and sorts the handled names into lists by
 * outcome. Both workers take the request from g_backupTargetBlock, let the library fill text
 * buffers, copy these into the caller's lists and then append the monitoring file, unless
 * skipMonitoring is set. Copying replaces the old contents, so the append has to come last.
 */
#include "gui/backup_restore_workers.h"

#include <cstring>
#include <string>

#include "common/monitoring_backup.h"
#include "gui/page_protocol.h"
#include "platform/files.h"

BackupTargetBlock g_backupTargetBlock{};

namespace {

constexpr size_t kListSize = 512;

std::string MonitoringFilePath() {
  // strnlen stops at the array's size, so a folder that fills the array without a terminator is
  // not read beyond it.
  const std::string folder(g_backupTargetBlock.folder,
                           strnlen(g_backupTargetBlock.folder, sizeof g_backupTargetBlock.folder));
  return platform::files::join(folder, kMonitoringBackupFile);
}

void AppendEntry(std::string& list) {
  list += '\n';
  list += kMonitoringBackupFile;
}

}  // namespace

int BackupFunc(BackupRestoreLists& lists) {
  char err_msg[kListSize] = {};
  char success_msg[kListSize] = {};
  execute_backup(&g_backupTargetBlock, err_msg, success_msg);
  lists.failed = err_msg;
  lists.succeeded = success_msg;

  if (g_backupTargetBlock.skipMonitoring == 0) {
    AppendEntry(backupMonitoring(MonitoringFilePath().c_str()) == 0 ? lists.succeeded
                                                                    : lists.failed);
  }
  // Failed entries are reported through the lists alone; the return value stays PR_DONE.
  return PR_DONE;
}

int RestoreFunc(BackupRestoreLists& lists) {
  char err_msg[kListSize] = {};
  char invalid_msg[kListSize] = {};
  char success_msg[kListSize] = {};
  execute_restore(&g_backupTargetBlock, err_msg, invalid_msg, success_msg);
  lists.failed = err_msg;
  lists.invalid = invalid_msg;
  lists.succeeded = success_msg;

  if (g_backupTargetBlock.skipMonitoring == 0) {
    // A result the restore does not name is no success.
    switch (restoreMonitoring(MonitoringFilePath().c_str())) {
      case kMonitoringRestored:
        AppendEntry(lists.succeeded);
        break;
      case kMonitoringInvalid:
        AppendEntry(lists.invalid);
        break;
      default:
        AppendEntry(lists.failed);
        break;
    }
  }
  return PR_DONE;
}

int BackupRestoreFunc(int mode, BackupRestoreLists& lists) {
  if (mode == COMMON_BACKUP) return BackupFunc(lists);
  if (mode == COMMON_RESTORE) return RestoreFunc(lists);
  return PR_FAILED;
}
