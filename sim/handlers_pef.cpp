// Platform event filtering (Sensor/Event NetFn): the PEF configuration parameters (control, action
// control, event filters, alert policies, system GUID, alert strings), and the alert tests:
// Alert Immediate and the OEM test mail. Each started test answers its status
// requests from a sequence that the profile can set ("alerts.snmp_status", "alerts.mail_status";
// the last status repeats), so tests can end a test in success, failure or no response.
#include <algorithm>
#include <map>
#include <memory>

#include "sim/bmc.h"
#include "sim/handlers.h"
#include "sim/parameter_group.h"

namespace sim {

namespace {

constexpr uint8_t kPefRevision = 0x11;
constexpr uint8_t kStatusRequest = 0x40;
constexpr uint8_t kNoStatus = 0x00;
const std::vector<uint8_t> kDefaultStatuses = {0xFF, 0xFF, 0x01};

std::vector<ParameterSpec> pef_parameters(const Profile& p) {
  const uint8_t filters = static_cast<uint8_t>(p.number("pef.filters").value_or(20));
  const uint8_t policies = static_cast<uint8_t>(p.number("pef.policies").value_or(20));
  std::vector<uint8_t> guid = {static_cast<uint8_t>(p.number("pef.guid_flag").value_or(0))};
  const auto system_guid =
      p.bytes("pef.guid")
          .value_or(std::vector<uint8_t>{0x3C, 0x5A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                         0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
  guid.insert(guid.end(), system_guid.begin(), system_guid.end());
  return {
      {1, 1, 0, 0, 0, {static_cast<uint8_t>(p.number("pef.control").value_or(0x01))}},
      {2, 1, 0, 0, 0, {static_cast<uint8_t>(p.number("pef.action_control").value_or(0x01))}},
      {6, 20, 1, 1, filters, {}},
      {9, 3, 1, 1, policies, {}},
      {10, 17, 0, 0, 0, guid},
      {13, 16, 2, 0, 15, {}},
  };
}

// One alert test kind: the status sequence of the test last started per destination.
class AlertTests {
 public:
  explicit AlertTests(std::vector<uint8_t> statuses)
      : statuses_(statuses.empty() ? kDefaultStatuses : std::move(statuses)) {}

  void start(uint8_t target) { polls_[target] = 0; }
  uint8_t status(uint8_t target) {
    auto it = polls_.find(target);
    if (it == polls_.end()) return kNoStatus;
    const size_t index = std::min(it->second++, statuses_.size() - 1);
    return statuses_[index];
  }

 private:
  std::vector<uint8_t> statuses_;
  std::map<uint8_t, size_t> polls_;
};

}  // namespace

void register_pef_handlers(Bmc& bmc) {
  using protocol::SensorEventCommand;
  const Profile& p = bmc.profile();
  auto pef = std::make_shared<ParameterGroup>("pef", pef_parameters(p), busy_reads_of(p, "pef"),
                                              set_in_progress_rules_of(p));
  auto snmp =
      std::make_shared<AlertTests>(p.bytes("alerts.snmp_status").value_or(kDefaultStatuses));
  auto mail =
      std::make_shared<AlertTests>(p.bytes("alerts.mail_status").value_or(kDefaultStatuses));

  bmc.commands().add(SensorEventCommand::GetPefConfigurationParameters,
                     [pef](Bmc& b, const IpmiRequest& r) {
                       if (r.data.size() != 3) return IpmiReply::error(cc::kRequestLength);
                       return pef->get(b, r.data[0] & 0x7F, r.data[1], r.data[2], {kPefRevision});
                     });
  bmc.commands().add(SensorEventCommand::SetPefConfigurationParameters,
                     [pef](Bmc& b, const IpmiRequest& r) {
                       if (r.data.empty()) return IpmiReply::error(cc::kRequestLength);
                       return pef->set(b, r.data[0] & 0x7F, {r.data.begin() + 1, r.data.end()});
                     });
  // Alert Immediate: channel, destination (bit 6: the status of the last alert), string.
  bmc.commands().add(SensorEventCommand::AlertImmediate, [snmp](Bmc&, const IpmiRequest& r) {
    if (r.data.size() != 3) return IpmiReply::error(cc::kRequestLength);
    const uint8_t destination = r.data[1] & 0x0F;
    if (r.data[1] & kStatusRequest) return IpmiReply::ok({snmp->status(destination)});
    snmp->start(destination);
    return IpmiReply::ok();
  });
  // Test mail: receivers as bits 0 to 2 (bit 6: the status of the last test).
  bmc.commands().add(protocol::OemCommand::TestMail, [mail](Bmc&, const IpmiRequest& r) {
    if (r.data.size() != 1) return IpmiReply::error(cc::kRequestLength);
    const uint8_t receivers = r.data[0] & 0x07;
    if (receivers == 0) return IpmiReply::error(cc::kInvalidData);
    if (r.data[0] & kStatusRequest) return IpmiReply::ok({mail->status(receivers)});
    mail->start(receivers);
    return IpmiReply::ok();
  });
}

}  // namespace sim
