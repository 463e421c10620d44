#pragma once
// Resource ids of the user management page, shared by its code and the resource script.

// Template.
#define IDD_USER_MANAGEMENT 613
