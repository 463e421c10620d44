#pragma once
// Resource ids of the Orrin program, shared by its resource script and its code.

// Dialog templates.
#define IDD_HALWICK_DIALOG 100
#define IDD_COMMON_STATUS 951
#define IDD_ALERT_TEST_STATUS 952

// Pictures.
#define IDB_LOGO 102
#define IDB_SEPARATOR 103
#define IDB_BANNER 149
#define IDI_ORRIN 147

// Controls of the main dialog.
#define IDC_DEFAULT 3
#define IDC_EXIT 4
#define IDC_SETTINGS_TREE 1000
#define IDC_LOGO 1001
#define IDC_APPLY 1003
#define IDC_HELP_BUTTON 1004
#define IDC_BANNER 1011

// Control of the status dialog.
#define IDC_STATUS_TEXT 9501

// Control of the alert-test status dialog.
#define IDC_ALERT_TEST_STATUS_TEXT 9503

// Texts.
#define IDS_TITLE 144
#define IDS_NOT_TARGET 145
#define IDS_GET_INFO_FAILED 146
#define IDS_APPLY 147
#define IDS_EXECUTE 148
#define IDS_CONFIRM_APPLY 149
#define IDS_ENABLE 152
#define IDS_DISABLE 153
#define IDS_CONFIRM_NETWORK 154
#define IDS_CONFIRM_POWER_THRESHOLD 155
#define IDS_TITLE_OEM 156
#define IDS_VERSION_QUERY 157
#define IDS_CONFIRM_FAN_CONTROL 158
#define IDS_SAVING_TO_FILE 969
#define IDS_APPLYING_FROM_FILE 970
#define IDS_LOADING 973
#define IDS_APPLYING 974
#define IDS_GET_FAILED 975
#define IDS_SET_FAILED 976
#define IDS_BUSY 977
#define IDS_BACKUP_DONE 982
#define IDS_BACKUP_FAILED 983
#define IDS_RESTORE_DONE 984
#define IDS_RESTORE_FAILED 985
#define IDS_RESTORE_INVALID 986
#define IDS_WDT_NOT_WORKING 987
#define IDS_BIOS_NOT_INITIALISED 988
#define IDS_BIOS_BUSY 989
#define IDS_SET_COMPLETED 990

// Texts of the alert pages and the alert-test status dialog.
#define IDS_ONE_RECEIVER 761
#define IDS_ALL_RECEIVERS 762
#define IDS_ADD_SEVERITY 763
#define IDS_NO_SEVERITY 764
#define IDS_ADD_XPRIORITY 765
#define IDS_NO_XPRIORITY 766
#define IDS_UNKNOWN_ERROR 767
#define IDS_MAIL_TEST_INCOMPLETE 768
#define IDS_SNMP_TEST_INCOMPLETE 769
#define IDS_CORVANE_NOTE 774
#define IDS_CORVANE_NOTE_OEM 775
#define IDS_SNMP_DESCRIPTION_SHORT 788
// The four alert levels, in level order.
#define IDS_LEVEL_ERROR 791
#define IDS_ALERT_TEST_NOW 978
#define IDS_ALERT_TEST_SENT 979
#define IDS_ALERT_TEST_FAILED 980
