// The BIOS parameter area (OEM NetFn): three banks of bytes (0 current, 1 after the next
// reboot, 2 default) read [bank, offset, count] and written [bank, offset, value], where only
// bank 1 takes writes. "bios.bank0" to "bios.bank2" in the profile give a bank's first bytes;
// bank 1 is kept in the state file once written.
#include <string>

#include "sim/bmc.h"
#include "sim/handlers.h"

namespace sim {

namespace {

constexpr size_t kBankSize = 16;
constexpr uint8_t kBanks = 3;
constexpr uint8_t kWritableBank = 1;

// Signature 5Ah, area valid; serial A enabled at 3F8h on IRQ 4, serial B enabled at 2F8h on
// IRQ 3; no console redirection; POST-end controls; both power controls on.
const std::vector<uint8_t> kDefaultBank = {0x5A, 0x00, 0x01, 0x00, 0x13, 0x07, 0x34, 0x57,
                                           0x04, 0x05, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00};

std::string bank_key(uint8_t bank) { return "bios.bank" + std::to_string(bank); }

std::vector<uint8_t> bank_of(Bmc& b, uint8_t bank) {
  auto bytes = b.state().bytes(bank_key(bank));
  if (!bytes) bytes = b.profile().bytes(bank_key(bank));
  std::vector<uint8_t> out = bytes.value_or(kDefaultBank);
  out.resize(kBankSize, 0);
  return out;
}

IpmiReply read_area(Bmc& b, const IpmiRequest& r) {
  if (r.data.size() != 3) return IpmiReply::error(cc::kRequestLength);
  const uint8_t bank = r.data[0];
  const size_t offset = r.data[1];
  const size_t count = r.data[2];
  if (bank >= kBanks || count == 0 || offset + count > kBankSize) {
    return IpmiReply::error(cc::kOutOfRange);
  }
  const auto bytes = bank_of(b, bank);
  std::vector<uint8_t> data = {static_cast<uint8_t>(count)};
  data.insert(data.end(), bytes.begin() + static_cast<long>(offset),
              bytes.begin() + static_cast<long>(offset + count));
  return IpmiReply::ok(std::move(data));
}

IpmiReply write_area(Bmc& b, const IpmiRequest& r) {
  if (r.data.size() < 3) return IpmiReply::error(cc::kRequestLength);
  const uint8_t bank = r.data[0];
  const size_t offset = r.data[1];
  const size_t count = r.data.size() - 2;
  if (bank != kWritableBank) return IpmiReply::error(cc::kInvalidData);
  if (offset + count > kBankSize) return IpmiReply::error(cc::kOutOfRange);
  auto bytes = bank_of(b, bank);
  std::copy(r.data.begin() + 2, r.data.end(), bytes.begin() + static_cast<long>(offset));
  b.state().set_bytes(bank_key(bank), bytes);
  return IpmiReply::ok();
}

}  // namespace

void register_bios_handlers(Bmc& bmc) {
  bmc.commands().add(protocol::OemCommand::ReadBiosArea, read_area);
  bmc.commands().add(protocol::OemCommand::WriteBiosArea, write_area);
}

}  // namespace sim
