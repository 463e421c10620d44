/*
 * Reads and writes BMC configuration parameters one at a time and brackets a series of writes with
 * the mark in parameter 0. A ParameterFamily carries what differs between PEF, LAN and boot
 * options, so the same read, write and wait code serves all three. Both bracket functions first
 * wait for bit 0 to clear, then hand the value read to openCommitClose, which marks, runs the
 * change, commits and unmarks in that order. They differ in how the wait's outcome is logged.
 */
#include "engine/set_in_progress.h"

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/maintenance.h"
#include "platform/clock.h"

namespace engine {

ParameterFamily pefParameters() {
  return {protocol::SensorEventCommand::GetPefConfigurationParameters,
          protocol::SensorEventCommand::SetPefConfigurationParameters, false, 0, 4};
}
ParameterFamily lanParameters(uint8_t channel) {
  return {protocol::TransportCommand::GetLanConfigurationParameters,
          protocol::TransportCommand::SetLanConfigurationParameters, true, channel, 4};
}
// Boot options data starts one byte later than PEF or LAN data: the reply has a parameter-valid
// byte after the version byte, so the offset is 5, not 4.
ParameterFamily bootParameters() {
  return {protocol::ChassisCommand::GetSystemBootOptions,
          protocol::ChassisCommand::SetSystemBootOptions, false, 0, 5};
}

namespace {

protocol::Request requestHead(const ParameterFamily& family, protocol::Command command,
                              uint8_t parameter) {
  protocol::Request request(command);
  // The channel has to come before the parameter number; families without one leave the byte out
  // altogether.
  if (family.hasChannel) request.add(family.channel);
  request.add(parameter);
  return request;
}

}  // namespace

int readParameter(const ParameterFamily& family, uint8_t parameter, uint8_t setSelector,
                  uint8_t blockSelector, uint8_t* out, size_t length) {
  protocol::Request request = requestHead(family, family.getCommand, parameter);
  request.add({setSelector, blockSelector});
  uint8_t response[kIpmiBufferSize] = {};
  uint8_t count = 0;
  if (sendCommand(request, response, nullptr, &count) != 0) return -1;
  // A reply too short to hold the requested bytes counts as a failure even though the command
  // itself succeeded.
  return protocol::ReplyReader(response, count).copy(family.dataOffset, out, length) ? 0 : -1;
}

int writeParameter(const ParameterFamily& family, uint8_t parameter, const uint8_t* data,
                   size_t length, uint8_t* completionCode) {
  protocol::Request request = requestHead(family, family.setCommand, parameter);
  request.add({data, length});
  uint8_t response[kIpmiBufferSize] = {};
  return sendCommand(request, response, completionCode);
}

ProgressWait waitForSetComplete(const ParameterFamily& family, uint8_t* last) {
  for (int read = 0; read < kSetInProgressReads; ++read) {
    // Pauses fall only between reads, so five reads sleep four times, 4000 ms at most, and a free
    // BMC is not delayed.
    if (read > 0) platform::clock::sleep_ms(kSetInProgressWaitMs);
    if (readParameter(family, kSetInProgressParameter, 0, 0, last, 1) != 0) {
      return ProgressWait::ReadFailed;
    }
    if ((*last & kSetInProgressBit) == 0) return ProgressWait::Free;
  }
  return ProgressWait::Busy;
}

int waitForSetComplete(const ParameterFamily& family, const char* function, const char* name,
                       uint8_t* progress) {
  uint8_t last = 0;
  const ProgressWait wait = waitForSetComplete(family, &last);
  // Handed over before the outcome is checked, so a caller also gets the value when the wait ends
  // in -1.
  if (progress) *progress = last;
  if (wait == ProgressWait::ReadFailed) {
    putLogf(function, __LINE__, "Failed to get Set In Progress(%s).", name);
    return -1;
  }
  if (wait == ProgressWait::Busy) return -1;
  putLogf(function, __LINE__, "Success of Set In Progress(%s).", name);
  return 0;
}

namespace {

// Marks the set in progress on the value read, makes the change, commits it and takes the mark
// off again, whatever the change returned.
int openCommitClose(const ParameterFamily& family, const char* function, uint8_t progress,
                    const std::function<int()>& change) {
  // The other bits are kept as read: 0x04 would open as 0x05 and close as 0x04 again.
  const uint8_t opening = progress | kSetInProgressBit;
  if (writeParameter(family, kSetInProgressParameter, &opening, 1) != 0) {
    putLogf(function, __LINE__, "Failed to Set In Progress");
    return -1;
  }
  // The result is held rather than returned at once, because the commit and closing writes below
  // must still run after a failed change.
  int result = change();
  uint8_t code = 0;
  if (writeParameter(family, kSetInProgressParameter, &kCommitWrite, 1, &code) != 0 &&
      !isParameterRefusal(code)) {
    putLogf(function, __LINE__, "Failed to Commit Write");
    // A failed commit replaces only a success; an error from the change itself is passed on
    // unchanged.
    if (result == 0) result = -1;
  }
  const uint8_t closing = progress & static_cast<uint8_t>(~kSetInProgressBit);
  if (writeParameter(family, kSetInProgressParameter, &closing, 1) != 0) {
    putLogf(function, __LINE__, "Failed to Set Complete");
    return -1;
  }
  return result;
}

}  // namespace

int withSetInProgress(const ParameterFamily& family, const char* function,
                      const std::function<int()>& change) {
  uint8_t progress = 0;
  switch (waitForSetComplete(family, &progress)) {
    case ProgressWait::ReadFailed:
      putLogf(function, __LINE__, "bmcCommand error");
      return -1;
    case ProgressWait::Busy:
      putLogf(function, __LINE__, "Retry failed");
      return -1;
    case ProgressWait::Free:
      break;
  }
  return openCommitClose(family, function, progress, change);
}

int withCallerSetInProgress(const ParameterFamily& family, const char* function, const char* name,
                            const std::function<int()>& change) {
  uint8_t progress = 0;
  if (waitForSetComplete(family, function, name, &progress) != 0) return -1;
  return openCommitClose(family, function, progress, change);
}

}  // namespace engine
