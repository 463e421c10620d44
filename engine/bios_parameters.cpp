/*
 * Reads and changes BIOS settings byte by byte in banks kept behind the BMC. A getter reads a byte
 * from the bank it is given and decodes its bits into fields; a setter encodes the fields and
 * writes to kBiosBankNext. The encode and decode functions are pairs that must agree on every bit
 * and table. getBios_Signature, getBios_areaValid and the two inProgress functions deal with the
 * state of the area rather than with settings.
 */
#include "engine/bios_parameters.h"

#include <algorithm>
#include <initializer_list>

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/machine_info.h"
#include "engine/maintenance.h"
#include "engine/reply_length.h"
#include "platform/clock.h"

namespace engine {

// The last byte of the request is the number of bytes wanted, here one.
int readBiosByte(uint8_t bank, uint8_t offset, uint8_t* value) {
  const protocol::Request request =
      protocol::Request(protocol::OemCommand::ReadBiosArea).add({bank, offset, 1});
  uint8_t response[kIpmiBufferSize] = {};
  uint8_t count = 0;
  if (sendCommand(request, response, nullptr, &count) != 0) return -1;
  // The byte asked for, and every byte the reply's count says follows: a reply that stops
  // before is cut, and never read.
  constexpr size_t kCount = protocol::ReplyReader::kData;
  const protocol::ReplyReader reply(response, count);
  // The count byte sits at kCount and the value right after it, so kCount + 2 bytes are needed
  // even if the reply counts 0.
  const size_t whole = std::max(kCount + 2, reply.countedLength(kCount));
  return replyHolds(reply, whole) && reply.copy(kCount + 1, value, 1) ? 0 : -1;
}

// Takes no bank: a written value shows up in reads of kBiosBankNext, not of the bank in force.
int writeBiosByte(uint8_t offset, uint8_t value) {
  uint8_t response[kIpmiBufferSize] = {};
  return sendCommand(
      protocol::Request(protocol::OemCommand::WriteBiosArea).add({kBiosBankNext, offset, value}),
      response);
}

namespace {

// decodeSerialPort lists only the first three codes; other values read as index 3 and are written
// back as 0x0E.
constexpr uint8_t kSerialAddressCodes[4] = {0x02, 0x06, 0x0A, 0x0E};

// Code tables of the redirection fields: the field's value is the index of its code under the
// mask; a code not listed reads as the last index.
uint32_t indexOf(uint8_t value, uint8_t mask, std::initializer_list<uint8_t> codes) {
  // Value 0x48 under mask 0x70 is 0x40, index 1 in {0x30, 0x40, 0x60}; 0x70 is not listed and
  // gives 3.
  uint32_t index = 0;
  for (uint8_t code : codes) {
    if ((value & mask) == code) return index;
    ++index;
  }
  return index;
}

// The inverse of indexOf, but its table also names the code for the last index. A field beyond the
// table takes that last code, so the table must not be empty.
uint8_t codeOf(uint32_t field, std::initializer_list<uint8_t> codes) {
  const uint8_t* table = codes.begin();
  return field < codes.size() ? table[field] : table[codes.size() - 1];
}

}  // namespace

// sw is the inverse of its bit, interrupt is not: 0x17 gives sw 0, address 1, interrupt 1, and
// encodeSerialPort turns these back into 0x17.
SerialPort decodeSerialPort(uint8_t value) {
  SerialPort port;
  port.sw = (value & 0x01) ? 0 : 1;
  port.address = indexOf(value, 0x0E, {0x02, 0x06, 0x0A});
  port.interrupt = (value & 0x10) ? 1 : 0;
  return port;
}

uint8_t encodeSerialPort(const SerialPort& port) {
  uint8_t value = port.sw == 0 ? 0x01 : 0x00;
  value |= kSerialAddressCodes[port.address < 4 ? port.address : 3];
  if (port.interrupt != 0) value |= 0x10;
  return value;
}

// Byte 0x45 gives f[0] = 1, f[1] = 0 and f[2] = 1. In f[0] the lower bit wins if both are set;
// f[3], f[4] and f[7] are 0 when their feature bits are present.
void decodeRedirection(const uint8_t bytes[3], uint32_t f[kRedirectionFields]) {
  f[0] = (bytes[0] & 0x01) ? 1 : (bytes[0] & 0x02) ? 2 : 0;
  f[1] = indexOf(bytes[0], 0x0C, {0x04, 0x08});
  f[2] = indexOf(bytes[0], 0x70, {0x30, 0x40, 0x60});
  f[3] = (bytes[1] & 0x07) ? 0 : 1;
  f[4] = (bytes[1] & 0xC0) == 0x40 ? 0 : 1;
  f[5] = indexOf(bytes[1], 0x30, {0x10, 0x20});
  f[6] = (bytes[2] & 0x01) ? 1 : 0;
  f[7] = (bytes[2] & 0x04) ? 0 : 1;
}

// Builds the bytes from nothing, so bits no field describes are written as zero. The tables repeat
// those of decodeRedirection plus the last code and have to change with them.
void encodeRedirection(const uint32_t f[kRedirectionFields], uint8_t bytes[3]) {
  bytes[0] = f[0] == 1 ? 0x01 : f[0] == 2 ? 0x02 : 0x00;
  bytes[0] |= codeOf(f[1], {0x04, 0x08, 0x0C});
  bytes[0] |= codeOf(f[2], {0x30, 0x40, 0x60, 0x70});
  bytes[1] = f[3] != 0 ? 0x08 : 0x07;
  bytes[1] |= f[4] != 0 ? 0xC0 : 0x40;
  bytes[1] |= codeOf(f[5], {0x10, 0x20, 0x30});
  bytes[2] = f[6] == 1 ? 0x01 : 0x00;
  if (f[7] == 0) bytes[2] |= 0x04;
}

// a and c are inverted, b is not: 0x03 gives a = 0, b = 1, c = 1.
PostEnd decodePostEnd(uint8_t value) {
  return {(value & 0x01) ? 0u : 1u, (value & 0x02) ? 1u : 0u, (value & 0x04) ? 0u : 1u};
}

uint8_t encodePostEnd(const PostEnd& controls) {
  uint8_t value = 0;
  if (controls.a == 0) value |= 0x01;
  if (controls.b == 1) value |= 0x02;
  if (controls.c == 0) value |= 0x04;
  return value;
}

namespace {

constexpr uint8_t kStandbyPowerSaving = 0x01;
constexpr uint8_t kAdvancedFanControl = 0x08;

// Checks one byte in every bank; a mismatch is logged with its bank and value.
int checkAllBanks(const char* function, uint8_t offset, uint8_t mask, uint8_t expected,
                  const char* format) {
  // Stops at the first bank that fails. An unreadable byte and a mismatch both return -1, but only
  // the mismatch is logged here; format has to take the bank, then the value.
  for (uint8_t bank = 0; bank < kBiosBanks; ++bank) {
    uint8_t value = 0;
    if (readBiosByte(bank, offset, &value) != 0) return -1;
    if ((value & mask) != expected) {
      putLogf(function, __LINE__, format, bank, value);
      return -1;
    }
  }
  return 0;
}

}  // namespace

}  // namespace engine

