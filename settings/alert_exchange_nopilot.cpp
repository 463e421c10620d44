// The SNMP alert settings that travel as standard PEF and LAN alert parameters rather than in
// the alert document.
#include <cstring>

#include "engine/lan_parameters.h"
#include "engine/pef_commands.h"
#include "engine/set_in_progress.h"
#include "settings/alert_exchange.h"

namespace {

constexpr uint8_t kReceivers = 3;
// Receiver 2, for example, uses PEF entry 15 and LAN destination 14.
constexpr uint8_t kFirstPefEntry = 13;        // + receiver n (1 to 3)
constexpr uint8_t kFirstLanDestination = 12;  // + receiver n
constexpr uint8_t kMcChannel = 1;

}  // namespace

// One read fills both halves of the record: `current` is what the caller edits, `saved` keeps what
// the channel held so that the setter can send it back. If the read fails, `saved` stays zero.
int get_bmcAltSnmpNoPilotDevice(BmcAltSnmpNoPilotDeviceRec* rec, uint8_t channel) {
  std::memset(rec, 0, sizeof *rec);
  BmcAltSnmpRec& current = rec->current;
  const int result =
      get_LanConfigAlertDestType(&current.acknowledge, current.timeout, current.retry, channel, 1);
  if (result != 0) return result;
  rec->saved.acknowledge = current.acknowledge;
  std::memcpy(rec->saved.timeout, current.timeout, sizeof current.timeout);
  std::memcpy(rec->saved.retry, current.retry, sizeof current.retry);
  return 0;
}

// Needs a record filled by the getter, because `saved` is what goes out when acknowledgement is
// off. An `acknowledge` of 0 means on; the flag itself is sent from `current` in both cases.
int set_bmcAltSnmpNoPilotDevice(BmcAltSnmpNoPilotDeviceRec* rec, uint8_t channel) {
  return engine::withLanSetInProgress(channel, "set_bmcAltSnmpNoPilotDevice", [rec, channel] {
    // With acknowledgement off, the timeout and retry count go back as they were read.
    const BmcAltSnmpRec& values = rec->current.acknowledge == 0 ? rec->current : rec->saved;
    return set_LanConfigAlertDestType(&rec->current.acknowledge, values.timeout, values.retry,
                                      channel);
  });
}

// Stops at the first failure and leaves the later receivers zeroed. Since a `dstValid` of 0 means
// on, the record is usable only after a return of 0.
int get_bmcAltSnmpMc(BmcAltSnmpRec* rec) {
  std::memset(rec, 0, sizeof *rec);
  for (uint8_t n = 1; n <= kReceivers; ++n) {
    int result = get_PefConfigAlert(kFirstPefEntry + n, &rec->dstValid[n - 1]);
    if (result == 0)
      result = get_LanConfigIpAddr(kFirstLanDestination + n, kMcChannel, rec->dst[n - 1]);
    if (result != 0) return result;
  }
  return 0;
}

// Works in two stages, PEF and then LAN. A PEF failure returns before a LAN destination is
// touched, while a LAN failure leaves the PEF entries already written.
int set_bmcAltSnmpMc(BmcAltSnmpRec* rec) {
  const int pef =
      engine::withCallerSetInProgress(engine::pefParameters(), "set_bmcAltSnmpMc", "PEF", [rec] {
        if (int result = set_PefConfigControl(1); result != 0) return result;
        if (int result = set_PefConfigActionGlobalControl(); result != 0) return result;
        if (int result = set_PefConfigSystemGUID(); result != 0) return result;
        for (uint8_t n = 1; n <= kReceivers; ++n) {
          // Receiver 1 gives entry 14 and the byte 0x1D. Destination 15 is the last that fits the
          // low nibble, so a fourth receiver would need other numbers.
          const uint8_t entry = kFirstPefEntry + n;
          // Channel in the high nibble, destination in the low one.
          const uint8_t channelDestination = (kMcChannel << 4) | (kFirstLanDestination + n);
          if (int result = set_PefConfigEventFilterTableMc(entry, rec->dstValid[n - 1]);
              result != 0) {
            return result;
          }
          if (int result =
                  set_PefConfigAlertPolicyTableMc(entry, channelDestination, rec->dstValid[n - 1]);
              result != 0) {
            return result;
          }
        }
        return 0;
      });
  if (pef != 0) return pef;

  // Receivers that are off keep their LAN destinations as they are.
  bool anyOn = false;
  // With all three receivers off, the LAN set-in-progress is not opened at all.
  for (uint8_t n = 1; n <= kReceivers; ++n) anyOn = anyOn || rec->dstValid[n - 1] == 0;
  if (!anyOn) return 0;
  return engine::withLanSetInProgress(kMcChannel, "set_bmcAltSnmpMc", [rec] {
    for (uint8_t n = 1; n <= kReceivers; ++n) {
      if (rec->dstValid[n - 1] != 0) continue;
      const uint8_t destination = kFirstLanDestination + n;
      if (int result = set_LanConfigDstTypeMc(destination); result != 0) return result;
      if (int result = set_LanConfigDstAddrMc(destination, rec->dst[n - 1]); result != 0) {
        return result;
      }
    }
    return 0;
  });
}
