/*
 * Reads and changes the BMC's platform event filtering settings one configuration parameter at a
 * time. On/off switches and the GUID flag are changed by read, edit and write back, so a failed
 * read ends the call before anything is written. Filter and policy entries are instead built whole
 * from zeros and replace what the BMC held. Two of the setters run inside a set-in-progress
 * bracket of their own; the other writers send their parameter without opening one.
 */
#include "engine/pef_commands.h"

#include <cstring>
#include <string_view>

#include "engine/engine_log.h"
#include "engine/set_in_progress.h"
#include "platform/strings.h"

using engine::pefParameters;
using engine::readParameter;
using engine::writeParameter;

namespace {

// Reads a one-byte parameter, applies `edit` and writes it back.
template <typename Edit>
int rewriteByte(uint8_t parameter, Edit edit) {
  uint8_t value = 0;
  // Stopping here keeps the 0 above from being edited and written as if it were the BMC's value,
  // which would clear the parameter's other bits.
  if (readParameter(pefParameters(), parameter, 0, 0, &value, 1) != 0) return -1;
  value = edit(value);
  return writeParameter(pefParameters(), parameter, &value, 1);
}

// Touches bit 0 alone: 0x0E becomes 0x0F when set, and 0x0F becomes 0x0E when cleared.
uint8_t withBit0(uint8_t value, bool set) {
  return set ? static_cast<uint8_t>(value | 0x01) : static_cast<uint8_t>(value & 0xFE);
}

int writeAlertStringBlock(uint8_t block, const uint8_t (&text)[engine::kAlertStringBlock]) {
  // The parameter's data is 18 bytes: string number, block number, then 16 bytes of text. Blocks
  // count from 1.
  uint8_t data[2 + engine::kAlertStringBlock] = {engine::kTestAlertString, block};
  std::memcpy(data + 2, text, sizeof text);
  return writeParameter(pefParameters(), engine::kPefAlertStrings, data, sizeof data);
}

}  // namespace

int getPEF_Enable() {
  ENGINE_LOG("***** getPEF_Enable() *****");
  uint8_t control = 0;
  if (readParameter(pefParameters(), engine::kPefControl, 0, 0, &control, 1) != 0) return -1;
  return (control & 0x01) ? 0 : 1;
}

int setPEF_Enable(uint8_t enable) {
  ENGINE_LOG("***** setPEF_Enable() *****");
  // The read belongs inside the bracket together with the write. Only enable == 1 sets the bit;
  // any other value, 2 included, clears it.
  return engine::withSetInProgress(pefParameters(), "setPEF_Enable", [enable] {
    return rewriteByte(engine::kPefControl,
                       [enable](uint8_t value) { return withBit0(value, enable == 1); });
  });
}

int get_PefConfigProgress(uint8_t* progress) {
  ENGINE_LOG("***** get_PefConfigProgress() *****");
  return engine::waitForSetComplete(pefParameters(), "get_PefConfigProgress", "PEF", progress);
}

int set_PefConfigProgress(uint8_t value) {
  ENGINE_LOG("***** set_PefConfigProgress() *****");
  return writeParameter(pefParameters(), engine::kSetInProgressParameter, &value, 1);
}

// Makes the same edit as setPEF_Enable, but without opening a bracket.
int set_PefConfigControl(uint8_t enable) {
  ENGINE_LOG("***** set_PefConfigControl() *****");
  return rewriteByte(engine::kPefControl,
                     [enable](uint8_t value) { return withBit0(value, enable == 1); });
}

int set_PefConfigActionGlobalControl() {
  ENGINE_LOG("***** set_PefConfigActionGlobalControl() *****");
  return rewriteByte(engine::kPefActionGlobalControl,
                     [](uint8_t value) { return withBit0(value, true); });
}

int set_PefConfigSystemGUID() {
  ENGINE_LOG("***** set_PefConfigSystemGUID() *****");
  uint8_t guid[17] = {};  // the flag byte, then the GUID
  if (readParameter(pefParameters(), engine::kPefSystemGuid, 0, 0, guid, sizeof guid) != 0) {
    return -1;
  }
  // Only the flag byte changes; the 16 GUID bytes go back as they were read.
  guid[0] |= 0x01;
  return writeParameter(pefParameters(), engine::kPefSystemGuid, guid, sizeof guid);
}

int set_PefConfigEventFilterTableMc(uint8_t filter, uint32_t disabled) {
  ENGINE_LOG("***** set_PefConfigEventFilterTableMc() *****");
  // Everything after the filter number starts at zero, so a nonzero `disabled` writes an otherwise
  // empty entry and erases the filter's earlier contents.
  uint8_t data[21] = {filter};
  if (disabled == 0) {
    // Enabled, alert action, policy 4, severity 2; any generator, sensor type, sensor, trigger.
    const uint8_t head[4] = {0x80, 0x01, 0x04, 0x02};
    std::memcpy(data + 1, head, sizeof head);
    // Fills data[5] to data[11]; data[12] to data[20] stay zero.
    std::memset(data + 5, 0xFF, 7);
  }
  return writeParameter(pefParameters(), engine::kPefEventFilter, data, sizeof data);
}

int set_PefConfigAlertPolicyTableMc(uint8_t entry, uint8_t channelDestination, uint32_t disabled) {
  ENGINE_LOG("***** set_PefConfigAlertPolicyTableMc() *****");
  uint8_t data[4] = {entry};
  if (disabled == 0) {
    // 0x48 is 0100 1000: the upper four bits hold policy 4, the number the event filter entries
    // name, and bit 3 enables the entry. Changing the policy number here means changing it there
    // too.
    data[1] = 0x48;  // policy 4, enabled, always send to this destination
    data[2] = channelDestination;
  }
  return writeParameter(pefParameters(), engine::kPefAlertPolicy, data, sizeof data);
}

int get_PefConfigAlert(uint8_t entry, uint32_t* disabled) {
  ENGINE_LOG("***** get_PefConfigAlert() *****");
  uint8_t data[2] = {};  // the entry number, then the policy byte
  if (readParameter(pefParameters(), engine::kPefAlertPolicy, entry, 0, data, sizeof data) != 0) {
    return -1;
  }
  // Bit 3 is the enable bit that 0x48 sets, so such an entry reports 0. On a failed read *disabled
  // is left untouched.
  if (disabled) *disabled = (data[1] & 0x08) ? 0 : 1;
  return 0;
}

int setPEF_AlertStrings(const char* computerName) {
  ENGINE_LOG("***** setPEF_AlertStrings() *****");
  uint8_t name[engine::kAlertStringBlock];
  // Blanks rather than zeros fill the rest of the block, because a zero byte would end the string
  // before block 2.
  std::memset(name, ' ', sizeof name);
  const std::string_view text = computerName ? computerName : "";
  std::memcpy(name, text.data(), platform::utf8_prefix_length(text, sizeof name));
  uint8_t testAlert[engine::kAlertStringBlock] = {};
  // Copies the ten letters without a terminator; the six zero bytes left in the block end the
  // string.
  std::memcpy(testAlert, "Test Alert", 10);

  return engine::withSetInProgress(pefParameters(), "setPEF_AlertStrings", [&] {
    // If this block fails the second is not sent; if the second fails, the new name already
    // written stays.
    if (writeAlertStringBlock(1, name) != 0) {
      engine::putLogf("setPEF_AlertStrings", __LINE__, "Failed to set Computer name");
      return -1;
    }
    if (writeAlertStringBlock(2, testAlert) != 0) {
      engine::putLogf("setPEF_AlertStrings", __LINE__, "Failed to set Test Alert");
      return -1;
    }
    return 0;
  });
}