using namespace engine;

int getBios_Signature() {
  ENGINE_LOG("***** getBios_Signature() *****");
  return checkAllBanks("getBios_Signature", kBiosSignatureOffset, 0xFF, kBiosSignature,
                       "OOB Signature(%d) is not 5Ah : %x\n");
}

int getBios_areaValid() {
  ENGINE_LOG("***** getBios_areaValid() *****");
  // The same constant is mask and expected value, so other bits of the status byte are ignored.
  return checkAllBanks("getBios_areaValid", kBiosStatusOffset, kBiosAreaValid, kBiosAreaValid,
                       "OOB Area(%d) is not valid : %x\n");
}

int getBios_inProgress(uint8_t* progress) {
  ENGINE_LOG("***** getBios_inProgress() *****");
  uint8_t value = 0;
  int result = readBiosByte(kBiosBankNext, kBiosStatusOffset, &value);
  // Waits once and reads once more. The bit may still be set then and the result still be 0, so
  // the caller has to test *progress itself.
  if (result == 0 && (value & kBiosBeingChanged)) {
    platform::clock::sleep_ms(kBiosBeingChangedWaitMs);
    result = readBiosByte(kBiosBankNext, kBiosStatusOffset, &value);
  }
  if (result == 0 && progress) *progress = value;
  return result;
}

int setBios_inProgress(uint8_t value) {
  ENGINE_LOG("***** setBios_inProgress() *****");
  // Replaces the whole status byte, which also holds kBiosAreaValid; a caller must include the
  // bits it wants to keep.
  return writeBiosByte(kBiosStatusOffset, value);
}

