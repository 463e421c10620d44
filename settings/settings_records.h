#pragma once
// The fixed settings records that the program and the library exchange. Both deliverables are
// built from these declarations, so field order and widths are the same on either side.
// Switches are stored inverted (0 = on) unless a field says otherwise; numbers a page edits are
// decimal texts; texts are zero-terminated within their widths (the IPv6 prefix excepted).
// A field that can hold -1 (could not be read) or -2 (not supported) is signed.
#include <cstdint>

// ---- Basic and network settings ----

struct BmcMiscRec {
  char delay[4];
  char password[20];
  uint32_t pefOff;
  uint32_t valid;
  uint32_t redirValid;
  uint32_t fullBehavior;  // 0 STOP, 1 CLEAR, 2 OVERWRITE
  uint32_t acLink;        // 0 POWEROFF, 1 LASTSTATE, 2 POWERON
  int32_t randomDelay;    // 0 random, 1 fixed delay, -2 no random-delay support
  uint32_t delayTime;     // smallest delay the machine accepts, seconds
  int32_t standbyPwSv;    // 0 on, 1 off, -1 unreadable, -2 unsupported
};
static_assert(sizeof(BmcMiscRec) == 56);

struct LinkTypeEntry {
  char label[33];
  char key[16];
};
static_assert(sizeof(LinkTypeEntry) == 49);

struct BmcNetPropRec {
  char ip[16];
  char mask[16];
  char gw[16];
  char dns[16];
  char host[256];
  char domain[256];
  char mac[18];
  char addrList[256];
  char guid[48];
  char dhcpClientId[66];
  uint32_t sharedLanUnsupported;
  uint32_t dhcpOff;
  uint32_t ddnsOff;
  uint32_t linkTypeIndex;
  uint32_t sharedLan;   // not inverted: 1 = shared LAN
  uint32_t filterType;  // 0 DISABLE, 1 ALLOW, 2 DENY
  uint32_t ipv4DhcpDefaultOff;
  uint32_t networkEnable;
  LinkTypeEntry linkTypes[9];
};
static_assert(sizeof(BmcNetPropRec) == 1440);

struct BmcNetIPv6PropRec {
  char staticAddr[40];
  char prefix[3];  // terminated only when shorter than 3 characters
  char gw[40];
  char linkLocal[47];
  char global[47];
  char dns[40];
  uint32_t valid;
  uint32_t staticConfig;  // 1 = address, prefix and gateway set by hand
  uint32_t dnsMode;       // 1 = the BMC reports no IPv6 DNS server
};
static_assert(sizeof(BmcNetIPv6PropRec) == 232);

struct BmcNetTmsetRec {
  char ntp[48];
  uint32_t valid;
  uint32_t interval;  // 0 HOUR, 1 DAY, 2 WEEK, 3 MONTH
  uint32_t zone;      // index in the time-zone table; 134 when the BMC's zone is not in it
};
static_assert(sizeof(BmcNetTmsetRec) == 60);

struct BmcNetSrvcRec {
  char http[6];
  char https[6];
  char ssh[6];
  uint32_t httpValid;
  uint32_t httpsValid;
  uint32_t sshValid;
};
static_assert(sizeof(BmcNetSrvcRec) == 32);

// ---- Users, Active Directory and LDAP ----

struct BmcUsrAcctRec {
  char name[16];
  char password[20];
  char confirm[20];
  uint32_t disabled;
  uint32_t privilege;  // 0 ADMINISTRATOR, 1 OPERATOR, 2 USER
};
static_assert(sizeof(BmcUsrAcctRec) == 64);

struct BmcUsrActdPropRec {
  char domain[256];
  char timeout[4];
  char dc[3][16];
  char user[65];
  char password[128];
  uint32_t valid;
  uint32_t dcEmpty[3];  // 1 = that domain controller is not in use
};
static_assert(sizeof(BmcUsrActdPropRec) == 520);

