// The SNMP alert settings that travel as standard PEF and LAN alert parameters rather than in
// the alert document.
#include <cstring>

#include "engine/lan_parameters.h"
#include "engine/pef_commands.h"
#include "settings/alert_exchange.h"

namespace {

constexpr uint8_t kReceivers = 3;
constexpr uint8_t kFirstPefEntry = 13;       // + receiver n (1 to 3)
constexpr uint8_t kFirstLanDestination = 12;  // + receiver n
constexpr uint8_t kMcChannel = 1;

// Keeps the first failure of a sequence.
struct FirstFailure {
  int result = 0;
  bool keep(int r) {
    if (result == 0) result = r;
    return r == 0;
  }
};

}  // namespace

int get_bmcAltSnmpNoPilotDevice(BmcAltSnmpNoPilotDeviceRec* rec, uint8_t channel) {
  std::memset(rec, 0, sizeof *rec);
  BmcAltSnmpRec& current = rec->current;
  const int result = get_LanConfigAlertDestType(&current.acknowledge, current.timeout,
                                                current.retry, channel, 1);
  if (result != 0) return result;
  rec->saved.acknowledge = current.acknowledge;
  std::memcpy(rec->saved.timeout, current.timeout, sizeof current.timeout);
  std::memcpy(rec->saved.retry, current.retry, sizeof current.retry);
  return 0;
}

int set_bmcAltSnmpNoPilotDevice(BmcAltSnmpNoPilotDeviceRec* rec, uint8_t channel) {
  FirstFailure failure;
  uint8_t progress = 0;
  if (!failure.keep(get_LanConfigProgress(&progress, channel))) return failure.result;
  if (!failure.keep(set_LanConfigProgress(progress | 1, channel))) return failure.result;
  // With acknowledgement off, the timeout and retry count go back as they were read.
  const BmcAltSnmpRec& values = rec->current.acknowledge == 0 ? rec->current : rec->saved;
  failure.keep(set_LanConfigAlertDestType(&rec->current.acknowledge, values.timeout,
                                          values.retry, channel));
  failure.keep(set_LanConfigProgress(progress, channel));
  return failure.result;
}

int get_bmcAltSnmpMc(BmcAltSnmpRec* rec) {
  std::memset(rec, 0, sizeof *rec);
  for (uint8_t n = 1; n <= kReceivers; ++n) {
    int result = get_PefConfigAlert(kFirstPefEntry + n, &rec->dstValid[n - 1]);
    if (result == 0) result = get_LanConfigIpAddr(kFirstLanDestination + n, kMcChannel, rec->dst[n - 1]);
    if (result != 0) return result;
  }
  return 0;
}

int set_bmcAltSnmpMc(BmcAltSnmpRec* rec) {
  FirstFailure failure;
  uint8_t progress = 0;
  if (!failure.keep(get_PefConfigProgress(&progress))) return failure.result;
  if (!failure.keep(set_PefConfigProgress(progress | 1))) return failure.result;
  [&] {
    if (!failure.keep(set_PefConfigControl(1)) || !failure.keep(set_PefConfigActionGlobalControl()) ||
        !failure.keep(set_PefConfigSystemGUID())) {
      return;
    }
    for (uint8_t n = 1; n <= kReceivers; ++n) {
      const uint8_t entry = kFirstPefEntry + n;
      // Channel in the high nibble, destination in the low one.
      const uint8_t channelDestination = (kMcChannel << 4) | (kFirstLanDestination + n);
      if (!failure.keep(set_PefConfigEventFilterTableMc(entry, rec->dstValid[n - 1])) ||
          !failure.keep(set_PefConfigAlertPolicyTableMc(entry, channelDestination,
                                                        rec->dstValid[n - 1]))) {
        return;
      }
    }
  }();
  failure.keep(set_PefConfigProgress(progress));
  if (failure.result != 0) return failure.result;

  // Receivers that are off keep their LAN destinations as they are.
  bool marked = false;
  uint8_t lanProgress = 0;
  for (uint8_t n = 1; n <= kReceivers; ++n) {
    if (rec->dstValid[n - 1] != 0) continue;
    if (!marked) {
      if (!failure.keep(get_LanConfigProgress(&lanProgress, kMcChannel)) ||
          !failure.keep(set_LanConfigProgress(lanProgress | 1, kMcChannel))) {
        break;
      }
      marked = true;
    }
    const uint8_t destination = kFirstLanDestination + n;
    if (!failure.keep(set_LanConfigDstTypeMc(destination)) ||
        !failure.keep(set_LanConfigDstAddrMc(destination, rec->dst[n - 1]))) {
      break;
    }
  }
  if (marked) failure.keep(set_LanConfigProgress(lanProgress, kMcChannel));
  return failure.result;
}