int getBios_PostEndCtrl(uint8_t bank, uint32_t* a, uint32_t* b, uint32_t* c) {
  ENGINE_LOG("***** getBios_PostEndCtrl() *****");
  uint8_t value = 0;
  if (readBiosByte(bank, kBiosPostEndOffset, &value) != 0) return -1;
  const PostEnd controls = decodePostEnd(value);
  *a = controls.a;
  *b = controls.b;
  *c = controls.c;
  return 0;
}

int setBios_PostEndCtrl(uint32_t a, int b, uint32_t c) {
  ENGINE_LOG("***** setBios_PostEndCtrl() *****");
  return writeBiosByte(kBiosPostEndOffset, encodePostEnd({a, static_cast<uint32_t>(b), c}));
}

int getBios_PowerCtrl(uint8_t bank, uint32_t* block) {
  ENGINE_LOG("***** getBios_PowerCtrl() *****");
  uint8_t value = 0;
  if (readBiosByte(bank, kBiosPowerOffset, &value) != 0) return -1;
  // An element whose feature is not available is left as it was, so the caller should preset it.
  // block needs at least five elements.
  if (is_StandbyPwSv() == 1) block[3] = (value & kStandbyPowerSaving) ? 0 : 1;
  if (is_AdvancedFanCtrl() == 1) block[4] = (value & kAdvancedFanControl) ? 0 : 1;
  return 0;
}

int setBios_PowerCtrl(const uint32_t* block) {
  ENGINE_LOG("***** setBios_PowerCtrl() *****");
  uint8_t value = 0;
  // The byte is read first to keep its other bits, and it comes from the current bank although the
  // write goes to the next. With 0x09, block[3] = 1 and block[4] = 0, 0x08 is written.
  if (readBiosByte(kBiosBankCurrent, kBiosPowerOffset, &value) != 0) return -1;
  auto apply = [&value](uint8_t bit, uint32_t field) {
    value = field != 0 ? static_cast<uint8_t>(value & ~bit) : static_cast<uint8_t>(value | bit);
  };
  if (is_StandbyPwSv() == 1) apply(kStandbyPowerSaving, block[3]);
  if (is_AdvancedFanCtrl() == 1) apply(kAdvancedFanControl, block[4]);
  return writeBiosByte(kBiosPowerOffset, value);
}

int getBios_StandbyPwSv(uint8_t bank) {
  ENGINE_LOG("***** getBios_StandbyPwSv() *****");
  uint8_t value = 0;
  if (readBiosByte(bank, kBiosPowerOffset, &value) != 0) return -1;
  // Three outcomes: -1 unreadable, 0 bit set, 1 bit clear. Unlike getBios_PowerCtrl, it does not
  // ask whether the feature exists.
  return (value & kStandbyPowerSaving) ? 0 : 1;
}

int getBios_SerialConf(uint8_t bank, uint8_t offset, uint32_t* sw, uint32_t* address,
                       uint32_t* interrupt) {
  ENGINE_LOG("***** getBios_SerialConf() *****");
  uint8_t value = 0;
  if (readBiosByte(bank, offset, &value) != 0) return -1;
  const SerialPort port = decodeSerialPort(value);
  *sw = port.sw;
  *address = port.address;
  *interrupt = port.interrupt;
  return 0;
}

int setBios_SerialConf(uint8_t offset, uint32_t sw, uint32_t address, int interrupt) {
  ENGINE_LOG("***** setBios_SerialConf() *****");
  return writeBiosByte(offset, encodeSerialPort({sw, address, static_cast<uint32_t>(interrupt)}));
}

int getBios_RedrctConf(uint8_t bank, uint32_t* fields) {
  ENGINE_LOG("***** getBios_RedrctConf() *****");
  uint8_t bytes[3] = {};
  // Three separate requests; fields is filled only after the last one succeeded.
  for (uint8_t i = 0; i < 3; ++i) {
    if (readBiosByte(bank, static_cast<uint8_t>(kBiosRedirectionOffset + i), &bytes[i]) != 0) {
      return -1;
    }
  }
  decodeRedirection(bytes, fields);
  return 0;
}

int setBios_RedrctConf(const uint32_t* fields) {
  ENGINE_LOG("***** setBios_RedrctConf() *****");
  uint8_t bytes[3] = {};
  encodeRedirection(fields, bytes);
  for (uint8_t i = 0; i < 3; ++i) {
    // The bytes go out one by one, so after -1 the earlier ones may already stand in the bank.
    if (writeBiosByte(static_cast<uint8_t>(kBiosRedirectionOffset + i), bytes[i]) != 0) {
      return -1;
    }
  }
  return 0;
}
