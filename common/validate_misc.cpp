/*
 * Checks the numeric and cross-field rules of the miscellaneous, remote port, power, battery,
 * serial port and monitoring records. Numbers arrive as text fields; value_of turns them into
 * 64-bit values for comparing, while check_range hands the text itself and its limits to
 * check_NumberRange. Several limits come from the record or from another field of it, so such a
 * field is used as a limit only after it has been found to be in range itself. Messages are
 * appended to the list, and the result is 0 when everything passed.
 */
#include "common/validate_misc.h"

#include <algorithm>
#include <limits>
#include <string>

#include "common/message_text.h"
#include "common/record_text.h"
#include "common/resources/orrin_lib_ids.h"
#include "common/validation_primitives.h"

namespace {

// A record value as a bound of check_NumberRange.
int32_t bound(int64_t value) {
  // Clamped because a plain cast would change the value: 4294967295 would become -1 as an upper
  // bound and refuse every positive number, whereas here it becomes 2147483647.
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Taking the array by reference keeps its length N, which a plain pointer would lose.
template <size_t N>
int64_t value_of(const char (&field)[N]) {
  return decimal_value(record_text(field).c_str());
}

// The field is always required here, so callers must first decide whether it applies at all.
template <size_t N>
int check_range(uint32_t name, const char (&field)[N], int64_t minimum, int64_t maximum,
                MessageList* list) {
  return check_NumberRange(MessageText(name), record_text(field).c_str(), bound(minimum),
                           bound(maximum), 1, list);
}

// Both ports of one remote service, then (when asked and both passed) the conflict test.
template <typename Rec>
int check_remote_ports(const Rec& rec, uint32_t portName, uint32_t portEncName, int64_t maximum,
                       const BmcOprtKvmRec& kvm, const BmcOprtMdiaRec& media, MessageList* list,
                       int conflict) {
  // rec is the same record as kvm or media, passed once more for its own two ports. Both ports are
  // checked before the conflict test, which is skipped after a failure because comparing ports
  // that are out of range would only add a misleading second message.
  int failed = check_range(portName, rec.port, 1024, maximum, list);
  failed |= check_range(portEncName, rec.portEnc, 1024, maximum, list);
  if (failed == 0 && conflict != 0) failed = check_PortConflict(kvm, media, list);
  return failed;
}

// Both ends belong to the range.
bool within(int64_t value, int64_t minimum, int64_t maximum) {
  return value >= minimum && value <= maximum;
}

}  // namespace

int check_MiscellaneousInput(BmcMiscRec rec, MessageList* list) {
  int failed = 0;
  // The delay matters only when acLink is 1 or 2 and randomDelay is 1 or -2; in other combinations
  // its text is not checked. Its lower limit is the record's own delayTime.
  const bool powerRestores = rec.acLink == 1 || rec.acLink == 2;
  const bool fixedDelay = rec.randomDelay == 1 || rec.randomDelay == -2;
  if (powerRestores && fixedDelay)
    failed |= check_range(IDS_NAME_DELAY_TIME, rec.delay, rec.delayTime, 600, list);
  if (rec.valid == 0) {
    failed |=
        check_Alnum(MessageText(IDS_NAME_AUTH_KEY), record_text(rec.password).c_str(), 1, list);
  }
  return failed;
}

int check_RemoteKvmPortInput(BmcOprtKvmRec kvm, BmcOprtMdiaRec media, MessageList* list,
                             int conflict) {
  return check_remote_ports(kvm, IDS_NAME_KVM_PORT_PLAIN, IDS_NAME_KVM_PORT_ENCRYPTED, 65535, kvm,
                            media, list, conflict);
}

// A media port p also occupies p+2 and p+3.
int check_RemoteMediaPortInput(BmcOprtKvmRec kvm, BmcOprtMdiaRec media, MessageList* list,
                               int conflict) {
  // The limit is 65532 because p+3 then reaches 65535, the highest port number.
  return check_remote_ports(media, IDS_NAME_MEDIA_PORT_PLAIN, IDS_NAME_MEDIA_PORT_ENCRYPTED, 65532,
                            kvm, media, list, conflict);
}

int check_PortConflict(BmcOprtKvmRec kvm, BmcOprtMdiaRec media, MessageList* list) {
  const int64_t a = value_of(kvm.portEnc);
  const int64_t b = value_of(kvm.port);
  const int64_t c = value_of(media.portEnc);
  const int64_t d = value_of(media.port);
  // All eight numbers must differ. KVM port 5000 and media port 4998 conflict because 4998+2 =
  // 5000. The media ports can also conflict with each other: 5000 and 5001 share 5003, as 5000+3
  // and 5001+2. One message is appended however many pairs are equal.
  if (!has_equal_pair({a, b, c, c + 2, c + 3, d, d + 2, d + 3})) return 0;
  append_Message(list, MessageText(IDS_MSG_KVM_MEDIA_PORT_CONFLICT));
  return 1;
}

// Pa may not lie below Pn, nor Pn above Pa; with equal thresholds the aggressive correction
// time may not be shorter than the non-aggressive one.
int check_EcoConfigInput(NodeManagerPowerRec rec, MessageList* list) {
  const int64_t powerMin = value_of(rec.powerMin);
  const int64_t powerMax = value_of(rec.powerMax);
  const int64_t timeMin = value_of(rec.timeMin);
  const int64_t timeMax = value_of(rec.timeMax);
  const int64_t pa = value_of(rec.paPower);
  const int64_t pn = value_of(rec.pnPower);
  const int64_t pnTime = value_of(rec.pnTime);
  int failed = 0;
  if (rec.paOff == 0) {
    // Pn raises the lower limit of Pa only when Pn is on and in range itself. With limits 100-500,
    // Pn = 300 lets Pa be 300-500, while Pn = 900 is ignored and leaves 100-500, so a bad Pn does
    // not make Pa fail too.
    const int64_t paLow = (rec.pnOff == 0 && within(pn, powerMin, powerMax)) ? pn : powerMin;
    const int paFailed =
        check_range(IDS_NAME_POWER_THRESHOLD_PA, rec.paPower, paLow, powerMax, list);
    // Applies only once Pa has passed, so this has to come after its range check. With both
    // thresholds at 300, a Pn time of 20 and time limits 10-60, the aggressive time has to be
    // 20-60; a Pn time outside 10-60 leaves the limits as they are.
    const bool timeFollowsPn = paFailed == 0 && rec.paMissing == 0 && rec.pnMissing == 0 &&
                               pa == pn && within(pnTime, timeMin, timeMax);
    failed |= paFailed;
    failed |= check_range(IDS_NAME_CORRECTION_TIME_AGGRESSIVE, rec.paTime,
                          timeFollowsPn ? pnTime : timeMin, timeMax, list);
  }
  if (rec.pnOff == 0) {
    // The mirror image of the Pa limit. With limits 100-500, Pa = 200 and Pn = 300, both fields
    // fail and each gets a message: Pa is below 300 and Pn is above 200.
    const int64_t pnHigh = (rec.paOff == 0 && within(pa, powerMin, powerMax)) ? pa : powerMax;
    failed |= check_range(IDS_NAME_POWER_THRESHOLD_PN, rec.pnPower, powerMin, pnHigh, list);
    failed |=
        check_range(IDS_NAME_CORRECTION_TIME_NON_AGGRESSIVE, rec.pnTime, timeMin, timeMax, list);
  }
  // The upper limit comes from the record's maxCores by way of coresOffered; 0 is accepted.
  if (rec.coresOff == 0)
    failed |=
        check_range(IDS_NAME_DISABLE_CPU_CORES, rec.cores, 0, coresOffered(rec.maxCores), list);
  return failed;
}

int check_EcoConfigHighendInput(BmcEcoConfigHighendRec rec, MessageList* list) {
  // Any value but 0 switches the cap off and leaves it unchecked. Otherwise its limits are read
  // from the text fields minCopy and limit.
  if (rec.proactive != 0) return 0;
  return check_range(IDS_NAME_POWER_THRESHOLD_PA, rec.cap, value_of(rec.minCopy),
                     value_of(rec.limit), list);
}

int check_BatteryControllerInput(const BatteryControllerSettingRec* rec, MessageList* list) {
  // This one switch covers all three delays, including the battery and boot times. rec is read at
  // once and must not be null.
  if (rec->shutdownOff != 0) return 0;
  int failed = check_range(IDS_NAME_SHUTDOWN_DELAY_TIME, rec->shutdownDelay, 0, 255, list);
  failed |= check_range(IDS_NAME_BATTERY_OFF_DELAY_TIME, rec->turnOffDelay, 0, 3600, list);
  failed |= check_range(IDS_NAME_BOOT_TIMEOUT_AFTER_DC_ON, rec->bootTimeout, 0, 3600, list);
  return failed;
}

int check_BiosSerialPortInput(BiosSrlPortRec rec, MessageList* list) {
  // Sharing an address or interrupt matters only when both ports are enabled (0), so one disabled
  // port ends the check.
  if (rec.serialA != 0 || rec.serialB != 0) return 0;
  const MessageText format(IDS_FMT_SAME_VALUE);
  int failed = 0;
  if (rec.baseA == rec.baseB) {
    append_FormattedMessage(
        list, format,
        {MessageText(IDS_NAME_SERIAL_A_BASE_IO), MessageText(IDS_NAME_SERIAL_B_BASE_IO)});
    failed = 1;
  }
  // Tested separately from the base address, so two ports that are equal in both get two messages.
  if (rec.irqA == rec.irqB) {
    append_FormattedMessage(
        list, format,
        {MessageText(IDS_NAME_SERIAL_A_INTERRUPT), MessageText(IDS_NAME_SERIAL_B_INTERRUPT)});
    failed = 1;
  }
  return failed;
}

int check_BiosRedirectionInput(BiosConsRedirRec redirection, BiosSrlPortRec ports,
                               MessageList* list) {
  // Redirection port 1 is serial A and 2 is serial B; other values pass. A port counts as disabled
  // when its setting is 1.
  const bool toDisabled = (redirection.redirectionPort == 1 && ports.serialA == 1) ||
                          (redirection.redirectionPort == 2 && ports.serialB == 1);
  if (!toDisabled) return 0;
  append_Message(list, MessageText(IDS_MSG_DISABLED_SERIAL_REDIRECTION));
  return 1;
}

int check_MonitoringWdtInput(WDTMonitorSetting rec, MessageList* list) {
  // Here 0 means off, the opposite of switches such as rec.valid above.
  if (rec.enable == 0) return 0;
  // The record may state a larger maximum than the watchdog can take, so the smaller of the two is
  // the limit.
  const uint32_t timeoutMax = std::min(rec.timeoutMax, kWatchdogTimeoutLimit);
  int failed =
      check_range(IDS_NAME_MONITOR_TIMEOUT, rec.timeoutText, rec.timeoutMin, timeoutMax, list);
  failed |= check_range(IDS_NAME_MONITOR_INTERVAL, rec.intervalText, rec.intervalMin,
                        rec.intervalMax, list);
  return failed;
}

int check_MonitoringShutdownInput(SDMonitorSetting rec, MessageList* list) {
  // As with the watchdog, 0 means off, but the record's maximum is used without a further cap.
  if (rec.enable == 0) return 0;
  return check_range(IDS_NAME_MONITOR_TIMEOUT, rec.timeoutText, rec.timeoutMin, rec.timeoutMax,
                     list);
}

// The same check that check_MiscellaneousInput makes on its password field, for a key that arrives
// as a plain string; a change to the rule belongs in both.
int check_AuthenticationKeyInput(const char* key, MessageList* list) {
  return check_Alnum(MessageText(IDS_NAME_AUTH_KEY), key, 1, list);
}
