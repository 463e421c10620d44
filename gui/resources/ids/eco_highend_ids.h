#pragma once
// Resource ids of the eco highend page, shared by its code and the resource script.

// Template.
#define IDD_ECO_HIGHEND 12000
