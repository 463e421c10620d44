/*
 * Simulates the BMC side of a chunked transfer of configuration texts, one text per kind. In a
 * request, byte 2 is the phase and byte 3 the kind when starting, the handle afterwards. A read is
 * started, polled until prepared, fetched by offset and closed; a write is started, filled in
 * order, committed and polled until applied. Only one transfer can be open at a time, though
 * committed writes may wait beside it. The counters in knobs_ inject delays and failures along the
 * way.
 */
#include "sim/config_block_store.h"

#include <algorithm>

namespace sim {
namespace {

constexpr uint8_t kCcOk = 0x00;
constexpr uint8_t kCcBusy = 0x80;
constexpr uint8_t kCcInvalidField = 0xCC;
constexpr uint8_t kCcLength = 0xC7;
constexpr uint8_t kCcParam = 0xC9;

// Little-endian: bytes 00 01 00 00 give 256. Callers check the request's length first, since bytes
// 4 to 7 are read unchecked. The cast keeps the top byte from being shifted into an int's sign
// bit.
uint32_t offsetOf(const std::vector<uint8_t>& request) {
  return request[4] | request[5] << 8 | request[6] << 16 | static_cast<uint32_t>(request[7]) << 24;
}

}  // namespace

bool ConfigBlockStore::knownKind(uint8_t kind) {
  switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 6: case 8: case 80: case 81: case 82:
      return true;
    default:
      return false;
  }
}

// A kind without a stored text reads as empty rather than as an error.
std::string ConfigBlockStore::text(uint8_t kind) const {
  auto it = texts_.find(kind);
  return it == texts_.end() ? std::string() : it->second;
}

std::vector<uint8_t> ConfigBlockStore::reply(uint8_t command, uint8_t cc,
                                             std::vector<uint8_t> data) const {
  std::vector<uint8_t> bytes{static_cast<uint8_t>((kNetFn + 1) << 2), command, cc};
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// The command must match too, so a write's handle cannot be used to read.
bool ConfigBlockStore::isOpen(uint8_t command, uint8_t handle) const {
  return open_ && open_->command == command && open_->handle == handle;
}

std::optional<std::vector<uint8_t>> ConfigBlockStore::handle(const std::vector<uint8_t>& request) {
  if (request.size() < 2) return std::nullopt;
  const uint8_t command = request[1];
  // A dropped request is not carried out either, so the client can repeat it without a double
  // effect.
  if (knobs_.dropped_replies > 0) {
    --knobs_.dropped_replies;
    return std::nullopt;
  }
  // read and write use bytes 2 and 3 without a check of their own.
  if (request.size() < 4) return reply(command, kCcLength);
  if (command == kRead) return read(request[2], request);
  if (command == kWrite) return write(request[2], request);
  return reply(command, 0xC1);
}

std::vector<uint8_t> ConfigBlockStore::start(uint8_t command, uint8_t kind) {
  if (knobs_.busy_starts > 0) {
    --knobs_.busy_starts;
    return reply(command, kCcBusy);
  }
  if (open_) return reply(command, kCcBusy);
  if (!knownKind(kind)) return reply(command, kCcInvalidField);
  // Taken only after all refusals, so a failed start uses up no handle. After 255 the counter
  // continues at 1, not 0.
  uint8_t handle = next_handle_++;
  if (next_handle_ == 0) next_handle_ = 1;
  // A read works on a copy taken now; a write applied meanwhile does not change what it delivers.
  open_ = Transfer{handle, command, kind, command == kRead ? text(kind) : std::string()};
  return reply(command, kCcOk, {handle});
}

std::vector<uint8_t> ConfigBlockStore::read(uint8_t phase, const std::vector<uint8_t>& request) {
  const uint8_t id = request[3];
  if (phase == 0) return start(kRead, id);
  if (!isOpen(kRead, id)) return reply(kRead, kCcInvalidField);
  switch (phase) {
    case 1:  // preparation status: 0 ready, 1 preparing, 2 failed
      // Each poll uses up one count: with 2 pending, two polls answer 1 and the third moves on.
      if (knobs_.prep_pending > 0) {
        --knobs_.prep_pending;
        return reply(kRead, kCcOk, {1});
      }
      if (knobs_.prep_fails) {
        // Fails once. The transfer stays open, so a further poll can succeed, and it still has to
        // be closed before another can start.
        knobs_.prep_fails = false;
        return reply(kRead, kCcOk, {2});
      }
      open_->prepared = true;
      return reply(kRead, kCcOk, {0});
    case 2: {
      if (request.size() != 9) return reply(kRead, kCcLength);
      if (!open_->prepared) return reply(kRead, kCcParam);
      const uint32_t offset = offsetOf(request);
      const std::string& text = open_->text;
      std::vector<uint8_t> data(1 + kChunk, 0);
      // The flag marks the last chunk: a text of exactly two chunks sets it at offset kChunk. The
      // data keeps its full size, padded with zeros past the end of the text.
      data[0] = offset + kChunk >= text.size() ? 1 : 0;
      for (uint32_t i = 0; i < kChunk && offset + i < text.size(); ++i)
        data[1 + i] = static_cast<uint8_t>(text[offset + i]);
      // Cuts the data to half a chunk but leaves the flag as computed, so only the length shows
      // it. The same offset can be read again.
      if (knobs_.short_chunks > 0) {
        --knobs_.short_chunks;
        data.resize(1 + kChunk / 2);
      }
      return reply(kRead, kCcOk, data);
    }
    case 3:
      open_.reset();
      return reply(kRead, kCcOk);
    default:
      return reply(kRead, kCcInvalidField);
  }
}

std::vector<uint8_t> ConfigBlockStore::write(uint8_t phase, const std::vector<uint8_t>& request) {
  const uint8_t id = request[3];
  if (phase == 0) return start(kWrite, id);
  // Handled before the isOpen check because the commit has already closed the transfer; from then
  // on the handle is looked up in applying_.
  if (phase == 3) {  // completion status: 0 applied, 1 applying, 2 failed
    auto it = applying_.find(id);
    if (it == applying_.end()) return reply(kWrite, kCcInvalidField);
    if (knobs_.comp_pending > 0) {
      --knobs_.comp_pending;
      return reply(kWrite, kCcOk, {1});
    }
    if (knobs_.comp_fails) {
      knobs_.comp_fails = false;
      // The new text is discarded and the stored one stays.
      applying_.erase(it);
      return reply(kWrite, kCcOk, {2});
    }
    // The new text becomes readable only with this poll, not at the commit. The entry then goes,
    // so another poll with the handle is refused.
    texts_[it->second.kind] = std::move(it->second.text);
    applying_.erase(it);
    return reply(kWrite, kCcOk, {0});
  }
  if (!isOpen(kWrite, id)) return reply(kWrite, kCcInvalidField);
  switch (phase) {
    case 1: {
      if (request.size() < 8 || request.size() > 8 + kChunk) return reply(kWrite, kCcLength);
      const uint32_t offset = offsetOf(request);
      std::string& text = open_->text;
      // After 10 bytes only offset 10 is accepted; a chunk sent twice is refused, not overwritten.
      if (offset != text.size()) return reply(kWrite, kCcParam);  // chunks arrive in order
      text.append(request.begin() + 8, request.end());
      return reply(kWrite, kCcOk);
    }
    case 2:
      // The text is moved out before the reset destroys the transfer. Another transfer can then
      // start while this one is still being applied.
      applying_[id] = Applying{open_->kind, std::move(open_->text)};
      open_.reset();
      return reply(kWrite, kCcOk);
    default:
      return reply(kWrite, kCcInvalidField);
  }
}

}  // namespace sim
