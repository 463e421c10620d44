#pragma once
// Resource ids of the control page, shared by its code and the resource script.

// Template.
#define IDD_CONTROL 800

// Controls.
#define IDC_ONE_TIME_BOOT_DEVICE_GROUP 8014
#define IDC_BOOT_DEVICE_LABEL 8015
#define IDC_BOOT_DEVICE 8016

// Texts.
#define IDS_BOOT_DEVICE_FIRST 8120  // "No Change" to "FD", by boot device number
#define IDS_PXE 8121
#define IDS_HDD 8122
#define IDS_CD_DVD 8123
#define IDS_REMOTE_FD 8124
#define IDS_REMOTE_CD_DVD 8125
#define IDS_REMOTE_USB_MEMORY 8126
#define IDS_FD 8127
