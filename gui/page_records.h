#pragma once
// The process-wide records that the status dialog's workers fill and store and the pages show.
#include "settings/settings_exchange.h"
#include "settings/settings_records.h"

extern BmcMiscRec g_bmcMiscRec;
// Shared by the network property pages of every machine class.
extern BmcNetPropRec g_bmcNetPropRec;
extern BmcNetIPv6PropRec g_bmcNetIPv6PropRec;
extern BmcNetTmsetRec g_bmcNetTmsetRec;
extern BmcNetSrvcRec g_bmcNetSrvcRec;
extern BmcOprtKvmRec g_bmcOprtKvmRec;
extern BmcOprtMdiaRec g_bmcOprtMdiaRec;
// The one-time boot device, 0 (no change) to 7.
extern uint32_t g_bootDevice;
extern BmcUsrAcctRec g_bmcUsrAcctRec[settings::kUserCount];
extern BmcUsrActdPropRec g_bmcUsrActdPropRec;
extern BmcUsrActdGrpRec g_bmcUsrActdGrpRec[settings::kDirectoryGroupCount];
extern BmcUsrLdapPropRec g_bmcUsrLdapPropRec;
extern BmcUsrLdapGrpRec g_bmcUsrLdapGrpRec[settings::kDirectoryGroupCount];
extern EcoStatusRec g_ecoStatusRec;
extern NodeManagerPowerRec g_nodeManagerPowerRec;
extern BatteryControllerSettingRec g_batteryControllerSettingRec;
extern BatteryPackInfoRec g_batteryPackInfoRec;
extern BatteryControllerInfoRec g_batteryControllerInfoRec;
// The BIOS and extended function records come in three blocks: the current values, the
// values after the next reboot (the only ones written) and the defaults.
enum SettingsBlock : int {
  kCurrentBlock = 0,
  kNextBlock = 1,
  kDefaultBlock = 2,
  kSettingsBlocks = 3,
};
extern BiosBasicRec g_biosBasicRec[kSettingsBlocks];
extern BiosSrlPortRec g_biosSrlPortRec[kSettingsBlocks];
extern BiosConsRedirRec g_biosConsRedirRec[kSettingsBlocks];
extern BmcExtFaultRec g_bmcExtFaultRec[kSettingsBlocks];
extern BmcExtDiagnosticsRec g_bmcExtDiagnosticsRec[kSettingsBlocks];
extern BmcExtConfigRec g_bmcExtConfigRec[kSettingsBlocks];
extern WDTMonitorSetting g_wdtMonitorSetting;
extern SDMonitorSetting g_sdMonitorSetting;
// The alert pages: mail, SMTP and SNMP records, the no-pilot acknowledgement record, and the
// policy table of the four receiver tables with its flag blocks (the normal set, and the
// shorter set of the high-end SNMP page).
extern BmcAltMailRec g_bmcAltMailRec;
extern BmcAltSmtpRec g_bmcAltSmtpRec;
extern BmcAltSnmpRec g_bmcAltSnmpRec;
extern BmcAltSnmpNoPilotDeviceRec g_bmcAltSnmpNoPilotDeviceRec;
extern AlertPolicyEntry g_alertPolicyTable[kAlertPolicyTables * kAlertPolicyRows];
extern AlertPolicyFlags g_alertPolicyFlags[kAlertPolicyTables];
extern AlertPolicyFlagsHighend g_alertPolicyFlagsHighend[kAlertPolicyTables];
