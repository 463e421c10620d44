#pragma once
// The 45 settings pages, by class and the template each is created from. A page whose own
// controls are not built yet is an empty page of its template.
#include "gui/settings_page.h"

#define HALWICK_SETTINGS_PAGES(X)                                     \
  X(CMeridexEngine, 801)                                              \
  X(CNetwork, 500)                                                    \
  X(CNetworkProperty, 502)                                            \
  X(CNetworkPropertyMaster, 11000)                                    \
  X(CNetworkPropertyStandby, 11001)                                   \
  X(CNetworkService, 501)                                             \
  X(CNetworkPropertyNoPilotDevice, 12500)                             \
  X(CUserManagement, 613)                                             \
  X(CUserAccount, 600)                                                \
  X(CActiveDirectory, 601)                                            \
  X(CActiveDirectoryProperty, 604)                                    \
  X(CActiveDirectoryGroup, 602)                                       \
  X(CLdap, 6131)                                                      \
  X(CLdapProperty, 609)                                               \
  X(CLdapGroup, 610)                                                  \
  X(CAlert, 702)                                                      \
  X(CSmtpAlert, 703)                                                  \
  X(CSmtpAlertTest, 701)                                              \
  X(CSnmpAlert, 704)                                                  \
  X(CSnmpAlertTest, 705)                                              \
  X(CSnmpAlertNoPilotDevice, 13000)                                   \
  X(CSystemOperation, 802)                                            \
  X(CControl, 800)                                                    \
  X(CMiscellaneous, 803)                                              \
  X(CSystemBios, 400)                                                 \
  X(CEco, 304)                                                        \
  X(CEcoInfo, 300)                                                    \
  X(CEcoConfig, 305)                                                  \
  X(CEcoHighend, 12000)                                               \
  X(CEcoInfoHighend, 12001)                                           \
  X(CEcoConfigurationHighend, 12002)                                  \
  X(CBattery, 200)                                                    \
  X(CBatteryInfo, 201)                                                \
  X(CBatteryController, 202)                                          \
  X(CMonitoring, 900)                                                 \
  X(CMonitoringWdt, 902)                                              \
  X(CMonitoringShutdown, 901)                                         \
  X(CBackupRestore, 170)                                              \
  X(CBackup, 171)                                                     \
  X(CRestore, 172)                                                    \
  X(CSystemInformation, 106)                                          \
  X(CExtended_Functionality, 10000)                                   \
  X(CExtended_Functionality_Fault_Handling, 10007)                    \
  X(CExtended_Functionality_Diagnostics, 10023)                       \
  X(CExtended_Functionality_Configuration, 10031)

#define HALWICK_DECLARE_PAGE(Class, Template)          \
  class Class : public CSettingsPage {                 \
   public:                                             \
    Class() : CSettingsPage(Template) {}               \
  };
HALWICK_SETTINGS_PAGES(HALWICK_DECLARE_PAGE)
#undef HALWICK_DECLARE_PAGE