struct BmcUsrActdGrpRec {
  char name[256];
  char domain[256];
  uint32_t privilege;
};
static_assert(sizeof(BmcUsrActdGrpRec) == 516);

struct BmcUsrLdapPropRec {
  char addr[16];
  char port[6];
  char searchBase[64];  // the document allows 63 characters; the field holds them all
  char bindDomain[64];
  char bindPassword[32];
  uint32_t valid;
};
static_assert(sizeof(BmcUsrLdapPropRec) == 188);

struct BmcUsrLdapGrpRec {
  char name[256];
  char searchBase[64];
  uint32_t privilege;
};
static_assert(sizeof(BmcUsrLdapGrpRec) == 324);

// ---- Alerts ----

struct BmcAltMailRec {
  char timeout[4];
  char to[3][256];
  char from[256];
  char replyTo[256];
  char subject[64];
  uint32_t valid;
  uint32_t toValid[3];
  uint32_t severity;
  uint32_t xPriority;
  uint32_t dateFormat;  // 0 MMDDYYYY, 1 DDMMYYYY, 2 YYYYMMDD
};
static_assert(sizeof(BmcAltMailRec) == 1376);

struct BmcAltSmtpRec {
  char server[256];
  char port[6];
  char user[65];
  char password[21];
  uint32_t auth;
  uint32_t authMd5;
  uint32_t authLogin;
  uint32_t authPlain;
  uint32_t ipv6Support;  // 0 = the BMC accepts an IPv6 server address
};
static_assert(sizeof(BmcAltSmtpRec) == 368);

struct BmcAltSnmpRec {
  char name[17];
  char community[17];
  char retry[2];
  char timeout[3];
  uint32_t valid;
  uint32_t acknowledge;
  uint32_t process;  // not inverted: 1 ALL, 0 ONE
  char dst[3][16];
  uint32_t dstValid[3];
};
static_assert(sizeof(BmcAltSnmpRec) == 112);

struct BmcAltSnmpNoPilotDeviceRec {
  BmcAltSnmpRec current;
  BmcAltSnmpRec saved;
};
static_assert(sizeof(BmcAltSnmpNoPilotDeviceRec) == 224);

// Alert policies: severity columns 0 Error, 1 Warning, 2 Information; receiver tables 0 to 2
// the mail receivers To 1 to 3, table 3 the SNMP receivers. Each table has kAlertPolicyRows
// slots; a machine's sensor list fills the first 47, 36 or 19 of them.
inline constexpr int kAlertPolicyRows = 47;
inline constexpr int kAlertPolicyTables = 4;

struct AlertPolicyEntry {
  uint32_t eventType;
  uint32_t sensorType;
  uint32_t notSupported[3];  // 1 when the column does not apply to the row
  int32_t* flags;            // the row's three flags in its receiver's flag block
};

// One receiver's flag block for a list of N rows: the policy level (0 CRITICAL, 1 NONCRITICAL,
// 2 INFO, 3 INDIVIDUAL), then per row and column 0 on, 1 off, -2 not listed by the BMC. The four
// blocks of a set lie one after the other.
template <int N>
struct AlertPolicyFlagsOf {
  uint32_t level;
  int32_t flags[N][3];
};
using AlertPolicyFlags = AlertPolicyFlagsOf<47>;
using AlertPolicyFlagsHighend = AlertPolicyFlagsOf<36>;
using AlertPolicyFlagsFt = AlertPolicyFlagsOf<19>;
static_assert(sizeof(AlertPolicyFlags) == 4 + 47 * 12);
static_assert(sizeof(AlertPolicyFlagsHighend) == 4 + 36 * 12);

// ---- Operation and power capping ----

struct BmcOprtKvmRec {
  char port[6];
  char portEnc[6];
  uint32_t encrypt;
  uint32_t cursor;      // 1 DOUBLE, 0 SINGLE
  uint32_t coordinate;  // 1 ABSOLUTE, 0 RELATIVE
  uint32_t kbType;      // 0 JP, 1 EN, 2 FR, 3 DE
};
static_assert(sizeof(BmcOprtKvmRec) == 28);

