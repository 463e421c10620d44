/*
 * Turns battery questions into BMC requests and the replies into display text and flags in the
 * caller's records. query() picks the request form by device ID and notes where its data starts,
 * so the readers index data bytes from 0 whichever form was used. A reader first checks with
 * holds() that the bytes it needs arrived, then decodes them. get_BatteryController also keeps a
 * copy of the settings in saved, which set_BatteryController falls back on, so a record should be
 * read before it is written.
 */
#include "engine/battery.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/engine_log.h"
#include "engine/field_bounds.h"
#include "engine/ipmi_request.h"
#include "engine/machine_info.h"
#include "engine/node_manager.h"
#include "engine/maintenance.h"
#include "engine/reply_length.h"
#include "engine/startup_question.h"
#include "protocol/battery_group.h"
#include "protocol/message.h"

namespace {

constexpr uint8_t kNotMounted = protocol::cc::kResponseNotProvided;
// Marks a 16-bit reading the controller has no value for; orZero() and putBackupTime() test for
// it.
constexpr uint16_t kNoValue = 0xFFFF;

enum class Query { Item, Settings, Approx };

// One battery request in the machine's form; data(k) reads from where that form puts the data.
struct BatteryReply {
  // Stays -1 until a request was sent, so an unused reply never passes holds().
  int result = -1;
  uint8_t response[engine::kIpmiBufferSize] = {};
  int length = 0;
  int start = 0;

  // Succeeded with its first n data bytes there (a shorter success is logged under the caller).
  bool holds(int n, const char* function = __builtin_FUNCTION(),
             int line = __builtin_LINE()) const {
    // n counts data bytes, while the reply is measured from its beginning: with start 7, holds(2)
    // needs 9 bytes. The test for a negative sum comes before the cast to size_t, which would turn
    // it into a huge length.
    return result == 0 && start + n >= 0 &&
           engine::replyHolds(reader(), static_cast<size_t>(start + n), function, line);
  }
  // A reply too short for a completion code gives 0, which cannot be mistaken for kNotMounted.
  uint8_t completionCode() const { return reader().completionCode().value_or(0); }
  // Read only after holds(): a byte the reply lacks is never taken for data.
  uint8_t data(int k) const { return reader().byte(static_cast<size_t>(start + k)).value_or(0); }
  protocol::ReplyReader reader() const {
    return {response, static_cast<size_t>(std::max(length, 0))};
  }
  // Low byte first: 0x34, 0x12 reads as 0x1234. Needs holds(k + 2), and u32 needs holds(k + 4).
  uint16_t u16(int k) const { return static_cast<uint16_t>(data(k) | data(k + 1) << 8); }
  uint32_t u32(int k) const {
    return static_cast<uint32_t>(u16(k)) | static_cast<uint32_t>(u16(k + 2)) << 16;
  }
};

// start is only remembered here, for data() and holds(); it does not change what is sent.
BatteryReply send(const protocol::Request& request, int start) {
  BatteryReply reply;
  reply.start = start;
  uint8_t length = 0;
  reply.result = engine::sendCommand(request, reply.response, nullptr, &length);
  reply.length = length;
  return reply;
}

// A request of the group form: the group bytes, then the sub-command.
protocol::Request groupRequest(protocol::Command command, protocol::BatteryGroupCommand sub) {
  protocol::Request request(command);
  request.add(protocol::kBatteryGroupBytes).add(static_cast<uint8_t>(sub));
  return request;
}

// The group form has its data three bytes later than the plain form (7 against 4, 6 against 3),
// and an item reply one byte later than the other two kinds. item matters only for Query::Item.
BatteryReply query(Query kind, uint8_t item = 0) {
  using protocol::BatteryGroupCommand;
  using protocol::OemCommand;
  constexpr protocol::Command kGroupQuery = protocol::OemGroupCommand::QueryBatteryGroup;
  const bool group = engine::isDeviceId20();
  switch (kind) {
    case Query::Item:
      if (group) {
        return send(groupRequest(kGroupQuery, BatteryGroupCommand::QueryItem).add({0x00, item}), 7);
      }
      return send(protocol::Request(OemCommand::QueryBatteryItem).add({0x00, item}), 4);
    case Query::Settings:
      return group ? send(groupRequest(kGroupQuery, BatteryGroupCommand::ReadSettings), 6)
                   : send(protocol::Request(OemCommand::ReadBatterySettings), 3);
    case Query::Approx:
      break;
  }
  return group ? send(groupRequest(kGroupQuery, BatteryGroupCommand::ReadBackupTimes), 6)
               : send(protocol::Request(OemCommand::ReadBatteryBackupTimes), 3);
}

// Taking the array by reference ties the bound to the field's real size; a plain pointer does not
// compile. A number too long for the field is cut, still terminated.
template <size_t N>
void putNumber(char (&field)[N], long long value) {
  std::snprintf(field, N, "%lld", value);
}

// Without this, a missing reading of 0xFFFF would win the maximum taken in
// get_BatteryControllerPowerInfo.
uint16_t orZero(uint16_t value) { return value == kNoValue ? 0 : value; }

// Minutes are not carried into hours: 3725 seconds become "62:05". For kNoValue the field is left
// alone, so the caller's "-" stays.
void putBackupTime(char* field, size_t size, uint16_t seconds) {
  if (seconds != kNoValue) std::snprintf(field, size, "%d:%02d", seconds / 60, seconds % 60);
}

}  // namespace

