/*
 * Moves a settings text between the caller and the BMC in small chunks, over a transfer that the
 * BMC opens and names with a one-byte handle. A read goes through phases 0 start, 1 prepare, 2
 * chunks and 3 end; a write through 0 start, 1 chunks, 2 end and 3 completion. The two exported
 * functions run these phases in order, passing the handle along, and close a started transfer even
 * when a middle phase failed. No state outlives a call here; busy is told apart from failure up to
 * the return value.
 */
#include "engine/config_block.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/engine_log.h"
#include "engine/field_bounds.h"
#include "engine/ipmi_request.h"
#include "engine/reply_length.h"
#include "platform/clock.h"
#include "protocol/message.h"

namespace {

using namespace engine;

// One block request with its own buffers.
struct BlockRequest {
  // Byte 0 is the network function, 1 the command, 2 the phase, 3 the handle or kind, 4 to 7 the
  // offset, and from 8 on the data to write or, for a read, the byte count wanted.
  uint8_t request[8 + kBlockChunk] = {};
  uint8_t response[kIpmiBufferSize] = {};
  // Points into this object's own arrays, so a copied BlockRequest would still send from and
  // receive into the original.
  BmcCommandDesc desc{request, response, 0, 0};

  BlockRequest(protocol::Command command, uint8_t phase, uint8_t handle_or_kind) {
    request[0] = protocol::netFnLun(command.netFn);
    request[1] = command.code;
    request[2] = phase;
    request[3] = handle_or_kind;
    desc.requestLength = 4;
  }
  // Low byte first: offset 272 (0x110) travels as 10 01 00 00. requestLength is left alone, so the
  // caller must raise it to cover these bytes.
  void setOffset(uint32_t offset) {
    for (int i = 0; i < 4; ++i) request[4 + i] = static_cast<uint8_t>(offset >> (8 * i));
  }
  int send() { return bmcCommand(&desc); }
  protocol::ReplyReader reply() const { return {response, desc.responseLength}; }
  uint8_t completionCode() const {
    return reply().completionCode().value_or(protocol::cc::kUnspecified);
  }
  // Means something else in each phase: the handle after a start, otherwise a progress code. The
  // length is not checked here, so callers look at it before trusting the value.
  uint8_t status() const { return response[3]; }
};

enum class Start { Started, Busy, Failed };

// Opens a transfer; the BMC refuses a second one as busy, which is retried 2 s apart. The
// callers' messages differ, so they are passed in.
Start startTransfer(protocol::Command command, uint8_t kind, uint8_t* handle, const char* function,
                    const char* error_format, const char* timeout_format) {
  for (int attempt = 0; attempt < kBlockStartTries; ++attempt) {
    BlockRequest start(command, 0, kind);
    int rc = start.send();
    if (rc == 0) {
      // Without its handle byte the transfer cannot go on.
      if (!replyHolds(start.reply(), 4)) return Start::Failed;
      *handle = start.status();
      return Start::Started;
    }
    // Only busy is worth another try; any other code ends the attempt at once.
    if (start.completionCode() != protocol::cc::kBlockBusy) {
      putLogf(function, __LINE__, error_format, rc);
      return Start::Failed;
    }
    // Also sleeps after the last refusal, so giving up as busy takes 5 x 2 s = 10 s of waiting.
    platform::clock::sleep_ms(kBlockStartWaitMs);
  }
  putLogf(function, __LINE__, timeout_format, kBlockStartTries);
  return Start::Busy;
}

int startResult(Start start) { return start == Start::Busy ? 1 : -1; }

int prepareRead(uint8_t handle) {
  // Status 0 means ready and 2 failed; any other value is polled again after 1 s, for about 20 s
  // in all.
  for (int poll = 1; poll <= kBlockPrepPolls; ++poll) {
    BlockRequest prep(kBlockRead, 1, handle);
    int rc = prep.send();
    if (rc != 0 || !replyHolds(prep.reply(), 4)) {
      putLogf("getBmcBackupData", __LINE__, "GetBmcBackupData bmcCommand(prep) error : %d\n", rc);
      return -1;
    }
    if (prep.status() == 0) return 0;
    if (prep.status() == 2) {
      putLogf("getBmcBackupData", __LINE__, "GetBmcBackupData Prep error\n");
      return -1;
    }
    platform::clock::sleep_ms(kBlockPollWaitMs);
  }
  putLogf("getBmcBackupData", __LINE__, "GetBmcBackupData retry count over : %d\n",
          kBlockPrepPolls);
  return -1;
}

int readChunks(uint8_t handle, char** text, size_t* size) {
  uint32_t offset = 0;
  // Size 2048 holds 127 chunks: at offset 2032, 2032 + 16 + 1 exceeds it, and the buffer grows to
  // 3072.
  for (;;) {
    // Room for the chunk and the NUL after it.
    if (offset + kBlockChunk + 1 > *size) {
      if (*size + kBlockReadGrowth > kBlockReadLimit) {
        putLogf("getBmcBackupData", __LINE__, "read size over : %u\n", offset);
        return -1;
      }
      // Kept apart from *text because a failed realloc leaves the old block allocated, and the
      // caller still has to free it.
      char* grown = static_cast<char*>(std::realloc(*text, *size + kBlockReadGrowth));
      if (!grown) {
        putLogf("getBmcBackupData", __LINE__, "realloc error");
        return -1;
      }
      std::memset(grown + *size, 0, kBlockReadGrowth);
      *text = grown;
      *size += kBlockReadGrowth;
    }
    BlockRequest read(kBlockRead, 2, handle);
    read.setOffset(offset);
    read.request[8] = kBlockChunk;
    read.desc.requestLength = 9;
    int rc = read.send();
    if (rc != 0) {
      putLogf("getBmcBackupData", __LINE__, "bmcCommand(read) error : %d\n", rc);
      return -1;
    }
    // A full 16 data bytes are required even of the last chunk, since the copy below takes that
    // many.
    if (read.desc.responseLength < 4 + kBlockChunk) {
      putLogf("getBmcBackupData", __LINE__, "bmcCommand(read) short response : %d\n",
              read.desc.responseLength);
      return -1;
    }
    std::memcpy(*text + offset, read.response + 4, kBlockChunk);
    offset += kBlockChunk;
    (*text)[offset] = '\0';
    // Checked after the copy because the chunk marked last carries data too.
    if (read.status() == 1) return 0;
  }
}

int endTransfer(protocol::Command command, uint8_t phase, uint8_t handle, const char* function,
                const char* error_format) {
  BlockRequest end(command, phase, handle);
  int rc = end.send();
  if (rc != 0) {
    putLogf(function, __LINE__, error_format, rc);
    return -1;
  }
  return 0;
}

int writeChunks(uint8_t handle, const char* text, uint32_t length) {
  uint32_t offset = 0;
  // A length of 40 goes out as 16, 16 and 8 bytes. A length of 32 ends with its second full chunk,
  // and an empty text still sends one request without data.
  for (;;) {
    uint32_t rest = length - offset;
    bool last = rest <= kBlockChunk;
    uint32_t chunk = last ? rest : kBlockChunk;
    BlockRequest write(kBlockWrite, 1, handle);
    write.setOffset(offset);
    std::memcpy(write.request + 8, text + offset, chunk);
    write.desc.requestLength = static_cast<uint8_t>(8 + chunk);
    int rc = write.send();
    if (rc != 0) {
      putLogf("setBmcBackupData", __LINE__, "bmcCommand(write) error : %d\n", rc);
      return -1;
    }
    offset += kBlockChunk;
    if (last) return 0;
  }
}

int awaitCompletion(uint8_t handle) {
  for (int poll = 1; poll <= kBlockCompPolls; ++poll) {
    BlockRequest comp(kBlockWrite, 3, handle);
    int rc = comp.send();
    if (rc != 0) {
      putLogf("setBmcBackupData", __LINE__, "bmcCommand(comp) error : %d\n", rc);
      return -1;
    }
    // A successful reply of another length decides nothing and is polled again.
    if (comp.desc.responseLength == 4) {
      if (comp.status() == 0) return 0;
      if (comp.status() == 2) {
        putLogf("setBmcBackupData", __LINE__, "Comp error is_comp : %d\n", comp.status());
        return -1;
      }
    }
    platform::clock::sleep_ms(kBlockPollWaitMs);
  }
  putLogf("setBmcBackupData", __LINE__, "setBmcBackup comp retry count over : %d\n",
          kBlockCompPolls);
  return -1;
}

}  // namespace

