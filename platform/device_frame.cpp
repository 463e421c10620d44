/*
 * Converts the integers and frames of a device socket to bytes and back, and moves whole buffers
 * over the stream. The encoders only build a buffer, which write_all then sends; the readers all
 * rest on read_all. Nothing in a frame marks where it begins, so after a failed read or write the
 * position in the stream is unknown and the connection cannot carry another frame.
 */
#include "platform/device_frame.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace platform::device::frame {

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  // Lowest byte first whatever the host's byte order: 0x0102 goes out as 02 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t get_u32(const uint8_t* p) {
  // Widened before the shift: a plain byte promotes to signed int, where 0x80 << 24 would reach
  // the sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::vector<uint8_t> encode_open() {
  std::vector<uint8_t> out;
  put_u32(out, kOpenMagic);
  put_u32(out, kVersion);
  return out;
}

std::vector<uint8_t> encode_request(uint32_t code, const void* in, uint32_t in_size,
                                    uint32_t output_size) {
  std::vector<uint8_t> out;
  out.reserve(12 + in_size);
  put_u32(out, code);
  put_u32(out, in_size);
  put_u32(out, output_size);
  const auto* bytes = static_cast<const uint8_t*>(in);
  if (in_size > 0) out.insert(out.end(), bytes, bytes + in_size);
  return out;
}

std::vector<uint8_t> encode_reply(bool ok, const std::vector<uint8_t>& output,
                                  uint32_t output_size) {
  // An answer that does not fit the caller's buffer fails; none is cut.
  const bool fits = output.size() <= output_size;
  // A 20-byte output for a 16-byte buffer goes out as status 0, length 0; a failed reply that fits
  // keeps its bytes.
  const uint32_t length = fits ? static_cast<uint32_t>(output.size()) : 0;
  std::vector<uint8_t> out;
  out.reserve(8 + length);
  put_u32(out, ok && fits ? 1 : 0);
  put_u32(out, length);
  out.insert(out.end(), output.begin(), output.begin() + length);
  return out;
}

bool write_all(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // Without MSG_NOSIGNAL, a peer that has closed would raise SIGPIPE, which by default ends the
    // process.
    const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool read_all(int fd, void* data, size_t size) {
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::optional<uint32_t> read_u32(int fd) {
  uint8_t b[4];
  if (!read_all(fd, b, sizeof b)) return std::nullopt;
  return get_u32(b);
}

std::optional<std::vector<uint8_t>> read_payload(int fd, uint32_t length) {
  if (length > kMaxPayload) return std::nullopt;
  std::vector<uint8_t> data(length);
  if (length > 0 && !read_all(fd, data.data(), length)) return std::nullopt;
  return data;
}

std::optional<Request> read_request(int fd, uint32_t code) {
  // The caller has consumed the code, so 8 of the 12 head bytes from encode_request remain.
  uint8_t head[8];
  if (!read_all(fd, head, sizeof head)) return std::nullopt;
  Request r;
  r.code = code;
  const uint32_t in_size = get_u32(head);
  r.output_size = get_u32(head + 4);
  auto input = read_payload(fd, in_size);
  if (!input) return std::nullopt;
  r.input = std::move(*input);
  return r;
}

}  // namespace platform::device::frame
