/*
 * Reads and writes the monitoring settings as registry DWORDs, moving them to and from the two
 * setting records. The load calls ask the watchdog driver first, then fill a record from a list of
 * entries whose initial values serve as fallbacks. The store calls turn a record into an ordered
 * list of writes, and the watchdog one programs the driver only after the whole list is written.
 * For undoing, the old value is read before each write, and the record of replaced values also
 * shows how far the writing got.
 */
#include "common/monitoring_registry.h"

#include <iterator>
#include <optional>
#include <vector>

#include "common/common_log.h"
#include "common/watchdog_driver.h"
#include "platform/registry.h"

namespace {

using platform::registry::Key;
using platform::registry::Status;

struct Write {
  const char* name;
  uint32_t value;
};

// The value each write replaced; none when it did not exist.
struct Replaced {
  // The pointer is kept without copying the text, so the name must outlive the list; the names
  // written here are constants from the header.
  const char* name;
  std::optional<uint32_t> value;
};

// A key that does not open and a value that cannot be read both come back as nullopt, so callers
// cannot tell them apart.
std::optional<uint32_t> read_dword(const char* key, const char* name) {
  Key k;
  uint32_t value = 0;
  if (Key::open(key, k) != Status::Ok || k.get_dword(name, value) != Status::Ok) {
    return std::nullopt;
  }
  return value;
}

// Writes the values in order under the Parameters key, stopping at the first failure; what each
// successful write replaced is added to replaced. 0 all written; 1 failed.
int write_settings(const std::vector<Write>& writes, std::vector<Replaced>& replaced) {
  for (const Write& w : writes) {
    // Must come before the write, which destroys the old value.
    const std::optional<uint32_t> before = read_dword(kMonitoringParametersKey, w.name);
    if (setRegstory(kMonitoringParametersKey, w.name, w.value) != 0) return 1;
    // Added only after a successful write, so the size of the list is the number of values
    // changed. storeWDTMonitorSetting relies on that count.
    replaced.push_back({w.name, before});
  }
  return 0;
}

// Undoes the writes last to first, so the enable value, written first, is the last to return. A
// value that had not been there is deleted rather than set to 0.
void put_back(const std::vector<Replaced>& replaced) {
  Key k;
  if (Key::open(kMonitoringParametersKey, k) != Status::Ok) return;
  for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
    if (it->value) {
      k.set_dword(it->name, *it->value);
    } else {
      k.delete_value(it->name);
    }
  }
}

// The presets are loaded as the entries' values, so a failed read needs no handling: without a
// readable WDTCountValueMax, timeoutMax becomes 600. The assignments below go by index and must
// follow the order of the list.
void read_wdt_limits(WDTMonitorSetting* rec) {
  RegistryValueEntry items[] = {
      {kWDTCountValueMaxPreset, kMonitoringLimitsKey, kWDTCountValueMax},
      {kWDTCountValueMinPreset, kMonitoringLimitsKey, kWDTCountValueMin},
      {kWDTPollingTimeMaxPreset, kMonitoringLimitsKey, kWDTPollingTimeMax},
      {kWDTPollingTimeMinPreset, kMonitoringLimitsKey, kWDTPollingTimeMin},
  };
  getRegistryValues(items, static_cast<int>(std::size(items)));
  rec->timeoutMax = items[0].value;
  rec->timeoutMin = items[1].value;
  rec->intervalMax = items[2].value;
  rec->intervalMin = items[3].value;
}

void read_sd_limits(SDMonitorSetting* rec) {
  RegistryValueEntry items[] = {
      {kSDCountValueMaxPreset, kMonitoringLimitsKey, kSDCountValueMax},
      {kSDCountValueMinPreset, kMonitoringLimitsKey, kSDCountValueMin},
  };
  getRegistryValues(items, static_cast<int>(std::size(items)));
  rec->timeoutMax = items[0].value;
  rec->timeoutMin = items[1].value;
}

}  // namespace

// The key is opened anew for each entry, so one list may mix keys. A failure is remembered but
// does not end the loop, and an empty list gives 0.
int getRegistryValues(RegistryValueEntry* entries, int count) {
  int result = 0;
  for (int i = 0; i < count; ++i) {
    const std::optional<uint32_t> value = read_dword(entries[i].key, entries[i].name);
    if (value) {
      entries[i].value = *value;
    } else {
      result = 1;
    }
  }
  return result;
}