extern "C" {

int getBmcBackupData(uint8_t kind, char** text) {
  ENGINE_LOG("***** getBmcBackupData() *****");
  if (!text) return -1;
  size_t size = kBlockReadInitial;
  *text = static_cast<char*>(std::calloc(size, 1));
  if (!*text) {
    ENGINE_LOG("malloc error");
    return -1;
  }
  uint8_t handle = 0;
  Start start = startTransfer(kBlockRead, kind, &handle, "getBmcBackupData",
                              "getBmcBackupData bmcCommand(start) error : %d",
                              "GetBmcBackupData bmcCommand(start) retry timeout : %d\n");
  if (start != Start::Started) return startResult(start);

  int result = prepareRead(handle);
  // On failure the text may hold only the chunks read so far.
  if (result == 0) result = readChunks(handle, text, &size);
  if (endTransfer(kBlockRead, 3, handle, "getBmcBackupData",
                  "GetBmcBackupData bmcCommand(end) error : %d\n") != 0) {
    result = -1;
  }
  return result;
}

int setBmcBackupData(uint8_t kind, const char* text) {
  ENGINE_LOG("***** setBmcBackupData() *****");
  if (!text) return -1;
  size_t length = std::strlen(text);
  // Offsets travel in four bytes: a longer text is not sent at all rather than cut.
  if (!fieldCarries(static_cast<long long>(length), UINT32_MAX, "Document length")) return -1;
  uint8_t handle = 0;
  Start start = startTransfer(kBlockWrite, kind, &handle, "setBmcBackupData",
                              "setBmcBackup bmcCommand(start) error : %d\n",
                              "SetBmcBackupData bmcCommand(start) retry timeout : %d\n");
  if (start != Start::Started) return startResult(start);

  int result = writeChunks(handle, text, static_cast<uint32_t>(length));
  if (endTransfer(kBlockWrite, 2, handle, "setBmcBackupData",
                  "setBmcBackupData bmcCommand(end) error : %d\n") != 0) {
    result = -1;
  }
  // Asked only after the chunks and the end both succeeded, with the same handle, as the BMC
  // reports here whether it applied the block.
  if (result == 0) result = awaitCompletion(handle);
  return result;
}

}  // extern "C"
