// FRU data: reads fall back from FRU device 2 to device 3; writes go in 16-byte chunks; a size
// the BMC does not take is tried again in smaller pieces. The offset travels as the standard two
// bytes, low then high, so areas above 255 (the product and UUID areas of the outside-tool
// backups) land where they belong.
#include <algorithm>

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/maintenance.h"
#include "engine/reply_length.h"

namespace {

// The data of one Read FRU Data reply: after NetFn, command, completion code and count.
constexpr uint32_t kFruReadHeader = 4;
// Many BMCs take less than the size first asked for; pieces are halved down to this.
constexpr uint32_t kFruSmallestPiece = 8;

enum class FruAnswer { Done, Failed, TooLarge };

// One FRU request, tried again while the FRU is busy. A count the BMC does not take is left to
// the caller, which goes on in smaller pieces.
FruAnswer fruRequest(const protocol::Request& request, uint8_t* response, uint8_t* replyLength,
                     const char* function, const char* errorLine) {
  for (int attempt = 0; attempt < engine::kFruTries; ++attempt) {
    uint8_t code = 0;
    if (engine::sendCommand(request, response, &code, replyLength) == 0) {
      return FruAnswer::Done;
    }
    if (engine::isFruSizeRefusal(code)) return FruAnswer::TooLarge;
    if (code != protocol::cc::kFruBusy) {
      engine::putLogf(function, __LINE__, "%s", errorLine);
      return FruAnswer::Failed;
    }
    engine::putLogf(function, __LINE__, "FRU Busy retry : %d", attempt);
  }
  return FruAnswer::Failed;
}

// The piece to try after the BMC refused `refused` bytes; 0 when nothing smaller is left.
uint32_t smallerPiece(uint32_t refused, const char* function, const char* errorLine) {
  if (refused <= kFruSmallestPiece) {
    engine::putLogf(function, __LINE__, "%s", errorLine);
    return 0;
  }
  const uint32_t piece = std::max(refused / 2, kFruSmallestPiece);
  engine::putLogf(function, __LINE__, "FRU Size retry : %d", static_cast<int>(piece));
  return piece;
}

// One device: 0 when read, -1 when it failed or stayed busy. piece is the size of one request;
// it shrinks when the BMC refuses it and stays small for the rest of the read.
int readFruDevice(uint8_t device, uint8_t* buffer, uint32_t offset, uint32_t count,
                  uint32_t& piece) {
  engine::putLogf("readFruData", __LINE__, "***** readFruData(Device:%d) *****", device);
  uint32_t done = 0;
  do {
    const uint32_t want = std::min(piece, count - done);
    const uint32_t at = offset + done;
    protocol::Request request(protocol::StorageCommand::ReadFruData);
    request.add(device).addLe16(static_cast<uint16_t>(at)).add(static_cast<uint8_t>(want));
    uint8_t response[engine::kIpmiBufferSize] = {};
    uint8_t length = 0;
    const char* const errorLine = "Read FRU Data Command error";
    switch (fruRequest(request, response, &length, "readFruData", errorLine)) {
      case FruAnswer::Failed:
        return -1;
      case FruAnswer::TooLarge:
        if (const uint32_t smaller = smallerPiece(want, "readFruData", errorLine); smaller > 0) {
          piece = smaller;
          continue;
        }
        return -1;
      case FruAnswer::Done:
        break;
    }
    // The BMC may return fewer bytes than asked (the end of its data); only what it returned
    // is copied, and the read ends there.
    const protocol::ReplyReader reply(response, length);
    const auto returned = reply.byte(protocol::ReplyReader::kData);
    if (!engine::replyHolds(reply, kFruReadHeader) || !returned) return -1;
    const uint32_t n = std::min({static_cast<uint32_t>(*returned), want,
                                 static_cast<uint32_t>(reply.from(kFruReadHeader).size())});
    if (!reply.copy(kFruReadHeader, buffer + done, n)) return -1;
    done += n;
    if (n < want) break;
  } while (done < count);
  return 0;
}

// One chunk of at most kFruChunk bytes.
FruAnswer writeFruChunk(uint8_t device, uint32_t offset, const uint8_t* data, int length) {
  protocol::Request request(protocol::StorageCommand::WriteFruData);
  request.add(device)
      .addLe16(static_cast<uint16_t>(offset))
      .add(std::span<const uint8_t>(data, static_cast<size_t>(length)));
  uint8_t response[engine::kIpmiBufferSize] = {};
  return fruRequest(request, response, nullptr, "writeFruData", "Write FRU Data Command error");
}

}  // namespace

extern "C" {

int readFruData(uint8_t* buffer, uint32_t offset, uint32_t count) {
  if (!buffer) return -1;
  uint32_t piece = std::min<uint32_t>(count, 0xFF);
  int result = -1;
  for (uint8_t device : {uint8_t{2}, uint8_t{3}}) {
    result = readFruDevice(device, buffer, offset, count, piece);
    if (result == 0) break;
  }
  return result;
}

int writeFruData(const uint8_t* data, uint32_t offset, int length, uint32_t device) {
  engine::putLogf("writeFruData", __LINE__, "***** writeFruData(Device:%d) *****",
                  static_cast<int>(device));
  if (length < 0 || (length > 0 && !data)) return -1;
  uint32_t piece = engine::kFruChunk;
  for (int done = 0; done < length;) {
    const int chunk = std::min(static_cast<int>(piece), length - done);
    switch (writeFruChunk(static_cast<uint8_t>(device), offset + static_cast<uint32_t>(done),
                          data + done, chunk)) {
      case FruAnswer::Failed:
        return -1;
      case FruAnswer::TooLarge:
        piece = smallerPiece(static_cast<uint32_t>(chunk), "writeFruData",
                             "Write FRU Data Command error");
        if (piece == 0) return -1;
        continue;
      case FruAnswer::Done:
        done += chunk;
        break;
    }
  }
  return 0;
}

int checkFruData(const uint8_t* data, int length, uint8_t checksum) {
  unsigned sum = checksum;
  for (int i = 0; data && i < length; ++i) sum += data[i];
  return static_cast<int>(sum % 256);
}

}  // extern "C"
