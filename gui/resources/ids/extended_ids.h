#pragma once
// Resource ids of the extended page, shared by its code and the resource script.

// Template.
#define IDD_EXTENDED 10000
