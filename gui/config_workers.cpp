#include "gui/config_workers.h"

#include <map>

#include "common/monitoring_registry.h"
#include "engine/battery.h"
#include "engine/maintenance.h"
#include "engine/node_manager.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"

namespace {

// Runs the calls in order while the result is 0; the first non-zero result is the result.
int Chain(std::initializer_list<std::function<int()>> calls) {
  int result = 0;
  for (const auto& call : calls) {
    result = call();
    if (result != 0) break;
  }
  return result;
}

const std::map<int, ConfigWorker>& GetTable() {
  static const std::map<int, ConfigWorker> table = {
      {PK_ECO_INFO,
       [] {
         return Chain({[] { return get_EcoSupportInfo(); },
                       [] { return get_NodeManagerStatus(&g_ecoStatusRec); },
                       [] { return get_LedStatus(&g_ecoStatusRec.ledStatus); }});
       }},
      {PK_ECO_CONFIG,
       [] {
         return Chain({[] { return get_EcoSupportInfo(); },
                       [] { return get_NodeManagerPowerInfo(&g_nodeManagerPowerRec); }});
       }},
      {PK_BATTERY_CONTROLLER, [] { return get_BatteryController(&g_batteryControllerSettingRec); }},
      // Without the watchdog driver neither monitoring page loads.
      {PK_WDT, [] { return loadWDTMonitorSetting(&g_wdtMonitorSetting) != 0 ? 3 : 0; }},
      {PK_SHUTDOWN, [] { return loadSDMonitorSetting(&g_sdMonitorSetting) != 0 ? 3 : 0; }},
  };
  return table;
}

const std::map<int, ConfigWorker>& SetTable() {
  static const std::map<int, ConfigWorker> table = {
      {PK_ECO_CONFIG, [] { return set_NodeManagerPowerInfo(&g_nodeManagerPowerRec); }},
      {PK_BATTERY_CONTROLLER,
       [] { return set_BatteryController(&g_batteryControllerSettingRec); }},
      {PK_WDT, [] { return storeWDTMonitorSetting(g_wdtMonitorSetting) != 0 ? -1 : 0; }},
      {PK_SHUTDOWN, [] { return storeSDMonitorSetting(g_sdMonitorSetting) != 0 ? -1 : 0; }},
  };
  return table;
}

std::map<int, ConfigWorker>& Replaced(bool get) {
  static std::map<int, ConfigWorker> gets, sets;
  return get ? gets : sets;
}

int Run(bool get, int kind) {
  const auto& replaced = Replaced(get);
  if (auto it = replaced.find(kind); it != replaced.end()) return it->second();
  const auto& table = get ? GetTable() : SetTable();
  if (auto it = table.find(kind); it != table.end()) return it->second();
  return -1;
}

void Replace(bool get, int kind, ConfigWorker worker) {
  if (worker) {
    Replaced(get)[kind] = std::move(worker);
  } else {
    Replaced(get).erase(kind);
  }
}

}  // namespace

int GetConfigFunc(int kind) { return Run(true, kind); }
int SetConfigFunc(int kind) { return Run(false, kind); }
void ReplaceGetWorker(int kind, ConfigWorker worker) { Replace(true, kind, std::move(worker)); }
void ReplaceSetWorker(int kind, ConfigWorker worker) { Replace(false, kind, std::move(worker)); }
