#pragma once
// FRU devices: one byte image each, read and written through Read/Write FRU Data with a
// two-byte offset (low byte first).
#include <cstdint>
#include <map>
#include <vector>

#include "sim/maintenance_reply.h"

namespace sim {

class FruStore {
 public:
  // The most data one Read FRU Data reply carries inside the 256 bytes of a reply.
  static constexpr uint32_t kMaxRead = 252;
  // What a BMC commonly answers at most.
  static constexpr uint32_t kDefaultReadLimit = 123;
  static constexpr uint32_t kNoLimit = UINT32_MAX;

  // Many BMCs take smaller reads: a larger count answers `code` (0xCA, 0xC8 or 0xC7).
  void set_read_limit(uint32_t limit, uint8_t code) {
    read_limit_ = limit;
    limit_code_ = code;
  }
  // Some return fewer bytes than asked, or write fewer than sent, and say so in their count.
  void set_return_limit(uint32_t limit) { return_limit_ = limit; }
  void set_write_limit(uint32_t limit) { write_limit_ = limit; }

  // An image with a common header pointing at an internal-use area (with a 21-byte UUID block
  // after its version byte) and a product area of 88 bytes, each with a valid checksum.
  static std::vector<uint8_t> default_image(uint32_t size, uint32_t internal_offset,
                                            uint32_t product_offset);

  void set_device(uint8_t device, std::vector<uint8_t> image) {
    devices_[device] = std::move(image);
  }
  void remove_device(uint8_t device) { devices_.erase(device); }
  const std::vector<uint8_t>* device(uint8_t device) const;

  // Data: device, offset (2 bytes), count. Answers the count returned, then the bytes.
  MaintenanceReply read(const std::vector<uint8_t>& data) const;
  // Data: device, offset (2 bytes), bytes. Answers the count written.
  MaintenanceReply write(const std::vector<uint8_t>& data);
  // Get FRU Inventory Area Info. Data: device. Answers the size (2 bytes, low byte first) and
  // the access byte (0: by bytes).
  MaintenanceReply info(const std::vector<uint8_t>& data) const;

 private:
  std::map<uint8_t, std::vector<uint8_t>> devices_;
  uint32_t read_limit_ = kDefaultReadLimit;
  uint8_t limit_code_ = cc::kCannotReturnCount;
  uint32_t return_limit_ = kNoLimit;
  uint32_t write_limit_ = kNoLimit;
};

}  // namespace sim
