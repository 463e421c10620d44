#pragma once
// Resource ids of the network page, shared by its code and the resource script.

// Template.
#define IDD_NETWORK 500

// Controls.
#define IDC_SERVICE_NOTE 5098
#define IDC_SERVICE_LABEL 5102
