#pragma once
// The backup and restore workers of the status dialog: the library handles the BMC's settings
// groups, the workers add the monitoring settings of this machine as "monitoring.bak".
#include "gui/common_dlg.h"
#include "settings/backup_restore.h"

// The one request of the program, written by the backup and restore pages and read by the
// workers while the status dialog runs.
extern BackupTargetBlock g_backupTargetBlock;

int BackupFunc(BackupRestoreLists& lists);
int RestoreFunc(BackupRestoreLists& lists);
// BackupFunc or RestoreFunc by the status dialog's mode; the status dialog's hook.
int BackupRestoreFunc(int mode, BackupRestoreLists& lists);
