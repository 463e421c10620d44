#pragma once
// What the main dialog, its pages and the status dialogs share: the data sets a status dialog
// loads or stores (PageKind), the modes of the status dialog and of the page table
// (CommonDlgMode), the results its workers report (PageResult), and the page messages.
#include <cstdint>

#include "platform/ui/constants.h"

enum PageKind : int {
  PK_MISC = 0,
  PK_NET_PROP = 1,
  PK_NET_SERVICE = 2,
  PK_USER_ACCOUNT = 3,
  PK_AD_PROP = 4,
  PK_AD_GROUP = 5,
  PK_LDAP_PROP = 6,
  PK_LDAP_GROUP = 7,
  PK_MAIL_ALERT = 8,
  PK_SNMP_ALERT = 10,
  PK_OPERATION = 11,
  PK_CONTROL = 12,
  PK_ECO_INFO = 13,
  PK_ECO_CONFIG = 14,
  PK_SYSTEM_BIOS = 15,
  PK_BATTERY_INFO = 16,
  PK_BATTERY_CONTROLLER = 17,
  PK_WDT = 18,
  PK_SHUTDOWN = 19,
  PK_NONE = 20,
  PK_NET_PROP_DUAL = 21,
  PK_SNMP_ALERT_HIGHEND = 22,
  PK_SYSTEM_BIOS_NOBASIC = 23,
  PK_ECO_CONFIG_HIGHEND = 24,
  PK_ECO_INFO_HIGHEND = 25,
  PK_EXT_FAULT = 26,
  PK_EXT_DIAGNOSTICS = 27,
  PK_EXT_CONFIG = 28,
  PK_NET_PROP_NOPILOT = 29,
  PK_SNMP_ALERT_NOPILOT = 30,
};

enum CommonDlgMode : int {
  COMMON_GET = 0,
  COMMON_SET = 1,
  COMMON_BACKUP = 2,
  COMMON_RESTORE = 3,
  COMMON_TEST = 4,
  COMMON_INIT = 5,
  COMMON_NONE = 6,
};

// What a status dialog's worker reports: the library's results pass through as they are, the
// workers add the watchdog and BIOS ones. The status dialog picks its message by these, the main
// dialog enables a page only on PR_DONE, start-up opens the main dialog only on PR_DONE.
enum PageResult : int {
  PR_CAP_LEFT_OFF = -3,  // the ECO store failed and left a power cap off that was on
  PR_NOT_TARGET = -2,    // start-up only: the machine is not one this program sets up
  PR_FAILED = -1,
  PR_DONE = 0,             // loaded or stored
  PR_BUSY = 1,             // the BMC is busy with another configuration transfer
  PR_BIOS_UNREADABLE = 2,  // the miscellaneous settings without the BIOS's standby power save
  PR_WDT_DRIVER_MISSING = 3,
  PR_BIOS_NOT_INITIALISED = 4,
  PR_BIOS_CHANGING = 5,  // another program holds the BIOS change guard
};

constexpr uint32_t WM_PAGE_SHOW = platform::ui::WM_USER + 0x10;
constexpr uint32_t WM_PAGE_DEFAULT = platform::ui::WM_USER + 0x11;
constexpr uint32_t WM_PAGE_STORE = platform::ui::WM_USER + 0x12;
constexpr uint32_t WM_PAGE_TEST = platform::ui::WM_USER + 0x13;
constexpr uint32_t WM_PAGE_ENABLE = platform::ui::WM_USER + 0x14;
constexpr uint32_t WM_GET_RESULT = platform::ui::WM_USER + 0x15;
