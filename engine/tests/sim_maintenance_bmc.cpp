/*
 * Plays a small BMC that answers requests arriving through the fake transport. A request meets the
 * silence check first, then the scripted completion codes, then the stored device ID, and last the
 * simulator's maintenance commands. A restart taken from those commands starts a new silence on
 * the platform clock.
 */
#include "engine/tests/sim_maintenance_bmc.h"

#include "platform/clock.h"

namespace engine_testing {

std::vector<uint8_t> deviceIdData(uint8_t deviceId, uint16_t productId, uint8_t fwMajor,
                                  uint8_t fwMinor, int replyLength) {
  // The product ID goes low byte first: 0x0701 becomes 0x01, 0x07.
  std::vector<uint8_t> data = {deviceId, 0x01, fwMajor, fwMinor, 0x02, 0xBF, 0xA5, 0x1C, 0x00,
                               static_cast<uint8_t>(productId & 0xFF),
                               static_cast<uint8_t>(productId >> 8),
                               0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // The reply length counts three bytes ahead of this data, so it must be at least 3: 18 keeps 15
  // bytes, and 14 keeps 11, which drops the auxiliary revision.
  data.resize(static_cast<size_t>(replyLength - 3), 0);
  return data;
}

MaintenanceBmc::MaintenanceBmc(std::vector<uint8_t> deviceId, sim::MaintenanceSettings settings)
    : device_id_(std::move(deviceId)), maintenance_(std::move(settings)) {
  transport_.serve([this](uint32_t, const std::vector<uint8_t>& request) {
    return respond(request);
  });
}

void MaintenanceBmc::script(uint8_t netfn, uint8_t cmd, std::vector<uint8_t> codes) {
  auto& queue = scripts_[{netfn, cmd}];
  // Codes are appended, so those left from an earlier call are used first.
  queue.insert(queue.end(), codes.begin(), codes.end());
}

void MaintenanceBmc::silentFor(int64_t ms) {
  silent_until_ = platform::clock::monotonic_ms() + ms;
}

std::vector<std::vector<uint8_t>> MaintenanceBmc::requestsOf(uint8_t netfn, uint8_t cmd) const {
  std::vector<std::vector<uint8_t>> found;
  for (const Sent& s : sent()) {
    if (s.request.size() >= 2 && (s.request[0] >> 2) == netfn && s.request[1] == cmd) {
      found.push_back(s.request);
    }
  }
  return found;
}

Reply MaintenanceBmc::respond(const std::vector<uint8_t>& request) {
  // Silence is a transport failure without data, and it leaves scripted codes unconsumed.
  if (platform::clock::monotonic_ms() < silent_until_ || request.size() < 2) return {-1, {}};
  const uint8_t netfn = request[0] >> 2;
  const uint8_t cmd = request[1];
  auto script = scripts_.find({netfn, cmd});
  if (script != scripts_.end() && !script->second.empty()) {
    const uint8_t code = script->second.front();
    script->second.erase(script->second.begin());
    // A scripted 0 uses up its turn and lets the request be handled normally, so {0, 0xC0} passes
    // one request and fails the next.
    if (code != 0) return engine_testing::answer(code);
  }
  if (netfn == 0x06 && cmd == 0x01) return engine_testing::answer(0, device_id_);
  const std::vector<uint8_t> data(request.begin() + 2, request.end());
  auto reply = maintenance_.handle(netfn, cmd, data);
  if (!reply) return engine_testing::answer(0xC1);
  // The command that causes the restart still gets its reply; the silence meets the requests after
  // it.
  if (auto restart = maintenance_.take_restart()) silentFor(restart->silent_ms);
  return engine_testing::answer(reply->cc, reply->data);
}

}  // namespace engine_testing
