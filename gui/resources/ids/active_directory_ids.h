#pragma once
// Resource ids of the active directory page, shared by its code and the resource script.

// Template.
#define IDD_ACTIVE_DIRECTORY 601
