#pragma once
// What the main dialog, its pages and the status dialogs share: the data sets a status dialog
// loads or stores (PageKind), the modes of the status dialog and of the page table
// (CommonDlgMode), and the page messages.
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

constexpr uint32_t WM_PAGE_SHOW = platform::ui::WM_USER + 0x10;
constexpr uint32_t WM_PAGE_DEFAULT = platform::ui::WM_USER + 0x11;
constexpr uint32_t WM_PAGE_STORE = platform::ui::WM_USER + 0x12;
constexpr uint32_t WM_PAGE_TEST = platform::ui::WM_USER + 0x13;
constexpr uint32_t WM_PAGE_ENABLE = platform::ui::WM_USER + 0x14;
constexpr uint32_t WM_GET_RESULT = platform::ui::WM_USER + 0x15;
