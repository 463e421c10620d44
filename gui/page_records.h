#pragma once
// The process-wide records that the status dialog's workers fill and store and the pages show.
#include "settings/settings_records.h"

extern BmcNetPropRec g_bmcNetPropRec;
extern EcoStatusRec g_ecoStatusRec;
extern NodeManagerPowerRec g_nodeManagerPowerRec;
extern BatteryControllerSettingRec g_batteryControllerSettingRec;
extern WDTMonitorSetting g_wdtMonitorSetting;
extern SDMonitorSetting g_sdMonitorSetting;
