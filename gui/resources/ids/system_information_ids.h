#pragma once
// Resource ids of the system information page, shared by its code and the resource script.

// Template.
#define IDD_SYSTEM_INFORMATION 106

// Controls.
#define IDC_SDR_VERSION_VALUE 1005
#define IDC_BMC_FIRMWARE_VERSION_VALUE 1006
#define IDC_BOOT_FIRMWARE_VERSION_VALUE 1007
#define IDC_BIOS_VERSION_VALUE 1008