// The value is logged as signed, so 0xFFFFFFFF appears as -1.
int setRegstory(const char* key, const char* name, uint32_t value) {
  Key k;
  if (Key::open(key, k) != Status::Ok || k.set_dword(name, value) != Status::Ok) {
    COMMON_LOG("setRegistory() error. key:[%s] value:[%d]", key, static_cast<int>(value));
    return 1;
  }
  return 0;
}

// When the driver check gives 1, the record is left untouched, limits included. Otherwise the
// result of the reads is ignored, and a missing setting simply loads as 0.
int loadWDTMonitorSetting(WDTMonitorSetting* rec) {
  if (checkWDTDriver() == 1) return 1;
  RegistryValueEntry items[] = {
      {0, kMonitoringParametersKey, kWDTEnable},
      {0, kMonitoringParametersKey, kWDTCountValue},
      {0, kMonitoringParametersKey, kWDTPollingTime},
      {0, kMonitoringParametersKey, kWDTTimeoutAction},
      {0, kMonitoringParametersKey, kWDTPreTimeoutInterval},
  };
  getRegistryValues(items, static_cast<int>(std::size(items)));
  rec->enable = items[0].value;
  rec->timeout = items[1].value;
  rec->interval = items[2].value;
  rec->actions = items[3].value;
  rec->preTimeout = items[4].value;
  read_wdt_limits(rec);
  return 0;
}

int loadSDMonitorSetting(SDMonitorSetting* rec) {
  if (checkWDTDriver() == 1) return 1;
  RegistryValueEntry items[] = {
      {0, kMonitoringParametersKey, kSDMonitorEnable},
      {0, kMonitoringParametersKey, kSDCountValue},
      {0, kMonitoringParametersKey, kSDTimeoutAction},
  };
  getRegistryValues(items, static_cast<int>(std::size(items)));
  rec->enable = items[0].value;
  rec->timeout = items[1].value;
  rec->action = items[2].value;
  read_sd_limits(rec);
  return 0;
}

// Changes only the limit fields and does not ask the driver, so a restore can call it on records
// already filled from the text.
void loadMonitoringLimits(WDTMonitorSetting* wdt, SDMonitorSetting* sd) {
  read_wdt_limits(wdt);
  read_sd_limits(sd);
}

int storeWDTMonitorSetting(const WDTMonitorSetting& rec) {
  std::vector<Write> writes = {{kWDTEnable, rec.enable}};
  // Any enable value but 1 writes the enable value alone, so the stored timeout, interval and
  // actions survive while monitoring is off.
  if (rec.enable == 1) {
    writes.push_back({kWDTCountValue, rec.timeout});
    writes.push_back({kWDTPollingTime, rec.interval});
    writes.push_back({kWDTTimeoutAction, rec.actions});
  }
  std::vector<Replaced> replaced;
  // The && keeps the driver from being programmed when a write has failed.
  if (write_settings(writes, replaced) == 0 && setWDTDriver(rec) == 0) return 0;

  put_back(replaced);
  // An enabled record has four writes. If the third fails, two were replaced, and 2 != 4 skips
  // this block because the driver was never reached.
  if (replaced.size() == writes.size()) {
    // The driver failed after every value was written: program it again with the settings the
    // registry holds once more (a failed start may have left the new countdown in it).
    WDTMonitorSetting previous = rec;
    RegistryValueEntry items[] = {
        {0, kMonitoringParametersKey, kWDTEnable},
        {0, kMonitoringParametersKey, kWDTCountValue},
        {0, kMonitoringParametersKey, kWDTTimeoutAction},
    };
    getRegistryValues(items, static_cast<int>(std::size(items)));
    previous.enable = items[0].value;
    previous.timeout = items[1].value;
    previous.actions = items[2].value;
    setWDTDriver(previous);
  }
  return 1;
}

// Programs no driver; the values only go to the registry, enable first. As with the watchdog
// record, a disabled one leaves the other stored values alone.
int storeSDMonitorSetting(const SDMonitorSetting& rec) {
  std::vector<Write> writes = {{kSDMonitorEnable, rec.enable}};
  if (rec.enable == 1) {
    writes.push_back({kSDCountValue, rec.timeout});
    writes.push_back({kSDTimeoutAction, rec.action});
  }
  std::vector<Replaced> replaced;
  return write_settings(writes, replaced);
}
