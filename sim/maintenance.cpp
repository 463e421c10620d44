/*
 * Carries out maintenance commands on in-memory state and reports any restart they cause. handle
 * picks the branch for a command, checks its data and either delegates to the FRU and SEL stores
 * or changes the NVRAM, flags and counters here. A reset or clear only records a Restart beside
 * its reply; the caller must collect it with take_restart to act on the silence. The constructor
 * and each clear share factory_reset, so both end in the same NVRAM, flag and LED state.
 */
#include "sim/maintenance.h"

#include <algorithm>
#include <iterator>

#include "protocol/maintenance_data.h"

namespace sim {

namespace {

using protocol::AppCommand;
using protocol::OemCommand;
using protocol::OemControlCommand;
using protocol::OemGroupCommand;
using protocol::OemHighendCommand;
using protocol::OemLedCommand;
using protocol::OemNoPilot3Command;
using protocol::OemNvramCommand;
using protocol::StorageCommand;

// Held as vectors so that handle can compare a request's whole data, length included, in one test.
const std::vector<uint8_t> kClearDeviceId20(std::begin(protocol::kClearDeviceId20Data),
                                            std::end(protocol::kClearDeviceId20Data));
const std::vector<uint8_t> kClearSignature(std::begin(protocol::kClearSignatureData),
                                           std::end(protocol::kClearSignatureData));
const std::vector<uint8_t> kHighendReset(std::begin(protocol::kHighendResetData),
                                         std::end(protocol::kHighendResetData));

}  // namespace

// The members after settings_ read from it and not from the parameter, which has been moved from
// by then. This relies on settings_ being declared first in the class.
Maintenance::Maintenance(MaintenanceSettings settings)
    : settings_(std::move(settings)),
      sel_(settings_.sel_entries, settings_.sel_erase_polls),
      eco_led_(settings_.eco_led) {
  for (uint8_t device : settings_.fru_devices) {
    fru_.set_device(device,
                    FruStore::default_image(settings_.fru_size, settings_.fru_internal_offset,
                                            settings_.fru_product_offset));
  }
  fru_.set_read_limit(settings_.fru_read_limit, settings_.fru_limit_code);
  fru_.set_return_limit(settings_.fru_return_limit);
  fru_.set_write_limit(settings_.fru_write_limit);
  // Also gives nvram_ its size, which the bounds checks of read_nvram and write_nvram depend on.
  factory_reset();
}

// Must name the same commands as the branches of handle: a command added to one belongs in the
// other.
const std::vector<protocol::Command>& Maintenance::commands() {
  static const std::vector<protocol::Command> list = {
      AppCommand::ColdReset,
      AppCommand::WarmReset,
      StorageCommand::GetFruInventoryAreaInfo,
      StorageCommand::ReadFruData,
      StorageCommand::WriteFruData,
      StorageCommand::ReserveSel,
      StorageCommand::ClearSel,
      OemGroupCommand::ClearConfiguration,
      OemNvramCommand::WriteNvram,
      OemNvramCommand::ReadNvram,
      OemLedCommand::GetLedStatus,
      OemNoPilot3Command::ClearConfiguration,
      OemHighendCommand::ResetBmc,
      OemControlCommand::SetConfigurationFlag,
      OemCommand::ClearConfiguration,
  };
  return list;
}

std::optional<MaintenanceReply> Maintenance::handle(protocol::Command command,
                                                    const std::vector<uint8_t>& data) {
  if (command == AppCommand::ColdReset || command == AppCommand::WarmReset) {
    if (!data.empty()) return MaintenanceReply::error(cc::kRequestLength);
    return reset();
  }
  if (command == StorageCommand::GetFruInventoryAreaInfo) return fru_.info(data);
  if (command == StorageCommand::ReadFruData) return fru_.read(data);
  if (command == StorageCommand::WriteFruData) return fru_.write(data);
  if (command == StorageCommand::ReserveSel) return sel_.reserve();
  if (command == StorageCommand::ClearSel) return sel_.clear(data);
  if (command == OemGroupCommand::ClearConfiguration) {
    // Data of the wrong length fails this comparison too, so it answers kInvalidData rather than
    // kRequestLength.
    if (data != kClearDeviceId20) return MaintenanceReply::error(cc::kInvalidData);
    return clear_configuration();
  }
  if (command == OemNvramCommand::WriteNvram) return write_nvram(data);
  if (command == OemNvramCommand::ReadNvram) return read_nvram(data);
  if (command == OemLedCommand::GetLedStatus) {
    if (data.size() != 1) return MaintenanceReply::error(cc::kRequestLength);
    // The reply repeats the requested byte ahead of the state, whatever that byte is.
    return MaintenanceReply::ok({data[0], eco_led_});
  }
  if (command == OemNoPilot3Command::ClearConfiguration) {
    if (!data.empty()) return MaintenanceReply::error(cc::kRequestLength);
    return clear_configuration();
  }
  if (command == OemHighendCommand::ResetBmc) {
    if (data != kHighendReset) return MaintenanceReply::error(cc::kInvalidData);
    return reset();
  }
  if (command == OemControlCommand::SetConfigurationFlag) return set_flags(data);
  if (command == OemCommand::ClearConfiguration) {
    if (data != kClearSignature) return MaintenanceReply::error(cc::kInvalidData);
    return clear_configuration();
  }
  return std::nullopt;
}

// Emptying restart_ makes a second call return nullopt until another reset or clear. If two come
// before a call, the later one replaces the earlier.
std::optional<Restart> Maintenance::take_restart() {
  auto restart = restart_;
  restart_.reset();
  return restart;
}

void Maintenance::set_nvram(std::vector<uint8_t> bytes) {
  // Shorter input is padded with zeros and longer input cut, so the NVRAM stays at kNvramSize
  // bytes.
  bytes.resize(kNvramSize, 0);
  nvram_ = std::move(bytes);
}

MaintenanceReply Maintenance::clear_configuration() {
  ++clears_;
  factory_reset();
  // The silence is copied now, so a later set_restart_silence does not change a restart already
  // recorded.
  restart_ = Restart{settings_.clear_silent_ms, true};
  return MaintenanceReply::ok();
}

MaintenanceReply Maintenance::reset() {
  // Unlike a clear, this leaves the NVRAM, flags, LED state and clears_ as they are.
  restart_ = Restart{settings_.reset_silent_ms, false};
  return MaintenanceReply::ok();
}

// Data: offset (2 bytes, low first), count. Answers the count, then the bytes.
MaintenanceReply Maintenance::read_nvram(const std::vector<uint8_t>& data) const {
  if (data.size() != 3) return MaintenanceReply::error(cc::kRequestLength);
  const size_t offset = data[0] | (data[1] << 8);
  const size_t count = data[2];
  // An end equal to the size is allowed: offset 250 with count 6 reaches 256 and passes, count 7
  // is refused. Three bytes cannot make the sum overflow.
  if (offset + count > nvram_.size()) return MaintenanceReply::error(cc::kOutOfRange);
  std::vector<uint8_t> out = {static_cast<uint8_t>(count)};
  out.insert(out.end(), nvram_.begin() + offset, nvram_.begin() + offset + count);
  return MaintenanceReply::ok(std::move(out));
}

// Data: offset (2 bytes, low first), bytes.
MaintenanceReply Maintenance::write_nvram(const std::vector<uint8_t>& data) {
  // Two offset bytes and at least one byte to write.
  if (data.size() < 3) return MaintenanceReply::error(cc::kRequestLength);
  const size_t offset = data[0] | (data[1] << 8);
  const size_t count = data.size() - 2;
  // A write that would run past the end is refused whole, before any byte is copied.
  if (offset + count > nvram_.size()) return MaintenanceReply::error(cc::kOutOfRange);
  std::copy(data.begin() + 2, data.end(), nvram_.begin() + offset);
  return MaintenanceReply::ok();
}

// Data: a mask word and a value word, high byte first; the masked bits take the value.
MaintenanceReply Maintenance::set_flags(const std::vector<uint8_t>& data) {
  if (data.size() != 4) return MaintenanceReply::error(cc::kRequestLength);
  const auto mask = static_cast<uint16_t>((data[0] << 8) | data[1]);
  const auto value = static_cast<uint16_t>((data[2] << 8) | data[3]);
  // Flags 0x00F0 with mask 0x0030 and value 0x0011 become 0x00D0: bits 4 and 5 are cleared, then
  // only bit 4 is taken, as bit 0 lies outside the mask.
  config_flags_ = static_cast<uint16_t>((config_flags_ & ~mask) | (value & mask));
  return MaintenanceReply::ok();
}

void Maintenance::factory_reset() {
  // Zeroing comes first, so an address list shorter than 8 bytes leaves zeros after it. Bytes
  // beyond the eighth are ignored. The SEL and FRU stores are not touched here.
  nvram_.assign(kNvramSize, 0);
  std::copy_n(settings_.agent_addresses.begin(),
              std::min<size_t>(settings_.agent_addresses.size(), 8),
              nvram_.begin() + kAgentAddressOffset);
  config_flags_ = 0;
  eco_led_ = settings_.eco_led;
}

}  // namespace sim
