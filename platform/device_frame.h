#pragma once
// The wire format of a device socket (docs/devices.md): an open handshake, then one request
// frame and one reply frame per control request. All integers are little-endian.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::device::frame {

// Opens the device; also taken on an open connection, so no control request has this code.
inline constexpr uint32_t kOpenMagic = 0x56454448;  // "HDEV" read as little-endian bytes
inline constexpr uint32_t kVersion = 1;
inline constexpr uint32_t kOpenAccepted = 1;
inline constexpr uint32_t kOpenRefused = 0;
// Larger frames are refused so a garbled peer cannot make either side allocate without bound.
inline constexpr uint32_t kMaxPayload = 1u << 20;

struct Request {
  uint32_t code = 0;
  uint32_t output_size = 0;
  std::vector<uint8_t> input;
};

void put_u32(std::vector<uint8_t>& out, uint32_t v);
uint32_t get_u32(const uint8_t* p);

std::vector<uint8_t> encode_open();
std::vector<uint8_t> encode_request(uint32_t code, const void* in, uint32_t in_size,
                                    uint32_t output_size);
std::vector<uint8_t> encode_reply(bool ok, const std::vector<uint8_t>& output,
                                  uint32_t output_size);

// Blocking whole-buffer I/O on a stream socket; false on error or end of stream.
bool write_all(int fd, const void* data, size_t size);
bool read_all(int fd, void* data, size_t size);

// Reads one frame of each kind; nullopt on a closed, broken or malformed stream. A request is
// read after its code, which tells it from an open.
std::optional<uint32_t> read_u32(int fd);
std::optional<Request> read_request(int fd, uint32_t code);
std::optional<std::vector<uint8_t>> read_payload(int fd, uint32_t length);

}  // namespace platform::device::frame