struct BmcOprtMdiaRec {
  char port[6];
  char portEnc[6];
  uint32_t encrypt;
};
static_assert(sizeof(BmcOprtMdiaRec) == 16);

struct BmcEcoConfigHighendRec {
  char current[6];
  char min[6];
  char max[6];
  char minCopy[6];
  char limit[6];
  char cap[6];
  uint32_t proactive;
};
static_assert(sizeof(BmcEcoConfigHighendRec) == 40);

// The extended functions, each an array of the current, next and default sets.
struct BmcExtFaultRec {
  uint32_t degradedBoot;
  uint32_t failingUnit;
  uint32_t frb2;
};
static_assert(sizeof(BmcExtFaultRec) == 12);

struct BmcExtDiagnosticsRec {
  uint32_t periodicDiagnosis;
};
static_assert(sizeof(BmcExtDiagnosticsRec) == 4);

// Not inverted: the document's numbers as they stand.
struct BmcExtConfigRec {
  uint32_t masterClk;
  uint32_t sparePcie;
};
static_assert(sizeof(BmcExtConfigRec) == 8);

struct NodeManagerPowerRec {
  char paPower[6];
  char paTime[4];
  char pnPower[6];
  char pnTime[4];
  char cores[4];
  char powerMin[6];
  char powerMax[6];
  char timeMin[4];
  char timeMax[4];
  uint32_t paOff;
  uint32_t pnOff;
  uint32_t coresOff;
  uint32_t safeCapOff;
  int32_t coresMode;   // -1 when the policy is missing
  int32_t paShutdown;  // -1 when the policy is missing
  uint32_t maxCores;   // kMaxCoresNone when no core count was found; coresOffered reads it
  uint32_t paMissing;
  uint32_t pnMissing;
  uint32_t coresMissing;
  uint32_t safeCapMissing;
};
static_assert(sizeof(NodeManagerPowerRec) == 88);

// maxCores when the BMC reported no core count.
inline constexpr uint32_t kMaxCoresNone = UINT32_MAX;
// The boot-time policy carries the cores to disable in 7 bits (cores * 2 + mode in one byte).
inline constexpr uint32_t kCoresFieldMax = 127;
// How many cores a stored maxCores offers to disable: none when no count was found, and never
// more than the policy carries. The page's range, its check and the writer all ask this.
constexpr uint32_t coresOffered(uint32_t maxCores) {
  if (maxCores == kMaxCoresNone) return 0;
  return maxCores < kCoresFieldMax ? maxCores : kCoresFieldMax;
}

// The ECO information page: the power capping LED state (0 disabled, 1 working, 2 enabled,
// 3 invalid) and the power (watts), CPU and memory throttling (percent) statistics as texts.
struct EcoStatusRec {
  uint8_t ledStatus;
  char powerCurrent[6];
  char powerMaximum[6];
  char powerMinimum[6];
  char powerAverage[6];
  char cpuCurrent[6];
  char cpuMaximum[6];
  char cpuMinimum[6];
  char cpuAverage[6];
  char memCurrent[6];
  char memMaximum[6];
  char memMinimum[6];
  char memAverage[6];
};
static_assert(sizeof(EcoStatusRec) == 73);

// ---- Battery ----

struct BatteryControllerSettingValues {
  char shutdownDelay[4];
  char turnOffDelay[6];
  char bootTimeout[6];
  uint32_t shutdownOff;
  uint32_t bootOff;
};
static_assert(sizeof(BatteryControllerSettingValues) == 24);

// The page's fields, then the values as read, which the page keeps while fields are disabled.
struct BatteryControllerSettingRec {
  char shutdownDelay[4];
  char turnOffDelay[6];
  char bootTimeout[6];
  uint32_t shutdownOff;
  uint32_t bootOff;
  BatteryControllerSettingValues saved;
};
static_assert(sizeof(BatteryControllerSettingRec) == 48);