namespace engine {

Heard batteryModel() {
  return askUntilHeard("check_BatteryModel", [](const char* question) {
    // Item 0x00 is the controller itself; get_BatteryControllerFWInfo reads its firmware from the
    // same item.
    const BatteryReply r = query(Query::Item, 0x00);
    // A controller whose pack is not mounted answers "not provided": for this question that is
    // the controller's word that it is there, not a "not now".
    if (r.completionCode() == kNotMounted) {
      machineInfo().unsupported.Battery = 0;
      return Heard::Answered;
    }
    // Success needs no data bytes: the unit is there when it answers at all.
    const Heard heard = engine::heard(r.result, r.reader(), 0, question);
    // Heard::Nothing leaves the flag at its former value, since silence says nothing about the
    // unit.
    if (heard != Heard::Nothing)
      machineInfo().unsupported.Battery = heard == Heard::Answered ? 0 : 1;
    return heard;
  });
}

}  // namespace engine

extern "C" {

void check_BatteryModel() { engine::batteryModel(); }

// text needs room for nine bytes. The eight are copied as they come, so a zero among them ends the
// string early; on failure text is untouched.
int get_BatteryStrInfo(char* text, const uint8_t* item) {
  ENGINE_LOG("***** get_BatteryStrInfo() *****");
  constexpr int kLength = 8;
  const BatteryReply r = query(Query::Item, *item);
  if (!r.holds(kLength)) return -1;
  for (int k = 0; k < kLength; ++k) text[k] = static_cast<char>(r.data(k));
  text[kLength] = '\0';
  return 0;
}

// The record fields it fills hold six bytes, so every 16-bit value is written whole.
int get_BatteryNumInfo(char* text, const uint8_t* item) {
  ENGINE_LOG("***** get_BatteryNumInfo() *****");
  const BatteryReply r = query(Query::Item, *item);
  if (!r.holds(2)) return -1;
  // The bound is the size of ratedCapacity, not of the buffer passed in, so text must have at
  // least that much room.
  std::snprintf(text, sizeof BatteryControllerInfoRec{}.ratedCapacity, "%d", r.u16(0));
  return 0;
}

int get_BatteryControllerFWInfo(BatteryControllerInfoRec* rec) {
  ENGINE_LOG("***** get_BatteryControllerFWInfo() *****");
  const BatteryReply r = query(Query::Item, 0x00);
  if (!r.holds(3)) return -1;
  // Both bytes are shown in hexadecimal: 0x01 and 0x0A give "01.0A". Data byte 0 is not used, yet
  // holds() has to count it.
  std::snprintf(rec->firmware, sizeof rec->firmware, "%02X.%02X", r.data(1), r.data(2));
  return 0;
}

int get_BatteryControllerPowerInfo(BatteryControllerInfoRec* rec) {
  ENGINE_LOG("***** get_BatteryControllerPowerInfo() *****");
  const BatteryReply r = query(Query::Item, 0x19);
  if (!r.holds(12)) return -1;
  // The largest of three readings counts: 0xFFFF, 120 and 90 give 120, and three missing ones give
  // 0.
  putNumber(rec->chargePower, std::max({orZero(r.u16(2)), orZero(r.u16(4)), orZero(r.u16(6))}));
  putNumber(rec->peakVa, r.u16(8));
  putNumber(rec->ratedPower, r.u16(10));
  return 0;
}

int get_BatteryControllerApproxInfo(BatteryControllerInfoRec* rec) {
  ENGINE_LOG("***** get_BatteryControllerApproxInfo() *****");
  // Set before the request, so "-" remains both when the request fails and when a single time is
  // missing.
  std::snprintf(rec->backupTimeCurrent, sizeof rec->backupTimeCurrent, "-");
  std::snprintf(rec->backupTimeMaximum, sizeof rec->backupTimeMaximum, "-");
  const BatteryReply r = query(Query::Approx);
  if (!r.holds(4)) return -1;
  putBackupTime(rec->backupTimeCurrent, sizeof rec->backupTimeCurrent, r.u16(0));
  putBackupTime(rec->backupTimeMaximum, sizeof rec->backupTimeMaximum, r.u16(2));
  return 0;
}

int get_BatteryPackStatusInfo(BatteryPackInfoRec* rec) {
  ENGINE_LOG("***** get_BatteryPackStatusInfo() *****");
  BatteryPackEntry& pack = rec->pack[0];
  const BatteryReply r = query(Query::Item, 0x51);
  // A pack that is not mounted is recorded as status 3, but the call still returns -1; a caller
  // that wants to tell this case apart has to look at pack.status after the failure.
  if (r.result != 0) {
    if (r.completionCode() == kNotMounted) pack.status = 3;
    return -1;
  }
  if (!r.holds(2)) return -1;
  const uint8_t c = r.data(0);
  const uint8_t s = r.data(1);
  // The order of the tests decides when several bits are set: s = 0xC0 gives 2, not 1, and c =
  // 0x84 gives chargeStatus 1, not 2. With none of the tested bits set, chargeStatus is 3.
  pack.status = (s & 0x80) ? 2 : (s & 0x40) ? 1 : 0;
  pack.chargeStatus = (c & 0x04) ? 1 : (c & 0x0B) ? 0 : (c & 0x80) ? 2 : 3;
  // Follows the same bit as status 2, with 0 when it is set.
  pack.replacement = (s & 0x80) ? 0 : 1;
  return 0;
}

int get_BatteryPackChargeInfo(BatteryPackInfoRec* rec) {
  ENGINE_LOG("***** get_BatteryPackChargeInfo() *****");
  BatteryPackEntry& pack = rec->pack[0];
  // Both replies are checked before the record is touched, so a failure of either leaves the old
  // figures together.
  const BatteryReply full = query(Query::Item, 0x59);
  if (!full.holds(2)) return -1;
  const BatteryReply percent = query(Query::Item, 0x58);
  if (!percent.holds(2)) return -1;
  const uint32_t f = full.u16(0);
  const uint32_t p = percent.u16(0);
  putNumber(pack.fullChargeCapacity, f);
  putNumber(pack.chargePercent, p);
  // 2500 at 80 percent gives 2000, rounded down. Even 65535 * 65535 fits in 32 unsigned bits, so
  // the product cannot overflow.
  putNumber(pack.remainingCharge, f * p / 100);
  return 0;
}

int get_BatteryPackVoltageInfo(BatteryPackInfoRec* rec) {
  ENGINE_LOG("***** get_BatteryPackVoltageInfo() *****");
  const BatteryReply r = query(Query::Item, 0x56);
  if (!r.holds(4)) return -1;
  // Unsigned, unlike the current below.
  std::snprintf(rec->pack[0].voltage, sizeof rec->pack[0].voltage, "%u", r.u32(0));
  return 0;
}

int get_BatteryPackCurrentInfo(BatteryPackInfoRec* rec) {
  ENGINE_LOG("***** get_BatteryPackCurrentInfo() *****");
  const BatteryReply r = query(Query::Item, 0x57);
  if (!r.holds(4)) return -1;
  // The cast makes the 32 bits signed, since a current may be negative: 0xFFFFFF38 prints as -200.
  std::snprintf(rec->pack[0].current, sizeof rec->pack[0].current, "%d",
                static_cast<int32_t>(r.u32(0)));
  return 0;
}

int get_BatteryController(BatteryControllerSettingRec* rec) {
  *rec = BatteryControllerSettingRec{};
  ENGINE_LOG("***** get_BatteryController() *****");
  const BatteryReply r = query(Query::Settings);
  if (!r.holds(7)) return -1;
  // The reply carries flags, one byte of shutdown delay, two of turn-off delay, one byte not read
  // here, then two of boot timeout. The record's Off fields are the inverse of the flag bits:
  // flags 0x01 gives shutdownOff 0 and bootOff 1.
  const uint8_t flags = r.data(0);
  rec->shutdownOff = (flags & 0x01) ? 0 : 1;
  rec->bootOff = (flags & 0x02) ? 0 : 1;
  putNumber(rec->shutdownDelay, r.data(1));
  putNumber(rec->turnOffDelay, r.u16(2));
  putNumber(rec->bootTimeout, r.u16(5));
  // The snapshot set_BatteryController uses when shutdown is off. It is taken after the fields
  // were filled, so both sides start out equal.
  BatteryControllerSettingValues& saved = rec->saved;
  std::memcpy(saved.shutdownDelay, rec->shutdownDelay, sizeof saved.shutdownDelay);
  std::memcpy(saved.turnOffDelay, rec->turnOffDelay, sizeof saved.turnOffDelay);
  std::memcpy(saved.bootTimeout, rec->bootTimeout, sizeof saved.bootTimeout);
  saved.shutdownOff = rec->shutdownOff;
  saved.bootOff = rec->bootOff;
  return 0;
}

int set_BatteryController(const BatteryControllerSettingRec* rec) {
  ENGINE_LOG("***** set_BatteryController() *****");
  const BatteryControllerSettingValues& saved = rec->saved;
  uint8_t flags;
  // Flag bits are the inverse of the Off fields. With shutdownOff 0 and bootOff 1 the flags are
  // 0x01; with shutdownOff 1 the boot bit follows saved.bootOff, whatever rec->bootOff says.
  if (rec->shutdownOff == 0) {
    flags = static_cast<uint8_t>(0x01 | (rec->bootOff == 0 ? 0x02 : 0));
  } else {
    flags = saved.bootOff == 0 ? 0x02 : 0;
  }
  // With shutdown at power loss off, the page disables the fields: the values as read stand.
  const bool fromSaved = rec->shutdownOff != 0;
  const char* delay = fromSaved ? saved.shutdownDelay : rec->shutdownDelay;
  const char* turnOff = fromSaved ? saved.turnOffDelay : rec->turnOffDelay;
  const char* boot = fromSaved ? saved.bootTimeout : rec->bootTimeout;
  // The sizes are those of the record's own fields even when the text comes from saved, so the
  // saved fields must be at least as large.
  const uint32_t d = engine::leadingNumber(delay, sizeof rec->shutdownDelay);
  const uint32_t t = engine::leadingNumber(turnOff, sizeof rec->turnOffDelay);
  const uint32_t b = engine::leadingNumber(boot, sizeof rec->bootTimeout);
  // The shutdown delay travels in one byte, the two others in two: a value beyond is refused,
  // never written as another.
  if (!engine::fieldCarries(d, 0xFF, "Shutdown delay time") ||
      !engine::fieldCarries(t, 0xFFFF, "Battery turn off delay time") ||
      !engine::fieldCarries(b, 0xFFFF, "Boot timeout after DC-ON")) {
    return -1;
  }
  // Same layout as get_BatteryController reads, low byte first: a turn-off delay of 300 (0x012C)
  // travels as 0x2C, 0x01.
  const std::vector<uint8_t> values = {
      flags, static_cast<uint8_t>(d), static_cast<uint8_t>(t),     static_cast<uint8_t>(t >> 8),
      0x00,  static_cast<uint8_t>(b), static_cast<uint8_t>(b >> 8)};
  protocol::Request request = engine::isDeviceId20()
                                  ? groupRequest(protocol::OemGroupCommand::WriteBatteryGroup,
                                                 protocol::BatteryGroupCommand::WriteSettings)
                                  : protocol::Request(protocol::OemCommand::WriteBatterySettings);
  request.add(values);
  // Only the result is used, so start does not matter. rec is const: saved keeps the values of the
  // last read until get_BatteryController runs again.
  return send(request, 0).result;
}

}  // extern "C"
