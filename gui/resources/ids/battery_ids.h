#pragma once
// Resource ids of the battery page, shared by its code and the resource script.

// Template.
#define IDD_BATTERY 200
