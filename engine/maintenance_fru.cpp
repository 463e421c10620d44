// FRU data: reads fall back from FRU device 2 to device 3; writes go in 16-byte chunks. The
// offset travels as the standard two bytes, low then high, so areas above 255 (the product and
// UUID areas of the outside-tool backups) land where they belong.
#include <algorithm>
#include <cstring>

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/maintenance.h"
#include "engine/reply_length.h"

namespace {

// The data of one Read FRU Data reply: after NetFn, command, completion code and count.
constexpr uint32_t kFruReadHeader = 4;

// One FRU request, tried again while the FRU is busy: 0 or -1.
int fruRequest(const uint8_t* request, uint8_t length, uint8_t* response, uint8_t* replyLength,
               const char* function, const char* errorLine) {
  for (int attempt = 0; attempt < engine::kFruTries; ++attempt) {
    uint8_t code = 0;
    if (engine::sendCommand(request, length, response, &code, replyLength) == 0) return 0;
    if (code != engine::kCcFruBusy) {
      engine::putLogf(function, __LINE__, "%s", errorLine);
      return -1;
    }
    engine::putLogf(function, __LINE__, "FRU Busy retry : %d", attempt);
  }
  return -1;
}

// One device: 0 when read, -1 when it failed or stayed busy.
int readFruDevice(uint8_t device, uint8_t* buffer, uint32_t offset, uint32_t count) {
  engine::putLogf("readFruData", __LINE__, "***** readFruData(Device:%d) *****", device);
  const uint8_t request[6] = {0x28,
                              0x11,
                              device,
                              static_cast<uint8_t>(offset & 0xFF),
                              static_cast<uint8_t>((offset >> 8) & 0xFF),
                              static_cast<uint8_t>(std::min<uint32_t>(count, 0xFF))};
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t length = 0;
  if (fruRequest(request, sizeof request, response, &length, "readFruData",
                 "Read FRU Data Command error") != 0 ||
      !engine::replyHolds(length, static_cast<int>(kFruReadHeader))) {
    return -1;
  }
  // The BMC may return fewer bytes than asked; only what it returned is copied.
  const uint32_t available = length > kFruReadHeader ? length - kFruReadHeader : 0;
  const uint32_t n = std::min({static_cast<uint32_t>(response[3]), count, available});
  if (n > 0) std::memcpy(buffer, response + kFruReadHeader, n);
  return 0;
}

// One chunk: 0 or -1.
int writeFruChunk(uint8_t device, uint32_t offset, const uint8_t* data, int length) {
  uint8_t request[5 + engine::kFruChunk] = {0x28, 0x12, device,
                                            static_cast<uint8_t>(offset & 0xFF),
                                            static_cast<uint8_t>((offset >> 8) & 0xFF)};
  std::memcpy(request + 5, data, static_cast<size_t>(length));
  const auto requestLength = static_cast<uint8_t>(5 + length);
  uint8_t response[engine::kIpmiBufferSize] = {};
  return fruRequest(request, requestLength, response, nullptr, "writeFruData",
                    "Write FRU Data Command error");
}

}  // namespace

extern "C" {

int readFruData(uint8_t* buffer, uint32_t offset, uint32_t count) {
  if (!buffer) return -1;
  int result = -1;
  for (uint8_t device : {uint8_t{2}, uint8_t{3}}) {
    result = readFruDevice(device, buffer, offset, count);
    if (result == 0) break;
  }
  return result;
}

int writeFruData(const uint8_t* data, uint32_t offset, int length, uint32_t device) {
  engine::putLogf("writeFruData", __LINE__, "***** writeFruData(Device:%d) *****",
                  static_cast<int>(device));
  if (length < 0 || (length > 0 && !data)) return -1;
  for (int done = 0; done < length; done += engine::kFruChunk) {
    const int chunk = std::min(engine::kFruChunk, length - done);
    const int result = writeFruChunk(static_cast<uint8_t>(device),
                                     offset + static_cast<uint32_t>(done), data + done, chunk);
    if (result != 0) return result;
  }
  return 0;
}

int checkFruData(const uint8_t* data, int length, uint8_t checksum) {
  unsigned sum = checksum;
  for (int i = 0; data && i < length; ++i) sum += data[i];
  return static_cast<int>(sum % 256);
}

}  // extern "C"
