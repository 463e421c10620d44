/*
 * Sends IPMI requests through a device handle opened anew for each one, and builds multi-step
 * reads on top of that. A reply holds the response's network function, the command, the completion
 * code at index 2, then data from index 3; each sequence gives up with nullopt at the first step
 * that good() rejects.
 */
#include "sim/tests/ipmi_client.h"

#include "protocol/message.h"

namespace simtest {

std::optional<Bytes> ioctl(const std::string& device, uint32_t code, const Bytes& in,
                           uint32_t out_size) {
  platform::device::Handle h = platform::device::open(device);
  if (!h.valid()) return std::nullopt;
  Bytes out(out_size);
  uint32_t got = 0;
  if (!h.ioctl(code, in.data(), static_cast<uint32_t>(in.size()), out.data(), out_size, &got)) {
    return std::nullopt;
  }
  out.resize(got);
  return out;
}

namespace {
bool good(const std::optional<Bytes>& r) { return r && r->size() >= 3 && (*r)[2] == 0; }
}  // namespace

std::optional<std::string> sdr_version() {
  auto reserve = ipmi({0x28, 0x22});
  if (!good(reserve)) return std::nullopt;
  auto record = ipmi({0x28, 0x23, (*reserve)[3], (*reserve)[4], 0xFF, 0xFF, 0x00, 0xFF});
  if (!good(record) || record->size() < 10) return std::nullopt;
  // The length byte counts what follows the five-byte record header; three bytes precede the text.
  // Length 11 gives 8 characters, at indexes 13 to 20.
  const size_t length = (*record)[9] - 3;
  if (record->size() < 13 + length) return std::nullopt;
  return std::string(record->begin() + 13, record->begin() + 13 + length);
}

std::optional<MeAddress> find_me() {
  auto info = ipmi({0x28, 0x20});
  if (!good(info)) return std::nullopt;
  const int count = (*info)[5] * 256 + (*info)[4];
  uint8_t id_lo = 0, id_hi = 0;
  for (int i = 0; i < count; ++i) {
    auto reserve = ipmi({0x28, 0x22});
    if (!good(reserve)) return std::nullopt;
    const uint8_t r0 = (*reserve)[3], r1 = (*reserve)[4];
    auto header = ipmi({0x28, 0x23, r0, r1, id_lo, id_hi, 0x00, 0x05});
    if (!good(header)) return std::nullopt;
    if ((*header)[8] == 0xC0) {
      const uint8_t length = (*header)[9];
      // Length 21 is asked for whole, 22 is cut to 16; the check below needs only the first seven
      // bytes.
      const uint8_t wanted = length - 5 > 16 ? 16 : length;
      auto body = ipmi({0x28, 0x23, r0, r1, id_lo, id_hi, 0x05, wanted});
      if (!good(body)) return std::nullopt;
      const Bytes& b = *body;
      if (b.size() >= 12 && b[5] == 0x57 && b[6] == 0x01 && b[7] == 0x00 && b[8] == 0x0D) {
        return MeAddress{b[10], static_cast<uint8_t>(b[11] >> 4)};
      }
    }
    // Bytes 3 and 4 name the next record, so the walk follows the repository's links, at most
    // count steps.
    id_lo = (*header)[3];
    id_hi = (*header)[4];
  }
  return std::nullopt;
}

Bytes send_message_frame(const Bytes& msg, uint8_t rs_sa, uint8_t channel) {
  Bytes f = {0x18, 0x34, channel, rs_sa, msg[0], 0, 0x20, 0xAA, msg[1]};
  // Each checksum brings its span to zero modulo 256. For {18, 01} to 2C, 2C + 18 = 44 gives BC;
  // the second covers 20 + AA + 01 = CB and gives 35.
  f[5] = static_cast<uint8_t>(-(f[3] + f[4]));
  protocol::append(f, std::span(msg).subspan(2));
  uint8_t sum = 0;
  for (size_t i = 6; i < f.size(); ++i) sum = static_cast<uint8_t>(sum + f[i]);
  f.push_back(static_cast<uint8_t>(-sum));
  return f;
}

std::optional<Bytes> bridge(const Bytes& msg, uint8_t rs_sa, uint8_t channel) {
  auto flags = ipmi({0x18, 0x31});
  // Writing back the flags just read clears them before the new message is sent.
  if (!good(flags) || !good(ipmi({0x18, 0x30, (*flags)[3]}))) return std::nullopt;
  if (!good(ipmi(send_message_frame(msg, rs_sa, channel)))) return std::nullopt;
  auto reply = ipmi({0x18, 0x33});
  if (!good(reply)) return std::nullopt;
  return reply;
}

}  // namespace simtest
