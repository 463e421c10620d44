/*
 * Gives storage to the process-wide settings records, through which workers and pages exchange
 * values without passing them around. The empty braces value-initialise each record, so a page
 * that reads one before any load finds defined contents.
 */
#include "gui/page_records.h"

BmcMiscRec g_bmcMiscRec{};
BmcNetPropRec g_bmcNetPropRec{};
BmcNetIPv6PropRec g_bmcNetIPv6PropRec{};
BmcNetTmsetRec g_bmcNetTmsetRec{};
BmcNetSrvcRec g_bmcNetSrvcRec{};
BmcUsrAcctRec g_bmcUsrAcctRec[settings::kUserCount]{};
BmcUsrActdPropRec g_bmcUsrActdPropRec{};
BmcUsrActdGrpRec g_bmcUsrActdGrpRec[settings::kDirectoryGroupCount]{};
BmcUsrLdapPropRec g_bmcUsrLdapPropRec{};
BmcUsrLdapGrpRec g_bmcUsrLdapGrpRec[settings::kDirectoryGroupCount]{};
EcoStatusRec g_ecoStatusRec{};
NodeManagerPowerRec g_nodeManagerPowerRec{};
BmcEcoConfigHighendRec g_bmcEcoConfigHighendRec{};
BatteryControllerSettingRec g_batteryControllerSettingRec{};
WDTMonitorSetting g_wdtMonitorSetting{};
SDMonitorSetting g_sdMonitorSetting{};
