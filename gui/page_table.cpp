/*
 * Builds the two tables that tie tree nodes to pages, load and store modes, data sets and buttons.
 * MakeDlgInfo gives the ordinary rows, and MakeDlgInfoOverrides gives the replacements for
 * particular machine classes, matched to rows by string id. Both store addresses of page members
 * of the dialog passed in, so the tables must not outlive that dialog, and no page is created or
 * owned here.
 */
#include "gui/page_table.h"

#include "gui/halwick_dlg.h"
#include "gui/resources/orrin_ids.h"

// A new node needs a row whose modes and button flags agree. The execute flag is 1 exactly where
// the set mode is not COMMON_NONE, and a row with no get mode has kind PK_NONE because it loads no
// data set. Rows may share a page, as the three root rows do, or a data set, as an alert page and
// its test page do, so a change to one of these can affect several nodes.
std::vector<DlgInfoEntry> MakeDlgInfo(CHalwickDlg& d) {
  constexpr CommonDlgMode G = COMMON_GET, S = COMMON_SET, N = COMMON_NONE;
  // The execute button reads as Execute on the test, backup and restore rows, which start an
  // action, and as Apply on the others.
  constexpr int A = IDS_APPLY, E = IDS_EXECUTE;
  // Columns are string id, get mode, set mode, kind, default flag, execute flag, button text and
  // page. User accounts, directory groups, watchdog and shutdown can be stored but have a default
  // flag of 0.
  return {
      {IDS_TREE_ROOT_MERIDEX, N, N, PK_NONE, 0, 0, A, &d.m_CMeridexEngine},
      {IDS_TREE_ROOT_MERIDEX_SP3, N, N, PK_NONE, 0, 0, A, &d.m_CMeridexEngine},
      {IDS_TREE_ROOT_BMC, N, N, PK_NONE, 0, 0, A, &d.m_CMeridexEngine},
      {IDS_TREE_NETWORK, N, N, PK_NONE, 0, 0, A, &d.m_CNetwork},
      {IDS_TREE_NETWORK_PROPERTY, G, S, PK_NET_PROP, 1, 1, A, &d.m_CNetworkProperty},
      {IDS_TREE_NETWORK_SERVICE, G, S, PK_NET_SERVICE, 1, 1, A, &d.m_CNetworkService},
      {IDS_TREE_USER_MANAGEMENT, N, N, PK_NONE, 0, 0, A, &d.m_CUserManagement},
      {IDS_TREE_USER_ACCOUNT, G, S, PK_USER_ACCOUNT, 0, 1, A, &d.m_CUserAccount},
      {IDS_TREE_ACTIVE_DIRECTORY, N, N, PK_NONE, 0, 0, A, &d.m_CActiveDirectory},
      {IDS_TREE_AD_PROPERTY, G, S, PK_AD_PROP, 1, 1, A, &d.m_CActiveDirectoryProperty},
      {IDS_TREE_AD_GROUP, G, S, PK_AD_GROUP, 0, 1, A, &d.m_CActiveDirectoryGroup},
      {IDS_TREE_LDAP, N, N, PK_NONE, 0, 0, A, &d.m_CLdap},
      {IDS_TREE_LDAP_PROPERTY, G, S, PK_LDAP_PROP, 1, 1, A, &d.m_CLdapProperty},
      {IDS_TREE_LDAP_GROUP, G, S, PK_LDAP_GROUP, 0, 1, A, &d.m_CLdapGroup},
      {IDS_TREE_ALERT, N, N, PK_NONE, 0, 0, A, &d.m_CAlert},
      {IDS_TREE_MAIL_ALERT, G, S, PK_MAIL_ALERT, 1, 1, A, &d.m_CSmtpAlert},
      {IDS_TREE_MAIL_ALERT_TEST, G, COMMON_TEST, PK_MAIL_ALERT, 0, 1, E, &d.m_CSmtpAlertTest},
      {IDS_TREE_SNMP_ALERT, G, S, PK_SNMP_ALERT, 1, 1, A, &d.m_CSnmpAlert},
      {IDS_TREE_SNMP_ALERT_TEST, G, COMMON_TEST, PK_SNMP_ALERT, 0, 1, E, &d.m_CSnmpAlertTest},
      {IDS_TREE_SYSTEM_OPERATION, G, S, PK_OPERATION, 1, 1, A, &d.m_CSystemOperation},
      {IDS_TREE_CONTROL, G, S, PK_CONTROL, 1, 1, A, &d.m_CControl},
      {IDS_TREE_MISCELLANEOUS, G, S, PK_MISC, 1, 1, A, &d.m_CMiscellaneous},
      {IDS_TREE_SYSTEM_BIOS, G, S, PK_SYSTEM_BIOS, 1, 1, A, &d.m_CSystemBios},
      {IDS_TREE_ECO, N, N, PK_NONE, 0, 0, A, &d.m_CEco},
      {IDS_TREE_ECO_INFORMATION, G, N, PK_ECO_INFO, 0, 0, A, &d.m_CEcoInfo},
      {IDS_TREE_ECO_CONFIGURATION, G, S, PK_ECO_CONFIG, 1, 1, A, &d.m_CEcoConfig},
      {IDS_TREE_BATTERY, N, N, PK_NONE, 0, 0, A, &d.m_CBattery},
      {IDS_TREE_BATTERY_INFORMATION, G, N, PK_BATTERY_INFO, 0, 0, A, &d.m_CBatteryInfo},
      {IDS_TREE_BATTERY_CONTROLLER_CONFIGURATION, G, S, PK_BATTERY_CONTROLLER, 1, 1, A,
       &d.m_CBatteryController},
      {IDS_TREE_MONITORING, N, N, PK_NONE, 0, 0, A, &d.m_CMonitoring},
      {IDS_TREE_WDT, G, S, PK_WDT, 0, 1, A, &d.m_CMonitoringWdt},
      {IDS_TREE_SHUTDOWN, G, S, PK_SHUTDOWN, 0, 1, A, &d.m_CMonitoringShutdown},
      {IDS_TREE_BACKUP_RESTORE, N, N, PK_NONE, 0, 0, A, &d.m_CBackupRestore},
      {IDS_TREE_BACKUP, N, COMMON_BACKUP, PK_NONE, 0, 1, E, &d.m_CBackup},
      {IDS_TREE_RESTORE, N, COMMON_RESTORE, PK_NONE, 0, 1, E, &d.m_CRestore},
      {IDS_TREE_SYSTEM_INFORMATION, N, N, PK_NONE, 0, 0, A, &d.m_CSystemInformation},
      {IDS_TREE_NETWORK_PROPERTY_MASTER, G, S, PK_NET_PROP_DUAL, 1, 1, A,
       &d.m_CNetworkPropertyMaster},
      {IDS_TREE_NETWORK_PROPERTY_STANDBY, G, S, PK_NET_PROP_DUAL, 1, 1, A,
       &d.m_CNetworkPropertyStandby},
      {IDS_TREE_NETWORK_SERVICE_MASTER, G, S, PK_NET_SERVICE, 1, 1, A, &d.m_CNetworkService},
      {IDS_TREE_EXTENDED_FUNCTIONALITY, N, N, PK_NONE, 0, 0, A, &d.m_CExtended_Functionality},
      {IDS_TREE_EXTENDED_FAULT_HANDLING, G, S, PK_EXT_FAULT, 1, 1, A,
       &d.m_CExtended_Functionality_Fault_Handling},
      {IDS_TREE_EXTENDED_DIAGNOSTICS, G, S, PK_EXT_DIAGNOSTICS, 1, 1, A,
       &d.m_CExtended_Functionality_Diagnostics},
      {IDS_TREE_EXTENDED_CONFIGURATION, G, S, PK_EXT_CONFIG, 1, 1, A,
       &d.m_CExtended_Functionality_Configuration},
  };
}