// The battery information page: controller and pack information as texts.
struct BatteryControllerInfoRec {
  char manufacturer[9];
  char device[9];
  char firmware[6];
  char batteryType[9];
  char backupTimeCurrent[8];  // "min:sec", "-" when the controller reports none
  char backupTimeMaximum[8];
  char ratedCapacity[6];
  char ratedPower[6];
  char peakVa[6];
  char chargePower[6];
};
static_assert(sizeof(BatteryControllerInfoRec) == 73);

struct BatteryPackEntry {
  char chargePercent[6];
  char remainingCharge[11];
  char fullChargeCapacity[6];
  char ratedCapacity[6];
  char voltage[11];
  char current[12];
  char manufacturer[9];
  char model[24];
  char batteryType[9];
  char workingHours[6];
  char rechargedCount[6];
  char fullChargedCount[6];
  uint32_t status;        // 0 normal, 1 warning, 2 error, 3 not mounted
  uint32_t chargeStatus;  // 0 charging, 1 fully charged, 2 discharging, 3 unknown
  uint32_t replacement;   // 0 needed, 1 not needed
};
static_assert(sizeof(BatteryPackEntry) == 124);

// Two pack entries; only the first is filled.
struct BatteryPackInfoRec {
  BatteryPackEntry pack[2];
};
static_assert(sizeof(BatteryPackInfoRec) == 248);

// A BMC user registered for the management console.
struct CorvaneMngRec {
  char password[17];
  char name[17];
  uint32_t userId;
  uint32_t channel;
};
static_assert(sizeof(CorvaneMngRec) == 44);

// ---- BIOS (one block of current, after-reboot or default values) ----

struct BiosBasicRec {
  uint32_t postErrorPause;      // 0 enabled, 1 disabled
  uint32_t cliSetup;            // 0 enabled, 1 disabled
  uint32_t memoryError;         // 0 halt, 1 boot
  int32_t standbyPowerSave;     // 0 enabled, 1 disabled, -2 no power control
  uint32_t advancedFanControl;  // 0 enabled, 1 disabled
};
static_assert(sizeof(BiosBasicRec) == 20);

struct BiosSrlPortRec {
  uint32_t serialA;  // 0 enabled, 1 disabled
  uint32_t baseA;    // 0 3F8h, 1 2F8h, 2 3E8h, 3 2E8h
  uint32_t irqA;     // 0 IRQ 3, 1 IRQ 4
  uint32_t serialB;
  uint32_t baseB;
  uint32_t irqB;
};
static_assert(sizeof(BiosSrlPortRec) == 24);

struct BiosConsRedirRec {
  uint32_t redirectionPort;  // 0 disabled, 1 serial port A, 2 serial port B
  uint32_t terminalType;
  uint32_t baudRate;
  uint32_t dataBits;
  uint32_t stopBits;
  uint32_t parity;
  uint32_t flowControl;
  uint32_t continueAfterPost;
};
static_assert(sizeof(BiosConsRedirRec) == 32);

// ---- Hang monitoring (registry values of the reliability service) ----

struct WDTMonitorSetting {
  uint32_t enable;      // 1 = on (not inverted)
  uint32_t actions;     // bit 5 NMI at pre-timeout; bits 0-3 action after timeout
  uint32_t preTimeout;  // seconds
  uint32_t interval;    // seconds
  uint32_t timeout;     // seconds
  char timeoutText[5];
  char intervalText[5];
  uint32_t timeoutMin;
  uint32_t timeoutMax;
  uint32_t intervalMin;
  uint32_t intervalMax;
};
static_assert(sizeof(WDTMonitorSetting) == 48);

struct SDMonitorSetting {
  uint32_t enable;   // 1 = on (not inverted)
  uint32_t timeout;  // seconds
  char timeoutText[5];
  uint32_t action;
  uint32_t timeoutMin;
  uint32_t timeoutMax;
};
static_assert(sizeof(SDMonitorSetting) == 28);
