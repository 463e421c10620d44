/*
 * Keeps the settings pages in one macro table and expands it once to declare the classes that have
 * no page header of their own. The table takes a macro X and applies it to each row's class,
 * template id and kind; HALWICK_DECLARE_PAGE then picks an expansion by the kind. Every row is now
 * OWN, so the expansion here yields nothing and the classes come from the included headers. The
 * table macro stays defined for includers, which can pass an X of their own, while
 * HALWICK_DECLARE_PAGE is undefined again at the end.
 */
#pragma once
// The 45 settings pages, by class, the template each is created from, and whether the class
// is its own (declared in its page header) or still an empty page of its template.
#include "gui/alert_pages.h"
#include "gui/backup_pages.h"
#include "gui/battery_pages.h"
#include "gui/bios_pages.h"
#include "gui/directory_pages.h"
#include "gui/eco_pages.h"
#include "gui/extended_pages.h"
#include "gui/monitoring_pages.h"
#include "gui/network_pages.h"
#include "gui/operation_pages.h"
#include "gui/settings_page.h"
#include "gui/system_information_page.h"
#include "gui/user_pages.h"

// For an OWN row the number does not reach the page from here: the class passes its own id to
// CSettingsPage, as CSystemInformation does with IDD_SYSTEM_INFORMATION, which is 106 like its
// row. Change both together. Rows but the last end in a backslash, so a line comment between them
// would swallow the rest of the table.
#define HALWICK_SETTINGS_PAGES(X)                                     \
  X(CMeridexEngine, 801, OWN)                                       \
  X(CNetwork, 500, OWN)                                             \
  X(CNetworkProperty, 502, OWN)                                     \
  X(CNetworkPropertyMaster, 11000, OWN)                             \
  X(CNetworkPropertyStandby, 11001, OWN)                            \
  X(CNetworkService, 501, OWN)                                      \
  X(CNetworkPropertyNoPilotDevice, 12500, OWN)                      \
  X(CUserManagement, 613, OWN)                                      \
  X(CUserAccount, 600, OWN)                                         \
  X(CActiveDirectory, 601, OWN)                                     \
  X(CActiveDirectoryProperty, 604, OWN)                             \
  X(CActiveDirectoryGroup, 602, OWN)                                \
  X(CLdap, 6131, OWN)                                               \
  X(CLdapProperty, 609, OWN)                                        \
  X(CLdapGroup, 610, OWN)                                           \
  X(CAlert, 702, OWN)                                               \
  X(CSmtpAlert, 703, OWN)                                           \
  X(CSmtpAlertTest, 701, OWN)                                       \
  X(CSnmpAlert, 704, OWN)                                           \
  X(CSnmpAlertTest, 705, OWN)                                       \
  X(CSnmpAlertNoPilotDevice, 13000, OWN)                            \
  X(CSystemOperation, 802, OWN)                                     \
  X(CControl, 800, OWN)                                             \
  X(CMiscellaneous, 803, OWN)                                       \
  X(CSystemBios, 400, OWN)                                          \
  X(CEco, 304, OWN)                                                 \
  X(CEcoInfo, 300, OWN)                                             \
  X(CEcoConfig, 305, OWN)                                           \
  X(CEcoHighend, 12000, OWN)                                        \
  X(CEcoInfoHighend, 12001, OWN)                                    \
  X(CEcoConfigurationHighend, 12002, OWN)                           \
  X(CBattery, 200, OWN)                                             \
  X(CBatteryInfo, 201, OWN)                                         \
  X(CBatteryController, 202, OWN)                                   \
  X(CMonitoring, 900, OWN)                                          \
  X(CMonitoringWdt, 902, OWN)                                       \
  X(CMonitoringShutdown, 901, OWN)                                  \
  X(CBackupRestore, 170, OWN)                                       \
  X(CBackup, 171, OWN)                                              \
  X(CRestore, 172, OWN)                                             \
  X(CSystemInformation, 106, OWN)                                   \
  X(CExtended_Functionality, 10000, OWN)                            \
  X(CExtended_Functionality_Fault_Handling, 10007, OWN)             \
  X(CExtended_Functionality_Diagnostics, 10023, OWN)                \
  X(CExtended_Functionality_Configuration, 10031, OWN)

// Expands to nothing, because the page header already defines the class and a second definition
// would not compile.
#define HALWICK_DECLARE_PAGE_OWN(Class, Template)
// With this kind, a row such as CBattery, 200 would become a class CBattery whose default
// constructor hands 200 to CSettingsPage.
#define HALWICK_DECLARE_PAGE_EMPTY(Class, Template)    \
  class Class : public CSettingsPage {                 \
   public:                                             \
    Class() : CSettingsPage(Template) {}               \
  };
// The kind is pasted into a macro name, so it must be spelled exactly OWN or EMPTY.
#define HALWICK_DECLARE_PAGE(Class, Template, Kind) HALWICK_DECLARE_PAGE_##Kind(Class, Template)
// Needs no semicolon, since a generated class brings its own.
HALWICK_SETTINGS_PAGES(HALWICK_DECLARE_PAGE)
#undef HALWICK_DECLARE_PAGE