// An empty field leaves that part of the row as it is: a null page keeps the row's page, and an
// empty kind keeps its data set. The standby property entry thus changes only the network group.
std::vector<DlgInfoOverride> MakeDlgInfoOverrides(CHalwickDlg& d) {
  using enum MachineVariant;
  // Order matters where a node appears twice. On a machine both high-end and no-pilot,
  // IDS_TREE_SNMP_ALERT first takes PK_SNMP_ALERT_HIGHEND, then the last entry replaces page and
  // kind with the no-pilot ones.
  return {
      {IDS_TREE_SNMP_ALERT, Highend, nullptr, PK_SNMP_ALERT_HIGHEND, {}},
      {IDS_TREE_SNMP_ALERT_TEST, Highend, nullptr, PK_SNMP_ALERT_HIGHEND, {}},
      {IDS_TREE_ECO, Highend, &d.m_CEcoHighend, {}, {}},
      {IDS_TREE_ECO_INFORMATION, Highend, &d.m_CEcoInfoHighend, PK_ECO_INFO_HIGHEND, {}},
      {IDS_TREE_ECO_CONFIGURATION,
       Highend,
       &d.m_CEcoConfigurationHighend,
       PK_ECO_CONFIG_HIGHEND,
       {}},
      // The standby side's property page edits the standby network group.
      {IDS_TREE_NETWORK_PROPERTY_STANDBY, Highend, nullptr, {}, KindNetworkStandby},
      {IDS_TREE_SYSTEM_BIOS, NoBiosBasic, nullptr, PK_SYSTEM_BIOS_NOBASIC, {}},
      {IDS_TREE_NETWORK_PROPERTY,
       NoPilot,
       &d.m_CNetworkPropertyNoPilotDevice,
       PK_NET_PROP_NOPILOT,
       {}},
      {IDS_TREE_SNMP_ALERT, NoPilot, &d.m_CSnmpAlertNoPilotDevice, PK_SNMP_ALERT_NOPILOT, {}},
  };
}
