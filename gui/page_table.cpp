#include "gui/page_table.h"

#include "gui/halwick_dlg.h"
#include "gui/resources/orrin_ids.h"

std::vector<DlgInfoEntry> MakeDlgInfo(CHalwickDlg& d) {
  constexpr CommonDlgMode G = COMMON_GET, S = COMMON_SET, N = COMMON_NONE;
  constexpr int A = IDS_APPLY, E = IDS_EXECUTE;
  return {
      {109, N, N, PK_NONE, 0, 0, A, &d.m_CMeridexEngine},
      {1019, N, N, PK_NONE, 0, 0, A, &d.m_CMeridexEngine},
      {110, N, N, PK_NONE, 0, 0, A, &d.m_CMeridexEngine},
      {111, N, N, PK_NONE, 0, 0, A, &d.m_CNetwork},
      {112, G, S, PK_NET_PROP, 1, 1, A, &d.m_CNetworkProperty},
      {113, G, S, PK_NET_SERVICE, 1, 1, A, &d.m_CNetworkService},
      {114, N, N, PK_NONE, 0, 0, A, &d.m_CUserManagement},
      {115, G, S, PK_USER_ACCOUNT, 0, 1, A, &d.m_CUserAccount},
      {116, N, N, PK_NONE, 0, 0, A, &d.m_CActiveDirectory},
      {117, G, S, PK_AD_PROP, 1, 1, A, &d.m_CActiveDirectoryProperty},
      {118, G, S, PK_AD_GROUP, 0, 1, A, &d.m_CActiveDirectoryGroup},
      {119, N, N, PK_NONE, 0, 0, A, &d.m_CLdap},
      {120, G, S, PK_LDAP_PROP, 1, 1, A, &d.m_CLdapProperty},
      {121, G, S, PK_LDAP_GROUP, 0, 1, A, &d.m_CLdapGroup},
      {122, N, N, PK_NONE, 0, 0, A, &d.m_CAlert},
      {123, G, S, PK_MAIL_ALERT, 1, 1, A, &d.m_CSmtpAlert},
      {124, G, COMMON_TEST, PK_MAIL_ALERT, 0, 1, E, &d.m_CSmtpAlertTest},
      {125, G, S, PK_SNMP_ALERT, 1, 1, A, &d.m_CSnmpAlert},
      {126, G, COMMON_TEST, PK_SNMP_ALERT, 0, 1, E, &d.m_CSnmpAlertTest},
      {127, G, S, PK_OPERATION, 1, 1, A, &d.m_CSystemOperation},
      {128, G, S, PK_CONTROL, 1, 1, A, &d.m_CControl},
      {129, G, S, PK_MISC, 1, 1, A, &d.m_CMiscellaneous},
      {130, G, S, PK_SYSTEM_BIOS, 1, 1, A, &d.m_CSystemBios},
      {131, N, N, PK_NONE, 0, 0, A, &d.m_CEco},
      {132, G, N, PK_ECO_INFO, 0, 0, A, &d.m_CEcoInfo},
      {133, G, S, PK_ECO_CONFIG, 1, 1, A, &d.m_CEcoConfig},
      {134, N, N, PK_NONE, 0, 0, A, &d.m_CBattery},
      {135, G, N, PK_BATTERY_INFO, 0, 0, A, &d.m_CBatteryInfo},
      {136, G, S, PK_BATTERY_CONTROLLER, 1, 1, A, &d.m_CBatteryController},
      {137, N, N, PK_NONE, 0, 0, A, &d.m_CMonitoring},
      {138, G, S, PK_WDT, 0, 1, A, &d.m_CMonitoringWdt},
      {139, G, S, PK_SHUTDOWN, 0, 1, A, &d.m_CMonitoringShutdown},
      {140, N, N, PK_NONE, 0, 0, A, &d.m_CBackupRestore},
      {141, N, COMMON_BACKUP, PK_NONE, 0, 1, E, &d.m_CBackup},
      {142, N, COMMON_RESTORE, PK_NONE, 0, 1, E, &d.m_CRestore},
      {143, N, N, PK_NONE, 0, 0, A, &d.m_CSystemInformation},
      {1012, G, S, PK_NET_PROP_DUAL, 1, 1, A, &d.m_CNetworkPropertyMaster},
      {1013, G, S, PK_NET_PROP_DUAL, 1, 1, A, &d.m_CNetworkPropertyStandby},
      {1014, G, S, PK_NET_SERVICE, 1, 1, A, &d.m_CNetworkService},
      {1015, N, N, PK_NONE, 0, 0, A, &d.m_CExtended_Functionality},
      {1016, G, S, PK_EXT_FAULT, 1, 1, A, &d.m_CExtended_Functionality_Fault_Handling},
      {1017, G, S, PK_EXT_DIAGNOSTICS, 1, 1, A, &d.m_CExtended_Functionality_Diagnostics},
      {1018, G, S, PK_EXT_CONFIG, 1, 1, A, &d.m_CExtended_Functionality_Configuration},
  };
}

std::vector<DlgInfoOverride> MakeDlgInfoOverrides(CHalwickDlg& d) {
  using enum MachineVariant;
  return {
      {125, Highend, nullptr, PK_SNMP_ALERT_HIGHEND, {}},
      {126, Highend, nullptr, PK_SNMP_ALERT_HIGHEND, {}},
      {131, Highend, &d.m_CEcoHighend, {}, {}},
      {132, Highend, &d.m_CEcoInfoHighend, PK_ECO_INFO_HIGHEND, {}},
      {133, Highend, &d.m_CEcoConfigurationHighend, PK_ECO_CONFIG_HIGHEND, {}},
      // The standby side's property page edits the standby network group.
      {1013, Highend, nullptr, {}, KindNetworkStandby},
      {130, NoBiosBasic, nullptr, PK_SYSTEM_BIOS_NOBASIC, {}},
      {112, NoPilot, &d.m_CNetworkPropertyNoPilotDevice, PK_NET_PROP_NOPILOT, {}},
      {125, NoPilot, &d.m_CSnmpAlertNoPilotDevice, PK_SNMP_ALERT_NOPILOT, {}},
  };
}
