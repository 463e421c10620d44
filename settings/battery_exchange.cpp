/*
 * Fills the battery page's controller record and the first entry of its pack record. Both
 * functions clear the record and then chain their reads so that a failure skips the later ones,
 * whose fields stay zero; a missing pack is the one failure that does not stop the chain at once.
 * Single items are fetched by item number through two helpers that check the field size while
 * compiling.
 */
#include "settings/battery_exchange.h"

#include <cstring>

#include "engine/battery.h"

namespace {

constexpr uint32_t kPackNotMounted = 3;

template <size_t N>
int read_number(char (&field)[N], uint8_t item) {
  static_assert(N == sizeof BatteryControllerInfoRec{}.ratedCapacity,
                "numeric items fill six bytes");
  return get_BatteryNumInfo(field, &item);
}

// Nine bytes hold the eight characters and a closing NUL.
template <size_t N>
int read_string(char (&field)[N], uint8_t item) {
  static_assert(N >= 9, "string items are 8 characters");
  return get_BatteryStrInfo(field, &item);
}

}  // namespace

int get_BatteryControllerInfo(BatteryControllerInfoRec* rec) {
  std::memset(rec, 0, sizeof *rec);
  int result = get_BatteryControllerFWInfo(rec);
  if (result == 0) result = get_BatteryControllerPowerInfo(rec);
  if (result == 0) result = get_BatteryControllerApproxInfo(rec);
  if (result == 0) result = read_number(rec->ratedCapacity, 0x0C);
  if (result == 0) result = read_string(rec->manufacturer, 0x10);
  if (result == 0) result = read_string(rec->device, 0x11);
  if (result == 0) result = read_string(rec->batteryType, 0x12);
  return result;
}

// Without a pack the status read fails, but charge, voltage and current are still read; the
// pack's items are not.
int get_BatteryPackInfo(BatteryPackInfoRec* rec) {
  std::memset(rec, 0, sizeof *rec);
  BatteryPackEntry& pack = rec->pack[0];
  const int status = get_BatteryPackStatusInfo(rec);
  // pack.status is looked at even though the read failed, because it tells a missing pack, 3, from
  // a real failure.
  if (status != 0 && pack.status != kPackNotMounted) return status;
  int result = get_BatteryPackChargeInfo(rec);
  if (result == 0) result = get_BatteryPackVoltageInfo(rec);
  if (result == 0) result = get_BatteryPackCurrentInfo(rec);
  // For a missing pack the status result is returned, even if one of the three reads above failed
  // too.
  if (status != 0) return status;
  if (result != 0) return result;
  result = read_number(pack.ratedCapacity, 0x5B);
  if (result == 0) result = read_number(pack.workingHours, 0x62);
  if (result == 0) result = read_number(pack.rechargedCount, 0x5E);
  if (result == 0) result = read_number(pack.fullChargedCount, 0x63);
  if (result == 0) result = read_string(pack.manufacturer, 0x5F);
  if (result == 0) result = read_string(pack.model, 0x60);
  if (result == 0) result = read_string(pack.batteryType, 0x61);
  return result;
}
