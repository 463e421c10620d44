#pragma once
// A small BMC for the engine's identification and maintenance tests: Get Device ID from a
// given reply, the simulator's maintenance commands, the silence of a restart on the test
// clock, and completion codes scripted per command. It answers through FakeTransport.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/tests/fake_transport.h"
#include "sim/maintenance.h"

namespace engine_testing {

// Get Device ID response data (from response byte 3): device ID, firmware revision, product
// ID, and the auxiliary revision when the reply is longer than 14 bytes.
std::vector<uint8_t> deviceIdData(uint8_t deviceId, uint16_t productId = 0x0701,
                                  uint8_t fwMajor = 0x01, uint8_t fwMinor = 0x23,
                                  int replyLength = 18);

class MaintenanceBmc {
 public:
  explicit MaintenanceBmc(std::vector<uint8_t> deviceId,
                          sim::MaintenanceSettings settings = {});

  sim::Maintenance& maintenance() { return maintenance_; }
  void setDeviceId(std::vector<uint8_t> data) { device_id_ = std::move(data); }

  // The next requests of this NetFn and command answer these completion codes, one each.
  void script(uint8_t netfn, uint8_t cmd, std::vector<uint8_t> codes);
  // Nothing answers for this long from now.
  void silentFor(int64_t ms);

  const std::vector<Sent>& sent() const { return transport_.sent(); }
  std::vector<std::vector<uint8_t>> requestsOf(uint8_t netfn, uint8_t cmd) const;

 private:
  Reply respond(const std::vector<uint8_t>& request);

  std::vector<uint8_t> device_id_;
  sim::Maintenance maintenance_;
  std::map<std::pair<uint8_t, uint8_t>, std::vector<uint8_t>> scripts_;
  int64_t silent_until_ = INT64_MIN;
  FakeTransport transport_;
};

}  // namespace engine_testing
