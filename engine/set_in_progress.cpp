#include "engine/set_in_progress.h"

#include <cstring>
#include <vector>

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/maintenance.h"
#include "platform/clock.h"

namespace engine {

ParameterFamily pefParameters() { return {0x10, 0x13, 0x12, false, 0, 4}; }
ParameterFamily lanParameters(uint8_t channel) { return {0x30, 0x02, 0x01, true, channel, 4}; }
ParameterFamily bootParameters() { return {0x00, 0x09, 0x08, false, 0, 5}; }

namespace {

std::vector<uint8_t> requestHead(const ParameterFamily& family, uint8_t command,
                                 uint8_t parameter) {
  std::vector<uint8_t> request = {family.netFnByte, command};
  if (family.hasChannel) request.push_back(family.channel);
  request.push_back(parameter);
  return request;
}

}  // namespace

int readParameter(const ParameterFamily& family, uint8_t parameter, uint8_t setSelector,
                  uint8_t blockSelector, uint8_t* out, size_t length) {
  std::vector<uint8_t> request = requestHead(family, family.getCommand, parameter);
  request.push_back(setSelector);
  request.push_back(blockSelector);
  uint8_t response[kIpmiBufferSize] = {};
  uint8_t count = 0;
  if (sendCommand(request.data(), static_cast<uint8_t>(request.size()), response, nullptr,
                  &count) != 0) {
    return -1;
  }
  if (count < family.dataOffset + length) return -1;
  std::memcpy(out, response + family.dataOffset, length);
  return 0;
}

int writeParameter(const ParameterFamily& family, uint8_t parameter, const uint8_t* data,
                   size_t length, uint8_t* completionCode) {
  std::vector<uint8_t> request = requestHead(family, family.setCommand, parameter);
  request.insert(request.end(), data, data + length);
  if (request.size() > kIpmiBufferSize) return -1;
  uint8_t response[kIpmiBufferSize] = {};
  return sendCommand(request.data(), static_cast<uint8_t>(request.size()), response,
                     completionCode);
}

ProgressWait waitForSetComplete(const ParameterFamily& family, uint8_t* last) {
  for (int read = 0; read < kSetInProgressReads; ++read) {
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
  const uint8_t opening = progress | kSetInProgressBit;
  if (writeParameter(family, kSetInProgressParameter, &opening, 1) != 0) {
    putLogf(function, __LINE__, "Failed to Set In Progress");
    return -1;
  }
  int result = change();
  uint8_t code = 0;
  if (writeParameter(family, kSetInProgressParameter, &kCommitWrite, 1, &code) != 0 &&
      !isParameterRefusal(code)) {
    putLogf(function, __LINE__, "Failed to Commit Write");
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

int withCallerSetInProgress(const ParameterFamily& family, const char* function,
                            const char* name, const std::function<int()>& change) {
  uint8_t progress = 0;
  if (waitForSetComplete(family, function, name, &progress) != 0) return -1;
  return openCommitClose(family, function, progress, change);
}

}  // namespace engine
