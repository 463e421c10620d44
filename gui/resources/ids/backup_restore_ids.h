#pragma once
// Resource ids of the backup restore page, shared by its code and the resource script.

// Template.
#define IDD_BACKUP_RESTORE 170

// Controls.
#define IDC_BACKUP_LABEL 1156
#define IDC_BACKUP_VALUE 1157
#define IDC_RESTORE_LABEL 1158
#define IDC_RESTORE_VALUE 1159

// Texts.
#define IDS_SELECT_FOLDER 174
#define IDS_FOLDER_INVALID 177
#define IDS_BACKUP_TEXT 183
#define IDS_RESTORE_TEXT 185
#define IDS_BACKUP_TEXT_BLADE 187
#define IDS_RESTORE_TEXT_BLADE 189
