/*
 * Keeps one byte image per FRU device and answers read, write and info requests on it.
 * default_image builds a starting image: a header that points to two areas, each closed by a
 * checksum. Requests carry the device number first and, for read and write, a 16-bit offset with
 * the low byte first. The length is checked before the device, and the device before the range.
 * Adjustable limits can refuse a read or shorten a transfer, so a caller must go by the count in
 * the reply.
 */
#include "sim/fru_store.h"

#include <algorithm>
#include <numeric>

namespace sim {

namespace {

// Returns the byte that brings the sum of the range to 0 modulo 256: a sum of 0x1C2 gives 0x3E.
uint8_t zero_checksum(std::vector<uint8_t>::const_iterator first,
                      std::vector<uint8_t>::const_iterator last) {
  return static_cast<uint8_t>(-std::accumulate(first, last, 0u));
}

constexpr size_t kProductArea = 88;
constexpr size_t kUuidBlock = 21;

}  // namespace

std::vector<uint8_t> FruStore::default_image(uint32_t size, uint32_t internal_offset,
                                             uint32_t product_offset) {
  // The size must be at least 8, because the header is copied in without a check. Both offsets
  // should be multiples of 8, since the header stores them divided by 8.
  std::vector<uint8_t> image(size, 0xFF);
  // Common header: format version, area offsets in multiples of 8, pad, checksum.
  const std::vector<uint8_t> header = {0x01, static_cast<uint8_t>(internal_offset / 8), 0,
                                       0,    static_cast<uint8_t>(product_offset / 8),  0,
                                       0};
  std::copy(header.begin(), header.end(), image.begin());
  image[7] = zero_checksum(image.begin(), image.begin() + 7);

  // An area is written only if it fits whole; this one takes 22 bytes, a version byte and the
  // block.
  if (internal_offset + 1 + kUuidBlock <= size) {
    image[internal_offset] = 0x01;
    auto uuid = image.begin() + internal_offset + 1;
    // Fills 20 bytes, 0x10 to 0x23; the last byte of the block is their checksum.
    for (size_t i = 0; i + 1 < kUuidBlock; ++i) uuid[i] = static_cast<uint8_t>(0x10 + i);
    uuid[kUuidBlock - 1] = zero_checksum(uuid, uuid + kUuidBlock - 1);
  }
  if (product_offset + kProductArea <= size) {
    auto area = image.begin() + product_offset;
    std::fill(area, area + kProductArea, 0);
    area[0] = 0x01;
    area[1] = static_cast<uint8_t>(kProductArea / 8);
    area[3] = 0xC1;  // end of fields
    // The other bytes are zero, so the sum is 01 + 0B + C1 = CD and the checksum 33.
    area[kProductArea - 1] = zero_checksum(area, area + kProductArea - 1);
  }
  return image;
}

const std::vector<uint8_t>* FruStore::device(uint8_t device) const {
  auto it = devices_.find(device);
  return it == devices_.end() ? nullptr : &it->second;
}

MaintenanceReply FruStore::read(const std::vector<uint8_t>& data) const {
  if (data.size() != 4) return MaintenanceReply::error(cc::kRequestLength);
  const auto* image = device(data[0]);
  if (!image) return MaintenanceReply::error(cc::kNotPresent);
  const uint32_t offset = data[1] | (data[2] << 8);
  const uint32_t count = data[3];
  if (offset >= image->size()) return MaintenanceReply::error(cc::kOutOfRange);
  if (count > std::min(read_limit_, kMaxRead)) {
    // Too large a count has two answers: the fixed code above kMaxRead, the configured one when
    // only read_limit_ is exceeded.
    return MaintenanceReply::error(count > kMaxRead ? cc::kCannotReturnCount : limit_code_);
  }
  // A read across the end is shortened, not refused: 16 bytes from offset 250 of a 256-byte image
  // give at most 6. The subtraction cannot wrap, as the offset was checked above.
  const uint32_t n =
      std::min({count, return_limit_, static_cast<uint32_t>(image->size()) - offset});
  std::vector<uint8_t> out = {static_cast<uint8_t>(n)};
  out.insert(out.end(), image->begin() + offset, image->begin() + offset + n);
  return MaintenanceReply::ok(std::move(out));
}

MaintenanceReply FruStore::write(const std::vector<uint8_t>& data) {
  if (data.size() < 4) return MaintenanceReply::error(cc::kRequestLength);
  auto it = devices_.find(data[0]);
  if (it == devices_.end()) return MaintenanceReply::error(cc::kNotPresent);
  const uint32_t offset = data[1] | (data[2] << 8);
  const size_t count = data.size() - 3;
  // Unlike a read, a write across the end is refused whole and changes nothing.
  if (offset + count > it->second.size()) return MaintenanceReply::error(cc::kOutOfRange);
  const size_t written = std::min<size_t>(count, write_limit_);
  std::copy_n(data.begin() + 3, written, it->second.begin() + offset);
  return MaintenanceReply::ok({static_cast<uint8_t>(written)});
}

MaintenanceReply FruStore::info(const std::vector<uint8_t>& data) const {
  if (data.size() != 1) return MaintenanceReply::error(cc::kRequestLength);
  const auto* image = device(data[0]);
  if (!image) return MaintenanceReply::error(cc::kNotPresent);
  const auto size = static_cast<uint16_t>(image->size());
  return MaintenanceReply::ok(
      {static_cast<uint8_t>(size & 0xFF), static_cast<uint8_t>(size >> 8), 0x00});
}

}  // namespace sim
