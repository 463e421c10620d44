#include "sim/maintenance.h"

#include <algorithm>

namespace sim {

namespace {

constexpr uint8_t kApp = 0x06;
constexpr uint8_t kStorage = 0x0A;
constexpr uint8_t kNodeManager = 0x2E;
constexpr uint8_t kOemNvram = 0x30;
constexpr uint8_t kOemLed = 0x32;
constexpr uint8_t kOemNoPilot3 = 0x34;
constexpr uint8_t kOemHighend = 0x36;
constexpr uint8_t kOemFlags = 0x3C;
constexpr uint8_t kOem = 0x3E;

const std::vector<uint8_t> kClearDeviceId20 = {0x5E, 0x2B, 0x00, 0x0A, 0x02, 0xAA};
const std::vector<uint8_t> kClearSignature = {'Q', 'Y', 'X', 0x01, 0x02};
const std::vector<uint8_t> kHighendReset = {0x00, 0x00, 0x07};

}  // namespace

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
  factory_reset();
}

const std::vector<std::pair<uint8_t, uint8_t>>& Maintenance::commands() {
  static const std::vector<std::pair<uint8_t, uint8_t>> list = {
      {kApp, 0x02},         {kApp, 0x03},       {kStorage, 0x11},    {kStorage, 0x12},
      {kStorage, 0x42},     {kStorage, 0x47},   {kNodeManager, 0xCC}, {kOemNvram, 0xEB},
      {kOemNvram, 0xEC},    {kOemLed, 0x40},    {kOemNoPilot3, 0x66}, {kOemHighend, 0x37},
      {kOemFlags, 0x1D},    {kOem, 0x05},
  };
  return list;
}

std::optional<MaintenanceReply> Maintenance::handle(uint8_t netfn, uint8_t cmd,
                                                    const std::vector<uint8_t>& data) {
  const auto key = std::make_pair(netfn, cmd);
  if (std::find(commands().begin(), commands().end(), key) == commands().end()) {
    return std::nullopt;
  }
  switch (netfn) {
    case kApp:  // Cold Reset, Warm Reset
      if (!data.empty()) return MaintenanceReply::error(mcc::kRequestLength);
      return reset();
    case kStorage:
      switch (cmd) {
        case 0x11: return fru_.read(data);
        case 0x12: return fru_.write(data);
        case 0x42: return sel_.reserve();
        default: return sel_.clear(data);
      }
    case kNodeManager:
      if (data != kClearDeviceId20) return MaintenanceReply::error(mcc::kInvalidData);
      return clear_configuration();
    case kOemNvram:
      return cmd == 0xEB ? write_nvram(data) : read_nvram(data);
    case kOemLed:
      if (data.size() != 1) return MaintenanceReply::error(mcc::kRequestLength);
      return MaintenanceReply::ok({data[0], eco_led_});
    case kOemNoPilot3:
      if (!data.empty()) return MaintenanceReply::error(mcc::kRequestLength);
      return clear_configuration();
    case kOemHighend:
      if (data != kHighendReset) return MaintenanceReply::error(mcc::kInvalidData);
      return reset();
    case kOemFlags:
      return set_flags(data);
    default:
      if (data != kClearSignature) return MaintenanceReply::error(mcc::kInvalidData);
      return clear_configuration();
  }
}

std::optional<Restart> Maintenance::take_restart() {
  auto restart = restart_;
  restart_.reset();
  return restart;
}

void Maintenance::set_nvram(std::vector<uint8_t> bytes) {
  bytes.resize(kNvramSize, 0);
  nvram_ = std::move(bytes);
}

MaintenanceReply Maintenance::clear_configuration() {
  ++clears_;
  factory_reset();
  restart_ = Restart{settings_.clear_silent_ms, true};
  return MaintenanceReply::ok();
}

MaintenanceReply Maintenance::reset() {
  restart_ = Restart{settings_.reset_silent_ms, false};
  return MaintenanceReply::ok();
}

// Data: offset (2 bytes, low first), count. Answers the count, then the bytes.
MaintenanceReply Maintenance::read_nvram(const std::vector<uint8_t>& data) const {
  if (data.size() != 3) return MaintenanceReply::error(mcc::kRequestLength);
  const size_t offset = data[0] | (data[1] << 8);
  const size_t count = data[2];
  if (offset + count > nvram_.size()) return MaintenanceReply::error(mcc::kOutOfRange);
  std::vector<uint8_t> out = {static_cast<uint8_t>(count)};
  out.insert(out.end(), nvram_.begin() + offset, nvram_.begin() + offset + count);
  return MaintenanceReply::ok(std::move(out));
}

// Data: offset (2 bytes, low first), bytes.
MaintenanceReply Maintenance::write_nvram(const std::vector<uint8_t>& data) {
  if (data.size() < 3) return MaintenanceReply::error(mcc::kRequestLength);
  const size_t offset = data[0] | (data[1] << 8);
  const size_t count = data.size() - 2;
  if (offset + count > nvram_.size()) return MaintenanceReply::error(mcc::kOutOfRange);
  std::copy(data.begin() + 2, data.end(), nvram_.begin() + offset);
  return MaintenanceReply::ok();
}

// Data: a mask word and a value word, high byte first; the masked bits take the value.
MaintenanceReply Maintenance::set_flags(const std::vector<uint8_t>& data) {
  if (data.size() != 4) return MaintenanceReply::error(mcc::kRequestLength);
  const auto mask = static_cast<uint16_t>((data[0] << 8) | data[1]);
  const auto value = static_cast<uint16_t>((data[2] << 8) | data[3]);
  config_flags_ = static_cast<uint16_t>((config_flags_ & ~mask) | (value & mask));
  return MaintenanceReply::ok();
}

void Maintenance::factory_reset() {
  nvram_.assign(kNvramSize, 0);
  std::copy_n(settings_.agent_addresses.begin(),
              std::min<size_t>(settings_.agent_addresses.size(), 8),
              nvram_.begin() + kAgentAddressOffset);
  config_flags_ = 0;
  eco_led_ = settings_.eco_led;
}

}  // namespace sim
