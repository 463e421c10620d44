#pragma once
// Resource ids of the ldap page, shared by its code and the resource script.

// Template.
#define IDD_LDAP 6131
