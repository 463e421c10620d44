#pragma once
// Request bytes built from a command's name, and replies read only where they hold bytes: a
// BMC may answer "success" with fewer bytes than the command defines, and what such a reply
// lacks must count as a failed read, never as zeros.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "protocol/ipmi.h"

namespace protocol {

// Appends more to the end of bytes. vector::insert would do, but GCC 12 at -O2 takes its
// reallocation for a read past the end of a vector whose size it knows (one just made from a
// braced list) and warns; resize and copy do the same without that path.
inline void append(std::vector<uint8_t>& bytes, std::span<const uint8_t> more) {
  const size_t at = bytes.size();
  bytes.resize(at + more.size());
  std::copy(more.begin(), more.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// An IPMI request: NetFn and LUN, command, data.
class Request {
 public:
  explicit Request(Command command, uint8_t lun = 0)
      : bytes_{netFnLun(command.netFn, lun), command.code} {}

  Request& add(uint8_t byte) {
    bytes_.push_back(byte);
    return *this;
  }
  Request& add(std::initializer_list<uint8_t> bytes) {
    return add(std::span<const uint8_t>(bytes.begin(), bytes.size()));
  }
  Request& add(std::span<const uint8_t> bytes) {
    append(bytes_, bytes);
    return *this;
  }
  void reserve(size_t bytes) { bytes_.reserve(bytes); }
  // Little-endian, as IPMI sends its multi-byte fields.
  Request& addLe16(uint16_t value) {
    return add({static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)});
  }

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  uint8_t& operator[](size_t i) { return bytes_[i]; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// An IPMI response as the IPMI access library returns it: NetFn and LUN, command, completion
// code, data from byte 3. Offsets count from byte 0 of the response.
class ReplyReader {
 public:
  static constexpr size_t kCompletionCode = 2;
  static constexpr size_t kData = 3;

  ReplyReader(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(bytes ? length : 0) {}
  explicit ReplyReader(std::span<const uint8_t> bytes) : ReplyReader(bytes.data(), bytes.size()) {}

  size_t size() const { return length_; }
  // True when the reply holds its first `bytes` bytes.
  bool holds(size_t bytes) const { return length_ >= bytes; }
  // True when the reply holds `count` bytes from `offset`; no offset or count wraps around.
  bool holds(size_t offset, size_t count) const {
    return offset <= length_ && count <= length_ - offset;
  }

  // How long the reply is whole where its byte at `countAt` counts the bytes after it (a Read
  // FRU Data count, an SDR record's length): a reply that ends before is cut, and where it ends
  // before the count itself, the count is what it lacks first.
  size_t countedLength(size_t countAt) const { return countAt + 1 + byte(countAt).value_or(0); }

  std::optional<uint8_t> completionCode() const { return byte(kCompletionCode); }
  bool succeeded() const { return completionCode() == cc::kOk; }

  std::optional<uint8_t> byte(size_t offset) const {
    if (!holds(offset, 1)) return std::nullopt;
    return bytes_[offset];
  }
  std::optional<uint16_t> le16(size_t offset) const {
    if (!holds(offset, 2)) return std::nullopt;
    return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
  }
  // Copies `count` bytes from `offset`; false, with nothing copied, when the reply ends first.
  bool copy(size_t offset, void* out, size_t count) const {
    if (!holds(offset, count)) return false;
    if (count != 0) std::memcpy(out, bytes_ + offset, count);
    return true;
  }
  // The bytes from `offset` to the end; empty when the reply ends before.
  std::span<const uint8_t> from(size_t offset) const {
    if (!holds(offset)) return {};
    return {bytes_ + offset, length_ - offset};
  }

 private:
  const uint8_t* bytes_;
  size_t length_;
};

// The IPMB checksum of n bytes: the byte that makes their sum, with it, zero.
inline uint8_t ipmbChecksum(const uint8_t* bytes, size_t n) {
  uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return static_cast<uint8_t>(-sum);
}

// The Send Message request that carries msg (an IPMI request: NetFn and LUN, command, data) to
// the controller rsSA on an IPMB channel: the IPMB frame with both checksums, the BMC (0x20) as
// requester with the sequence number and LUN of seqLun.
inline Request sendMessageFrame(std::span<const uint8_t> msg, uint8_t rsSA, uint8_t channel,
                                uint8_t seqLun) {
  constexpr uint8_t kRequesterAddress = 0x20;
  Request frame(AppCommand::SendMessage);
  frame.add({channel, rsSA, msg[0], 0, kRequesterAddress, seqLun, msg[1]});
  frame[5] = ipmbChecksum(&frame[3], 2);
  frame.add(msg.subspan(2));
  frame.add(ipmbChecksum(&frame[6], frame.size() - 6));
  return frame;
}

}  // namespace protocol
