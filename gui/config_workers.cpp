/*
 * Maps a page kind to the library calls that fill or store the global page records. GetConfigFunc
 * and SetConfigFunc both go through Run, which looks for a replacement worker first, then in the
 * built-in table, and otherwise fails. Kinds that need several calls pass them to Chain, so the
 * first failure ends the job and becomes its result. The workers take no arguments: a load leaves
 * its data in the global records, and a store sends what those records hold at that moment, so a
 * page must fill them before the store starts.
 */
#include "gui/config_workers.h"

#include <iterator>
#include <map>

#include "common/monitoring_registry.h"
#include "engine/battery.h"
#include "engine/maintenance.h"
#include "engine/node_manager.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "settings/alert_exchange.h"
#include "settings/alert_policy_table.h"
#include "settings/battery_exchange.h"
#include "settings/bios_exchange.h"
#include "settings/operation_exchange.h"
#include "settings/settings_exchange.h"

namespace {

// The LAN channel of the machines without the pilot device.
constexpr uint8_t kNoPilotLanChannel = 1;
// Pack status of a machine whose battery pack is not mounted.
constexpr uint32_t kPackNotMounted = 3;
// The power capping store's result passes through as it is, and names its own box.
static_assert(PR_CAP_LEFT_OFF == engine::kCapLeftOff);

// Runs the calls in order while the result is 0; the first non-zero result is the result.
// A page's later reads and copies are chained too: a page loaded from a half-read group, or
// reported stored after a part of it was refused, would write stale values on the next Apply.
int Chain(std::initializer_list<std::function<int()>> calls) {
  // An empty list of calls counts as done. If the second of three calls fails, the third is not
  // run and the second call's code is returned; what the first call did is not undone.
  int result = PR_DONE;
  for (const auto& call : calls) {
    result = call();
    if (result != PR_DONE) break;
  }
  return result;
}

// The BIOS settings are read only while the BMC's BIOS area is usable.
int GetBios(bool basic) {
  if (get_biosStatus() != 0) return PR_BIOS_NOT_INITIALISED;
  // Without the basic settings the first link returns 0, which Chain takes as success, so the
  // serial port and console redirection records are still read.
  return Chain({[basic] { return basic ? get_biosBasic(g_biosBasicRec) : 0; },
                [] { return get_biosSrlPort(g_biosSrlPortRec); },
                [] { return get_biosConsRedir(g_biosConsRedirRec); }});
}

// Writes the after-reboot block under the BIOS change guard; the guard is released with the
// changed bit when every write succeeded.
int SetBios(bool basic) {
  // The state is asked again here because the BIOS area may have changed since the page was
  // loaded. This comes before the guard is taken, so an early return has nothing to release.
  if (get_biosStatus() != 0) return PR_BIOS_NOT_INITIALISED;
  uint8_t conf = 0;
  // The guard hands back conf, which the release below needs. When the guard is refused, the
  // function returns without a release, since it does not hold it.
  const int caught = catch_biosInProg(&conf);
  // The guard's 1 is another program changing the BIOS; its other refusals pass as they are.
  if (caught != 0) return caught == 1 ? PR_BIOS_CHANGING : caught;
  // The result is kept instead of returned at once, so that the guard is released after a failed
  // write too. If the serial port write fails, the console redirection write is skipped and the
  // release is called with 0 instead of 1.
  const int result =
      Chain({[basic] { return basic ? set_biosBasic(&g_biosBasicRec[kNextBlock]) : 0; },
             [] { return set_biosSrlPort(&g_biosSrlPortRec[kNextBlock]); },
             [] { return set_biosConsRedir(&g_biosConsRedirRec[kNextBlock]); }});
  release_biosInProg(conf, result == PR_DONE ? 1 : 0);
  return result;
}

// The mail tables' receiver list: the indexes of the enabled To receivers, then -1 entries.
struct ToList {
  int entries[4] = {-1, -1, -1, -1};
};
static_assert(std::size(ToList{}.entries) > std::size(BmcAltMailRec{}.toValid),
              "the list ends with at least one -1 entry");
// A receiver is enabled when its toValid entry is 0, not 1. For toValid values 1, 0, 0 the list is
// {1, 2, -1, -1}: the indexes are packed to the front and the rest stays -1.
ToList BuildToList() {
  ToList list;
  int n = 0;
  for (int i = 0; i < static_cast<int>(std::size(g_bmcAltMailRec.toValid)); ++i) {
    if (g_bmcAltMailRec.toValid[i] == 0) list.entries[n++] = i;
  }
  return list;
}

// The order matters: the mail record has to be loaded before the receiver list is built from it,
// and the policy table is initialised before the sensor call works on it.
int GetMailAlert() {
  return Chain({[] { return get_bmcAltMail(&g_bmcAltMailRec); },
                [] { return get_bmcAltSmtp(&g_bmcAltSmtpRec, 0); },
                [] { return init_compPolicyAlert(g_alertPolicyTable, g_alertPolicyFlags); },
                [] {
                  // Built inside the link, so it sees the mail record that the first link has just
                  // loaded. Built before Chain, it would use the receivers of the previous load.
                  const ToList list = BuildToList();
                  return get_bmcAltSensor(g_alertPolicyTable, &g_alertPolicyFlags[0].level,
                                          list.entries, 0, 1);
                }});
}

// Both links must agree on highend: the flag array that the first one initialises is the one whose
// level the second one fills. SNMP uses entry 3 of that array, where mail uses entry 0, and it
// passes no receiver list.
int GetSnmpAlert(bool highend) {
  return Chain({[] { return get_bmcAltSnmp(&g_bmcAltSnmpRec, 1); },
                [highend] {
                  return highend ? init_compPolicyAlertHighend(g_alertPolicyTable,
                                                               g_alertPolicyFlagsHighend)
                                 : init_compPolicyAlert(g_alertPolicyTable, g_alertPolicyFlags);
                },
                [highend] {
                  uint32_t* level =
                      highend ? &g_alertPolicyFlagsHighend[3].level : &g_alertPolicyFlags[3].level;
                  return get_bmcAltSensor(g_alertPolicyTable, level, nullptr, 0, 1);
                }});
}

// The receiver list is rebuilt from the record as the page left it, so a receiver switched on or
// off in the same edit already counts in the sensor table that is stored.
int SetMailAlert() {
  return Chain({[] { return set_bmcAltMail(&g_bmcAltMailRec, 0); },
                [] { return set_bmcAltSmtp(&g_bmcAltSmtpRec, 0); },
                [] {
                  const ToList list = BuildToList();
                  return set_bmcAltSensor(g_alertPolicyTable, g_alertPolicyFlags[0].level,
                                          list.entries, 1);
                }});
}

int SetSnmpAlert(bool highend) {
  return Chain({[] { return set_bmcAltSnmp(&g_bmcAltSnmpRec, 0); },
                [highend] {
                  // The level is passed by value here, while the load passes its address to have
                  // it filled. It comes from the same entry 3 that GetSnmpAlert uses.
                  const uint32_t level =
                      highend ? g_alertPolicyFlagsHighend[3].level : g_alertPolicyFlags[3].level;
                  return set_bmcAltSensor(g_alertPolicyTable, level, nullptr, 1);
                }});
}

const std::map<int, ConfigWorker>& GetTable() {
  // Built on the first call and constant afterwards, so a replaced worker never changes it. The
  // entries capture nothing and work directly on the global records.
  static const std::map<int, ConfigWorker> table = {
      // A BIOS that could not be read leaves only the AC-LINK choice unknown; the page shows
      // the rest and says why AC-LINK cannot be changed.
      {PK_MISC,
       [] {
         const int result = get_bmcMisc(&g_bmcMiscRec);
         // Both conditions are needed: an unreadable BIOS is accepted only when the standby switch
         // is marked unknown with -1. With another value there, the error is passed on.
         return result == PR_BIOS_UNREADABLE && g_bmcMiscRec.standbyPwSv == -1 ? PR_DONE : result;
       }},
      {PK_NET_PROP,
       [] {
         return Chain({[] { return get_bmcNetProp(&g_bmcNetPropRec, 1); },
                       [] { return get_bmcNetIPv6Prop(&g_bmcNetIPv6PropRec, 0); },
                       [] { return get_bmcNetTmset(&g_bmcNetTmsetRec, 0); }});
       }},
      {PK_NET_SERVICE, [] { return get_bmcNetSrvc(&g_bmcNetSrvcRec, 1); }},
      {PK_USER_ACCOUNT, [] { return get_bmcUsrAcct(g_bmcUsrAcctRec); }},
      {PK_AD_PROP, [] { return get_bmcUsrActdProp(&g_bmcUsrActdPropRec, 1); }},
      {PK_AD_GROUP,
       [] {
         // The group kinds load the property record as well, because the group list page reads its
         // valid field to decide whether the groups may be edited.
         return Chain({[] { return get_bmcUsrActdProp(&g_bmcUsrActdPropRec, 1); },
                       [] { return get_bmcUsrActdGrp(g_bmcUsrActdGrpRec, 0); }});
       }},
      {PK_LDAP_PROP, [] { return get_bmcUsrLdapProp(&g_bmcUsrLdapPropRec, 1); }},
      {PK_LDAP_GROUP,
       [] {
         return Chain({[] { return get_bmcUsrLdapProp(&g_bmcUsrLdapPropRec, 1); },
                       [] { return get_bmcUsrLdapGrp(g_bmcUsrLdapGrpRec, 0); }});
       }},
      {PK_OPERATION,
       [] {
         return Chain({[] { return get_bmcOprtKvm(&g_bmcOprtKvmRec, 1); },
                       [] { return get_bmcOprtMdia(&g_bmcOprtMdiaRec, 0); }});
       }},
      {PK_CONTROL, [] { return get_bmcCtrl(&g_bootDevice); }},
      {PK_ECO_INFO,
       [] {
         // The LED state goes into a field of the record that the call before it is given, so it
         // is read last and cannot be overwritten by that call.
         return Chain({[] { return get_EcoSupportInfo(); },
                       [] { return get_NodeManagerStatus(&g_ecoStatusRec); },
                       [] { return get_LedStatus(&g_ecoStatusRec.ledStatus); }});
       }},
      {PK_ECO_CONFIG,
       [] {
         return Chain({[] { return get_EcoSupportInfo(); },
                       [] { return get_NodeManagerPowerInfo(&g_nodeManagerPowerRec); }});
       }},
      {PK_SYSTEM_BIOS, [] { return GetBios(true); }},
      {PK_SYSTEM_BIOS_NOBASIC, [] { return GetBios(false); }},
      {PK_EXT_FAULT, [] { return get_bmcExtFault(g_bmcExtFaultRec); }},
      {PK_EXT_DIAGNOSTICS, [] { return get_bmcExtDiagnostics(g_bmcExtDiagnosticsRec); }},
      {PK_EXT_CONFIG, [] { return get_bmcExtConfig(g_bmcExtConfigRec); }},
      {PK_BATTERY_INFO,
       [] {
         int result = get_BatteryPackInfo(&g_batteryPackInfoRec);
         // A machine without a mounted pack still shows its controller.
         if (result == PR_FAILED && g_batteryPackInfoRec.pack[0].status == kPackNotMounted) {
           result = PR_DONE;
         }
         // Read only after the pack result has been settled, which includes the case of the
         // unmounted pack. The controller call's own result does not change what is returned.
         if (result == PR_DONE) get_BatteryControllerInfo(&g_batteryControllerInfoRec);
         return result;
       }},
      {PK_BATTERY_CONTROLLER, [] { return get_BatteryController(&g_batteryControllerSettingRec); }},
      // Without the watchdog driver neither monitoring page loads.
      {PK_WDT,
       [] {
         // Any non-zero code becomes the driver code, which GetResultMessage turns into a box of
         // its own. The store workers of the same two kinds report a plain failure instead.
         return loadWDTMonitorSetting(&g_wdtMonitorSetting) != 0 ? PR_WDT_DRIVER_MISSING : PR_DONE;
       }},
      {PK_SHUTDOWN,
       [] {
         return loadSDMonitorSetting(&g_sdMonitorSetting) != 0 ? PR_WDT_DRIVER_MISSING : PR_DONE;
       }},
      {PK_NET_PROP_DUAL, [] { return get_bmcNetProp(&g_bmcNetPropRec, 1); }},
      {PK_ECO_CONFIG_HIGHEND, [] { return get_bmcEcoConfigHighend(&g_bmcEcoConfigHighendRec); }},
      {PK_ECO_INFO_HIGHEND, [] { return get_bmcEcoConfigHighend(&g_bmcEcoConfigHighendRec); }},
      {PK_NET_PROP_NOPILOT,
       [] { return get_bmcNetPropNoPilotDevice(&g_bmcNetPropRec, kNoPilotLanChannel); }},
      {PK_MAIL_ALERT, [] { return GetMailAlert(); }},
      {PK_SNMP_ALERT, [] { return GetSnmpAlert(false); }},
      {PK_SNMP_ALERT_HIGHEND, [] { return GetSnmpAlert(true); }},
      {PK_SNMP_ALERT_NOPILOT,
       [] {
         return get_bmcAltSnmpNoPilotDevice(&g_bmcAltSnmpNoPilotDeviceRec, kNoPilotLanChannel);
       }},
  };
  return table;
}

// The two eco information kinds and the battery information kind have a load but no store here, so
// storing one of them ends as PR_FAILED unless a replacement has been set.
const std::map<int, ConfigWorker>& SetTable() {
  static const std::map<int, ConfigWorker> table = {
      {PK_MISC, [] { return set_bmcMisc(&g_bmcMiscRec); }},
      {PK_NET_PROP,
       [] {
         return Chain({[] { return set_bmcNetProp(&g_bmcNetPropRec, 0); },
                       [] { return set_bmcNetIPv6Prop(&g_bmcNetIPv6PropRec, 0); },
                       [] { return set_bmcNetTmset(&g_bmcNetTmsetRec, 1); }});
       }},
      {PK_NET_SERVICE, [] { return set_bmcNetSrvc(&g_bmcNetSrvcRec, 1); }},
      {PK_USER_ACCOUNT, [] { return set_bmcUsrAcct(g_bmcUsrAcctRec, 1); }},
      {PK_AD_PROP, [] { return set_bmcUsrActdProp(&g_bmcUsrActdPropRec, 1); }},
      {PK_AD_GROUP,
       [] {
         // Storing the groups stores the property record first, and a refusal there keeps the
         // groups from being sent. The last argument is 0 on the first call and 1 on the final
         // one, as in the LDAP pair below.
         return Chain({[] { return set_bmcUsrActdProp(&g_bmcUsrActdPropRec, 0); },
                       [] { return set_bmcUsrActdGrp(g_bmcUsrActdGrpRec, 1); }});
       }},
      {PK_LDAP_PROP, [] { return set_bmcUsrLdapProp(&g_bmcUsrLdapPropRec, 1); }},
      {PK_LDAP_GROUP,
       [] {
         return Chain({[] { return set_bmcUsrLdapProp(&g_bmcUsrLdapPropRec, 0); },
                       [] { return set_bmcUsrLdapGrp(g_bmcUsrLdapGrpRec, 1); }});
       }},
      {PK_OPERATION,
       [] {
         return Chain({[] { return set_bmcOprtKvm(&g_bmcOprtKvmRec, 0); },
                       [] { return set_bmcOprtMdia(&g_bmcOprtMdiaRec); }});
       }},
      {PK_CONTROL, [] { return set_bmcCtrl(&g_bootDevice); }},
      {PK_ECO_CONFIG, [] { return set_NodeManagerPowerInfo(&g_nodeManagerPowerRec); }},
      {PK_SYSTEM_BIOS, [] { return SetBios(true); }},
      {PK_SYSTEM_BIOS_NOBASIC, [] { return SetBios(false); }},
      {PK_EXT_FAULT, [] { return set_bmcExtFault(&g_bmcExtFaultRec[kNextBlock]); }},
      {PK_EXT_DIAGNOSTICS,
       [] { return set_bmcExtDiagnostics(&g_bmcExtDiagnosticsRec[kNextBlock]); }},
      {PK_EXT_CONFIG, [] { return set_bmcExtConfig(&g_bmcExtConfigRec[kNextBlock]); }},
      {PK_BATTERY_CONTROLLER, [] { return set_BatteryController(&g_batteryControllerSettingRec); }},
      {PK_WDT,
       [] { return storeWDTMonitorSetting(g_wdtMonitorSetting) != 0 ? PR_FAILED : PR_DONE; }},
      {PK_SHUTDOWN,
       [] { return storeSDMonitorSetting(g_sdMonitorSetting) != 0 ? PR_FAILED : PR_DONE; }},
      {PK_NET_PROP_DUAL, [] { return set_bmcNetProp(&g_bmcNetPropRec, 1); }},
      {PK_ECO_CONFIG_HIGHEND, [] { return set_bmcEcoConfigHighend(&g_bmcEcoConfigHighendRec); }},
      {PK_NET_PROP_NOPILOT,
       [] { return set_bmcNetPropNoPilotDevice(&g_bmcNetPropRec, kNoPilotLanChannel); }},
      {PK_MAIL_ALERT, [] { return SetMailAlert(); }},
      {PK_SNMP_ALERT, [] { return SetSnmpAlert(false); }},
      {PK_SNMP_ALERT_HIGHEND, [] { return SetSnmpAlert(true); }},
      {PK_SNMP_ALERT_NOPILOT,
       [] {
         return set_bmcAltSnmpNoPilotDevice(&g_bmcAltSnmpNoPilotDeviceRec, kNoPilotLanChannel);
       }},
  };
  return table;
}

// Replacements live in two maps of their own, so removing one uncovers the untouched table entry.
// There is no lock: a replacement must not be set while another thread is in Run.
std::map<int, ConfigWorker>& Replaced(bool get) {
  static std::map<int, ConfigWorker> gets, sets;
  return get ? gets : sets;
}

int Run(bool get, int kind) {
  const auto& replaced = Replaced(get);
  // The worker runs while it is still stored in the map, so it must not replace or remove itself
  // during the call.
  if (auto it = replaced.find(kind); it != replaced.end()) return it->second();
  const auto& table = get ? GetTable() : SetTable();
  if (auto it = table.find(kind); it != table.end()) return it->second();
  return PR_FAILED;
}

void Replace(bool get, int kind, ConfigWorker worker) {
  // An empty function tests false and removes the replacement; removing a kind that has none does
  // nothing.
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
