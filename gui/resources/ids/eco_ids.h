#pragma once
// Resource ids of the eco page, shared by its code and the resource script.

// Template.
#define IDD_ECO 304

// Controls.
#define IDC_ECO_CONFIGURATION_INITIALIZATION_BUTTON 3000
#define IDC_ECO_NOTE 3107
#define IDC_INFORMATION_LABEL 3108
#define IDC_INFORMATION_NOTE 3109
#define IDC_CONFIGURATION_LABEL 3110
#define IDC_CONFIGURATION_NOTE 3115

// Texts.
#define IDS_CONFIRM_ECO_INIT 307
#define IDS_CONFIRM_ECO_INIT_NOPILOT 321
#define IDS_CONFIRM_ECO_INIT_NOPILOT_OEM 322
