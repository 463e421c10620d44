#pragma once
// Validators of the miscellaneous, system operation, ECO, battery controller, System BIOS and
// monitoring pages. Each appends one message per failing field, in a fixed order, and returns 1
// when anything failed, else 0.
#include "common/message_list.h"
#include "settings/settings_records.h"

// The watchdog countdown is a 16-bit count of 100 ms, so no longer timeout can be programmed.
constexpr uint32_t kWatchdogTimeoutLimit = 65535 / 10;

int check_MiscellaneousInput(BmcMiscRec rec, MessageList* list);
// conflict: when not 0 and both ports passed, the port-conflict test runs as well.
int check_RemoteKvmPortInput(BmcOprtKvmRec kvm, BmcOprtMdiaRec media, MessageList* list,
                             int conflict);
int check_RemoteMediaPortInput(BmcOprtKvmRec kvm, BmcOprtMdiaRec media, MessageList* list,
                               int conflict);
int check_PortConflict(BmcOprtKvmRec kvm, BmcOprtMdiaRec media, MessageList* list);
int check_EcoConfigInput(NodeManagerPowerRec rec, MessageList* list);
int check_EcoConfigHighendInput(BmcEcoConfigHighendRec rec, MessageList* list);
int check_BatteryControllerInput(const BatteryControllerSettingRec* rec, MessageList* list);
int check_BiosSerialPortInput(BiosSrlPortRec rec, MessageList* list);
int check_BiosRedirectionInput(BiosConsRedirRec redirection, BiosSrlPortRec ports,
                               MessageList* list);
int check_MonitoringWdtInput(WDTMonitorSetting rec, MessageList* list);
int check_MonitoringShutdownInput(SDMonitorSetting rec, MessageList* list);
int check_AuthenticationKeyInput(const char* key, MessageList* list);
