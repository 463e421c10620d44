#pragma once
// The BMC's maintenance commands: clear configuration (three forms by machine class), the
// resets, the SEL, FRU data, the NVRAM that holds the management-agent addresses, the
// changed-settings flags and the ECO LED state. A reset or a clear answers, then leaves the BMC
// silent for a while; a clear also brings back the factory state.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/fru_store.h"
#include "sim/maintenance_reply.h"
#include "sim/sel_log.h"

namespace sim {

struct MaintenanceSettings {
  int64_t reset_silent_ms = 35000;  // a reset's restart
  int64_t clear_silent_ms = 40000;  // a clear's restart
  int sel_entries = 12;
  int sel_erase_polls = 2;  // status polls that answer "in progress"
  uint32_t fru_size = 1024;
  uint32_t fru_internal_offset = 0x10;
  uint32_t fru_product_offset = 0x120;
  std::vector<uint8_t> fru_devices = {2, 3};
  uint32_t fru_read_limit =
      FruStore::kDefaultReadLimit;                  // the largest Read FRU Data count answered
  uint8_t fru_limit_code = cc::kCannotReturnCount;  // the answer to a larger one
  uint32_t fru_return_limit = FruStore::kNoLimit;   // the most bytes one read returns
  uint32_t fru_write_limit = FruStore::kNoLimit;    // the most bytes one write writes
  std::vector<uint8_t> agent_addresses = std::vector<uint8_t>(8, 0);
  uint8_t eco_led = 2;  // 0 disabled, 1 working, 2 enabled, 3 invalid
};

struct Restart {
  int64_t silent_ms = 0;
  bool factory = false;  // the rest of the BMC's settings go back to the profile's too
};

class Maintenance {
 public:
  static constexpr size_t kNvramSize = 256;
  static constexpr uint16_t kAgentAddressOffset = 0x10;

  explicit Maintenance(MaintenanceSettings settings);

  // The commands answered here.
  static const std::vector<protocol::Command>& commands();

  // nullopt when the command is not one of these.
  std::optional<MaintenanceReply> handle(protocol::Command command,
                                         const std::vector<uint8_t>& data);

  // The restart that the last reset or clear began, once.
  std::optional<Restart> take_restart();

  SelLog& sel() { return sel_; }
  FruStore& fru() { return fru_; }
  const FruStore& fru() const { return fru_; }
  const std::vector<uint8_t>& nvram() const { return nvram_; }
  void set_nvram(std::vector<uint8_t> bytes);
  uint16_t config_flags() const { return config_flags_; }
  void set_config_flags(uint16_t flags) { config_flags_ = flags; }
  uint8_t eco_led() const { return eco_led_; }
  void set_eco_led(uint8_t state) { eco_led_ = state; }
  int clears() const { return clears_; }
  // Knob: how long the next restarts keep the BMC silent.
  void set_restart_silence(int64_t reset_ms, int64_t clear_ms) {
    settings_.reset_silent_ms = reset_ms;
    settings_.clear_silent_ms = clear_ms;
  }

 private:
  MaintenanceReply clear_configuration();
  MaintenanceReply reset();
  MaintenanceReply read_nvram(const std::vector<uint8_t>& data) const;
  MaintenanceReply write_nvram(const std::vector<uint8_t>& data);
  MaintenanceReply set_flags(const std::vector<uint8_t>& data);
  void factory_reset();

  MaintenanceSettings settings_;
  SelLog sel_;
  FruStore fru_;
  std::vector<uint8_t> nvram_;
  uint16_t config_flags_ = 0;
  uint8_t eco_led_;
  int clears_ = 0;
  std::optional<Restart> restart_;
};

}  // namespace sim
