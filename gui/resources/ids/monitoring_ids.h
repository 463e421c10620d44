#pragma once
// Resource ids of the monitoring page, shared by its code and the resource script.

// Template.
#define IDD_MONITORING 900
