// Storage NetFn: the SDR repository of the profile (info, reserve, get).
#include <algorithm>

#include "sim/bmc.h"
#include "sim/handlers.h"

namespace sim {

namespace {

using protocol::StorageCommand;

constexpr uint16_t kLastRecord = 0xFFFF;

IpmiReply get_sdr_repository_info(Bmc& bmc, const IpmiRequest&) {
  const auto count = static_cast<uint16_t>(bmc.profile().sdr().size());
  return IpmiReply::ok({0x51, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), 0x00,
                        0x10,                    // free space
                        0, 0, 0, 0, 0, 0, 0, 0,  // last addition and erase time stamps
                        0x02});                  // reserve supported
}

IpmiReply reserve_sdr_repository(Bmc& bmc, const IpmiRequest&) {
  const uint16_t id = bmc.reserve_sdr();
  return IpmiReply::ok({static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)});
}

// Get SDR: reservation (2), record ID (2), offset, bytes to read (0xFF: to the record's end).
// A read past the record's end gets what the record holds, as the engine's second read of an
// OEM record relies on.
IpmiReply get_sdr(Bmc& bmc, const IpmiRequest& r) {
  if (r.data.size() != 6) return IpmiReply::error(cc::kRequestLength);
  const uint16_t reservation = static_cast<uint16_t>(r.data[0] | r.data[1] << 8);
  const uint16_t id = static_cast<uint16_t>(r.data[2] | r.data[3] << 8);
  const uint8_t offset = r.data[4];
  const uint8_t wanted = r.data[5];
  if (!(reservation == 0 && offset == 0) && reservation != bmc.sdr_reservation()) {
    return IpmiReply::error(cc::kReservationCancelled);
  }
  const auto& records = bmc.profile().sdr();
  if (records.empty()) return IpmiReply::error(cc::kNotPresent);
  size_t index;
  if (id == 0) {
    index = 0;
  } else if (id == kLastRecord) {
    index = records.size() - 1;
  } else if (id <= records.size()) {
    index = id - 1;
  } else {
    return IpmiReply::error(cc::kNotPresent);
  }
  const auto& record = records[index];
  if (offset > record.size()) return IpmiReply::error(cc::kOutOfRange);
  const size_t available = record.size() - offset;
  const size_t count = wanted == 0xFF ? available : std::min<size_t>(wanted, available);
  const uint16_t next = index + 1 < records.size() ? static_cast<uint16_t>(index + 2) : kLastRecord;
  std::vector<uint8_t> data = {static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8)};
  data.insert(data.end(), record.begin() + offset, record.begin() + offset + count);
  return IpmiReply::ok(std::move(data));
}

}  // namespace

void register_sdr_handlers(Bmc& bmc) {
  auto& t = bmc.commands();
  t.add(StorageCommand::GetSdrRepositoryInfo, get_sdr_repository_info);
  t.add(StorageCommand::ReserveSdrRepository, reserve_sdr_repository);
  t.add(StorageCommand::GetSdr, get_sdr);
}

}  // namespace sim
