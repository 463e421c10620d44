#include "common/monitoring_backup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "common/common_log.h"
#include "common/message_list.h"
#include "common/monitoring_registry.h"
#include "common/report_text.h"
#include "common/validate_misc.h"
#include "common/validation_primitives.h"
#include "common/watchdog_driver.h"
#include "platform/files.h"
#include "settings/backup_restore.h"
#include "settings/report_stream.h"
#include "settings/report_system_info.h"

namespace {

constexpr const char* kLabels[kMonitoringItemCount] = {
    "Monitor System Hangs",
    "Timeout (seconds) (WDT)",
    "Interval (seconds) (WDT)",
    "Action at timeout (WDT)",
    "Action after timeout (WDT)",
    "Monitor Shutdown Hangs",
    "Timeout (seconds) (Shutdown)",
    "Action at timeout (Shutdown)",
    "Action after timeout (Shutdown)",
};

constexpr const char* kEnable = "Enable";
constexpr const char* kDisable = "Disable";
constexpr const char* kNone = "None";
constexpr const char* kNmi = "NMI";
constexpr const char* kAfterTimeoutWords[] = {"System", "Reset", "Power off", "Power cycle"};

// Longer lines are not lines of the text: they are ignored whole.
constexpr size_t kMaxLineLength = 1022;

// The words the monitoring pages show for a value: any enable value but 0 is shown checked, and
// an action code beyond the list as "System".
const char* enable_word(uint32_t enable) { return enable != 0 ? kEnable : kDisable; }
const char* nmi_word(uint32_t actions) { return (actions & kActionNmi) != 0 ? kNmi : kNone; }
const char* after_timeout_word(uint32_t actions) {
  const uint32_t index = actions & kActionAfterTimeoutMask;
  return index < std::size(kAfterTimeoutWords) ? kAfterTimeoutWords[index] : kAfterTimeoutWords[0];
}

void put_line(FILE* out, MonitoringItem item, const std::string& value) {
  put_Data(
      report_text::labelled_line(kLabels[item], value, report_text::kMonitoringLabelWidth).c_str(),
      out);
}

// The lines of one block, and where its record takes them.
struct Block {
  MonitoringItem enable;
  MonitoringItem timeout;
  MonitoringItem interval;  // kMonitoringItemCount: the block has none
  MonitoringItem actionAtTimeout;
  MonitoringItem actionAfterTimeout;
};

struct BlockFields {
  uint32_t* enable;
  char* timeoutText;  // 5 bytes each
  char* intervalText;
  uint32_t* actions;
};

constexpr size_t kNumberTextSize = 5;

// The value of a present line as a number text; false when it does not fit the field whole.
bool copy_number(const MonitoringLabel& entry, char* field) {
  if (entry.value.size() >= kNumberTextSize) return false;
  std::memset(field, 0, kNumberTextSize);
  std::memcpy(field, entry.value.data(), entry.value.size());
  return true;
}

int convert_block(const MonitoringLabel* table, const Block& block, const BlockFields& fields) {
  constexpr int kInvalid = 2;
  const MonitoringLabel& enable = table[block.enable];
  if (enable.found) {
    if (enable.value == kEnable) {
      *fields.enable = 1;
    } else if (enable.value == kDisable) {
      *fields.enable = 0;
    } else {
      return kInvalid;
    }
  }
  const bool enabled = *fields.enable == 1;

  struct NumberLine {
    MonitoringItem item;
    char* field;
  };
  // The numbers of a disabled block are neither used nor written, so (as the validators do) only
  // an enabled block's numbers must fit: the writer puts any registry value into the text.
  for (const NumberLine& n : {NumberLine{block.timeout, fields.timeoutText},
                              NumberLine{block.interval, fields.intervalText}}) {
    if (n.item == kMonitoringItemCount || !enabled) continue;
    const MonitoringLabel& entry = table[n.item];
    if (!entry.found || !copy_number(entry, n.field)) return kInvalid;
  }

  const MonitoringLabel& at = table[block.actionAtTimeout];
  if (at.found) {
    if (at.value == kNmi) {
      *fields.actions |= kActionNmi;
    } else if (at.value != kNone) {
      return kInvalid;
    }
  } else if (enabled) {
    return kInvalid;
  }

  const MonitoringLabel& after = table[block.actionAfterTimeout];
  if (after.found) {
    const auto word =
        std::find(std::begin(kAfterTimeoutWords), std::end(kAfterTimeoutWords), after.value);
    if (word == std::end(kAfterTimeoutWords)) return kInvalid;
    *fields.actions += static_cast<uint32_t>(word - std::begin(kAfterTimeoutWords));
  } else if (enabled) {
    return kInvalid;
  }
  return 0;
}

// One line joined from the message list's sentences.
std::string one_line(const char* messages) {
  std::string text(messages);
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

void initMonitoringLabels(MonitoringLabel* table) {
  for (int i = 0; i < kMonitoringItemCount; ++i) table[i] = {kLabels[i], std::string(), 0};
}

int putMonitoringData(FILE* out, int sysinfo) {
  RegistryValueEntry items[] = {
      {0, kMonitoringParametersKey, kWDTEnable},
      {0, kMonitoringParametersKey, kWDTCountValue},
      {0, kMonitoringParametersKey, kWDTPollingTime},
      {0, kMonitoringParametersKey, kWDTTimeoutAction},
      {0, kMonitoringParametersKey, kSDMonitorEnable},
      {0, kMonitoringParametersKey, kSDCountValue},
      {0, kMonitoringParametersKey, kSDTimeoutAction},
  };
  if (getRegistryValues(items, static_cast<int>(std::size(items))) != 0) return 1;
  const uint32_t wdtEnable = items[0].value;
  const uint32_t wdtTimeout = items[1].value;
  const uint32_t wdtInterval = items[2].value;
  const uint32_t wdtActions = items[3].value;
  const uint32_t sdEnable = items[4].value;
  const uint32_t sdTimeout = items[5].value;
  const uint32_t sdAction = items[6].value;

  if (sysinfo == 1) {
    const int result = get_bmcOutputDataSystemInfo(out);
    if (result != 0) return result;
  }

  put_Data(report_text::banner("Monitoring", report_text::kMonitoringBannerWidth).c_str(), out);
  put_Data(report_text::sub_heading("WDT", true).c_str(), out);
  put_line(out, kItemWdtEnable, enable_word(wdtEnable));
  put_line(out, kItemWdtTimeout, std::to_string(wdtTimeout));
  put_line(out, kItemWdtInterval, std::to_string(wdtInterval));
  put_line(out, kItemWdtActionAtTimeout, nmi_word(wdtActions));
  put_line(out, kItemWdtActionAfterTimeout, after_timeout_word(wdtActions));
  // The two blocks of the monitoring text follow each other without an empty line.
  put_Data(report_text::sub_heading("Shutdown", true).c_str(), out);
  put_line(out, kItemSdEnable, enable_word(sdEnable));
  put_line(out, kItemSdTimeout, std::to_string(sdTimeout));
  put_line(out, kItemSdActionAtTimeout, nmi_word(sdAction));
  put_line(out, kItemSdActionAfterTimeout, after_timeout_word(sdAction));
  return 0;
}

int backupMonitoring(const char* path) {
  // The text is made in memory first: the file is only replaced by a whole one, so a backup that
  // cannot read the settings or the system keeps the last good file.
  char* buffer = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&buffer, &size);
  if (memory == nullptr) return 1;
  const int made = putMonitoringData(memory, 1);
  const bool closed = std::fclose(memory) == 0;
  const std::string text = closed && buffer != nullptr ? std::string(buffer, size) : "";
  std::free(buffer);
  if (made != 0 || !closed) return 1;

  FILE* file = nullptr;
  if (file_open(&file, path, "w") != 0) return 1;
  put_Data(text.c_str(), file);
  return file_close(file) == 0 ? 0 : 1;
}

void trimSpace(char* text) {
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  size_t begin = 0;
  while (begin < length && text[begin] == ' ') ++begin;
  size_t end = length;
  while (end > begin && text[end - 1] == ' ') --end;
  std::memmove(text, text + begin, end - begin);
  text[end - begin] = '\0';
}

void parseMonitoringLine(const char* line, MonitoringLabel* table, int count) {
  if (line == nullptr || table == nullptr) return;
  // The label and the value are the first two runs of characters between colons.
  std::string_view rest(line);
  std::string parts[2];
  for (std::string& part : parts) {
    const size_t begin = rest.find_first_not_of(':');
    if (begin == std::string_view::npos) return;
    rest.remove_prefix(begin);
    const size_t end = std::min(rest.find(':'), rest.size());
    part.assign(rest.substr(0, end));
    rest.remove_prefix(end);
    trimSpace(part.data());
    part.resize(std::strlen(part.c_str()));
  }
  for (int i = 0; i < count; ++i) {
    if (parts[0] == table[i].label) {
      table[i].value = parts[1];
      table[i].found = 1;
    }
  }
}

int convertMonitoringData(const MonitoringLabel* table, WDTMonitorSetting* wdt,
                          SDMonitorSetting* sd) {
  const Block wdtBlock = {kItemWdtEnable, kItemWdtTimeout, kItemWdtInterval,
                          kItemWdtActionAtTimeout, kItemWdtActionAfterTimeout};
  const Block sdBlock = {kItemSdEnable, kItemSdTimeout, kMonitoringItemCount,
                         kItemSdActionAtTimeout, kItemSdActionAfterTimeout};
  const int result = convert_block(
      table, wdtBlock, {&wdt->enable, wdt->timeoutText, wdt->intervalText, &wdt->actions});
  if (result != 0) return result;
  return convert_block(table, sdBlock, {&sd->enable, sd->timeoutText, nullptr, &sd->action});
}

int restoreMonitoring(const char* path) {
  MonitoringLabel table[kMonitoringItemCount];
  initMonitoringLabels(table);
  WDTMonitorSetting wdt = {};
  SDMonitorSetting sd = {};

  std::string text;
  switch (settings::read_restore_file(path ? path : "", text)) {
    case platform::files::TextFileStatus::Ok:
      break;
    case platform::files::TextFileStatus::Unreadable:
      COMMON_LOG("Can not open : %s", path ? path : "");
      return kMonitoringRestoreFailed;
    case platform::files::TextFileStatus::Invalid:
      COMMON_LOG("Invalid file : %s", path ? path : "");
      return kMonitoringInvalid;
  }
  std::string_view rest(text);
  while (!rest.empty()) {
    const size_t end = std::min(rest.find('\n'), rest.size());
    if (end <= kMaxLineLength) {
      parseMonitoringLine(std::string(rest.substr(0, end)).c_str(), table, kMonitoringItemCount);
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  bool anyFound = false;
  for (const MonitoringLabel& entry : table) {
    COMMON_LOG("key = [%s]  value = [%s]  flg = [%d]", entry.label, entry.value.c_str(),
               entry.found);
    anyFound = anyFound || entry.found != 0;
  }
  // A text without any monitoring line is no monitoring backup: it must not switch both
  // monitors off.
  if (!anyFound) return kMonitoringInvalid;

  if (convertMonitoringData(table, &wdt, &sd) != 0) return kMonitoringInvalid;

  loadMonitoringLimits(&wdt, &sd);
  MessageList messages = nullptr;
  if (check_MonitoringWdtInput(wdt, &messages) == 0 && wdt.enable == 1) {
    wdt.timeout = static_cast<uint32_t>(decimal_value(wdt.timeoutText));
    wdt.interval = static_cast<uint32_t>(decimal_value(wdt.intervalText));
  }
  if (check_MonitoringShutdownInput(sd, &messages) == 0 && sd.enable == 1) {
    sd.timeout = static_cast<uint32_t>(decimal_value(sd.timeoutText));
  }
  if (messages != nullptr) {
    COMMON_LOG("%s", one_line(messages).c_str());
    free_MessageList(&messages);
    return kMonitoringInvalid;
  }

  if (checkWDTDriver() == 1) return kMonitoringRestoreFailed;

  // The driver gets the pre-timeout the registry holds, as the monitoring page programs it, so a
  // restored setting runs as the same setting applied on the page: with 0 an NMI chosen at
  // timeout would come together with the action after it. A missing value gives 0.
  RegistryValueEntry preTimeout = {0, kMonitoringParametersKey, kWDTPreTimeoutInterval};
  getRegistryValues(&preTimeout, 1);
  wdt.preTimeout = preTimeout.value;
  if (storeWDTMonitorSetting(wdt) != 0) return kMonitoringRestoreFailed;
  if (storeSDMonitorSetting(sd) != 0) return kMonitoringRestoreFailed;
  return kMonitoringRestored;
}

extern "C" int get_bmcOutputDataMonitoring(FILE* out) {
  const int result = get_bmcOutputDataSystemInfo(out);
  int monitoring = checkWDTDriver();
  if (monitoring == 0) monitoring = putMonitoringData(out, 0);
  if (monitoring != 0) {
    put_Data(report_text::banner("Monitoring", report_text::kMonitoringBannerWidth).c_str(), out);
    put_Data("Get Monitoring information was failed.\n", out);
  }
  return result | monitoring;
}
