#include "gui/page_records.h"

BmcNetPropRec g_bmcNetPropRec{};
EcoStatusRec g_ecoStatusRec{};
NodeManagerPowerRec g_nodeManagerPowerRec{};
BatteryControllerSettingRec g_batteryControllerSettingRec{};
WDTMonitorSetting g_wdtMonitorSetting{};
SDMonitorSetting g_sdMonitorSetting{};
