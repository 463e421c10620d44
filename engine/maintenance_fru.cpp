// FRU data: reads fall back from FRU device 2 to device 3; writes go in 16-byte chunks; a size
// the BMC does not take is tried again in smaller pieces, and what it returned or wrote only in
// part goes on from where it stopped. The offset travels as the standard two bytes, low then
// high, so areas above 255 (the product and UUID areas of the outside-tool backups) land where
// they belong.
#include <algorithm>
#include <optional>

#include "engine/engine_log.h"
#include "engine/field_bounds.h"
#include "engine/ipmi_request.h"
#include "engine/maintenance.h"
#include "engine/reply_length.h"

namespace {

// The count of one Read FRU Data reply, after NetFn, command and completion code, and its data.
constexpr size_t kFruReadCount = protocol::ReplyReader::kData;
constexpr uint32_t kFruReadHeader = kFruReadCount + 1;
// The most one answer carries in the engine's reply buffer.
constexpr uint32_t kFruLargestPiece = engine::kIpmiBufferSize - kFruReadHeader;
// Many BMCs take less than the size first asked for; pieces are halved down to this.
constexpr uint32_t kFruSmallestPiece = 8;
// Write FRU Data's answer: the count written follows the completion code.
constexpr size_t kFruCountWritten = protocol::ReplyReader::kData;

enum class FruAnswer { Done, Failed, TooLarge, PastEnd };

// How long a whole answer is: Read FRU Data's count byte counts the data after it, and Write FRU
// Data's answer ends with the count written.
using WholeLength = size_t (*)(const protocol::ReplyReader&);
size_t wholeRead(const protocol::ReplyReader& reply) { return reply.countedLength(kFruReadCount); }
size_t wholeWrite(const protocol::ReplyReader&) { return kFruCountWritten + 1; }

// One FRU request, tried again while the FRU is busy, or its answer comes cut: a cut answer is
// never data, nor a verdict on the device. A count the BMC does not take is left to the caller,
// which goes on in smaller pieces; so is a read the BMC refuses past the device's end.
FruAnswer fruRequest(const protocol::Request& request, uint8_t* response, uint8_t* replyLength,
                     WholeLength whole, const char* function, const char* errorLine) {
  for (int attempt = 0; attempt < engine::kFruTries; ++attempt) {
    uint8_t code = 0;
    if (engine::sendCommand(request, response, &code, replyLength) == 0) {
      const protocol::ReplyReader reply(response, *replyLength);
      if (engine::replyHolds(reply, whole(reply), function)) return FruAnswer::Done;
      continue;
    }
    if (engine::isFruSizeRefusal(code)) return FruAnswer::TooLarge;
    if (engine::isFruEndRefusal(request.data(), static_cast<uint32_t>(request.size()), code)) {
      return FruAnswer::PastEnd;
    }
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

// The size of the device's inventory area (Get FRU Inventory Area Info); nothing when the BMC
// does not tell it.
std::optional<uint32_t> fruAreaSize(uint8_t device) {
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t length = 0;
  if (engine::sendCommand(
          protocol::Request(protocol::StorageCommand::GetFruInventoryAreaInfo).add(device),
          response, nullptr, &length) != 0) {
    return std::nullopt;
  }
  return protocol::ReplyReader(response, length).le16(protocol::ReplyReader::kData);
}

// One device: 0 when the whole range was read, -1 when it failed or stayed busy. piece is the
// size of one request; it shrinks when the BMC refuses it and stays small for the rest of the
// read.
int readFruDevice(uint8_t device, uint8_t* buffer, uint32_t offset, uint32_t count,
                  uint32_t& piece) {
  engine::putLogf("readFruData", __LINE__, "***** readFruData(Device:%d) *****", device);
  bool sizeAsked = false;
  std::optional<uint32_t> size;
  for (uint32_t done = 0; done < count;) {
    const uint32_t want = std::min(piece, count - done);
    const uint32_t at = offset + done;
    protocol::Request request(protocol::StorageCommand::ReadFruData);
    request.add(device).addLe16(static_cast<uint16_t>(at)).add(static_cast<uint8_t>(want));
    uint8_t response[engine::kIpmiBufferSize] = {};
    uint8_t length = 0;
    const char* const errorLine = "Read FRU Data Command error";
    switch (fruRequest(request, response, &length, wholeRead, "readFruData", errorLine)) {
      case FruAnswer::Failed:
        return -1;
      case FruAnswer::PastEnd:
        engine::putLogf("readFruData", __LINE__, "FRU Device(%d) ends before %d", device,
                        static_cast<int>(at));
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
    const protocol::ReplyReader reply(response, length);
    const uint32_t returned = *reply.byte(kFruReadCount);
    if (returned == 0) {
      engine::putLogf("readFruData", __LINE__, "Read FRU Data count error : 0 (%d bytes)",
                      static_cast<int>(reply.from(kFruReadHeader).size()));
      return -1;
    }
    const uint32_t n = std::min(returned, want);
    reply.copy(kFruReadHeader, buffer + done, n);
    done += n;
    // A short answer is read on from where it ended, unless the device ends there.
    if (n < want) {
      if (!sizeAsked) size = fruAreaSize(device);
      sizeAsked = true;
      if (size && offset + done >= *size) {
        engine::putLogf("readFruData", __LINE__, "FRU Device(%d) ends at %d", device,
                        static_cast<int>(*size));
        return -1;
      }
    }
  }
  return 0;
}

// Offsets travel in two bytes: a range that reaches beyond them is refused, never read or
// written from where a wrapped offset points (the common header at 0).
bool fruRangeFits(uint32_t offset, uint32_t count, const char* function = __builtin_FUNCTION()) {
  constexpr long long kLastOffset = 0xFFFF;
  return count == 0 || engine::fieldCarries(static_cast<long long>(offset) + count - 1, kLastOffset,
                                            "FRU offset of the last byte", function);
}

// One chunk of at most kFruChunk bytes; *written receives the count the BMC wrote.
FruAnswer writeFruChunk(uint8_t device, uint32_t offset, const uint8_t* data, int length,
                        int* written) {
  protocol::Request request(protocol::StorageCommand::WriteFruData);
  request.add(device)
      .addLe16(static_cast<uint16_t>(offset))
      .add(std::span<const uint8_t>(data, static_cast<size_t>(length)));
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t replyLength = 0;
  const FruAnswer answer = fruRequest(request, response, &replyLength, wholeWrite, "writeFruData",
                                      "Write FRU Data Command error");
  if (answer != FruAnswer::Done) return answer;
  const protocol::ReplyReader reply(response, replyLength);
  *written = std::min<int>(*reply.byte(kFruCountWritten), length);
  if (*written == 0) {
    engine::putLogf("writeFruData", __LINE__, "Write FRU Data count error : 0");
    return FruAnswer::Failed;
  }
  return FruAnswer::Done;
}

}  // namespace

extern "C" {

int readFruData(uint8_t* buffer, uint32_t offset, uint32_t count) {
  if (!buffer) return -1;
  if (!fruRangeFits(offset, count)) return -1;
  uint32_t piece = std::min(count, kFruLargestPiece);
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
  if (!engine::fieldCarries(device, 0xFF, "FRU device") ||
      !fruRangeFits(offset, static_cast<uint32_t>(length))) {
    return -1;
  }
  uint32_t piece = engine::kFruChunk;
  for (int done = 0; done < length;) {
    const int chunk = std::min(static_cast<int>(piece), length - done);
    int written = 0;
    switch (writeFruChunk(static_cast<uint8_t>(device), offset + static_cast<uint32_t>(done),
                          data + done, chunk, &written)) {
      case FruAnswer::Failed:
      case FruAnswer::PastEnd:
        return -1;
      case FruAnswer::TooLarge:
        piece = smallerPiece(static_cast<uint32_t>(chunk), "writeFruData",
                             "Write FRU Data Command error");
        if (piece == 0) return -1;
        continue;
      case FruAnswer::Done:
        // What the BMC did not take is written next, from where it stopped.
        done += written;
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
