// System boot options (Chassis NetFn): set in progress, the boot flag valid bit clearing
// and the boot flags with their valid and persistent bits, kept as written (the machine never
// boots here). "boot.flags" in the profile sets the first boot flags (5 bytes).
#include <memory>

#include "sim/bmc.h"
#include "sim/handlers.h"
#include "sim/parameter_group.h"

namespace sim {

namespace {

constexpr uint8_t kBootOptionsVersion = 0x01;

std::vector<ParameterSpec> boot_parameters(const Profile& p) {
  return {
      {3, 1, 0, 0, 0, {}},
      {5, 5, 0, 0, 0, p.bytes("boot.flags").value_or(std::vector<uint8_t>(5, 0))},
  };
}

}  // namespace

void register_boot_handlers(Bmc& bmc) {
  const Profile& p = bmc.profile();
  auto boot = std::make_shared<ParameterGroup>("boot", boot_parameters(p), busy_reads_of(p, "boot"),
                                               set_in_progress_rules_of(p));
  bmc.commands().add(
      protocol::ChassisCommand::GetSystemBootOptions, [boot](Bmc& b, const IpmiRequest& r) {
        if (r.data.size() != 3) return IpmiReply::error(cc::kRequestLength);
        const uint8_t parameter = r.data[0] & 0x7F;
        return boot->get(b, parameter, r.data[1], r.data[2], {kBootOptionsVersion, parameter});
      });
  bmc.commands().add(protocol::ChassisCommand::SetSystemBootOptions,
                     [boot](Bmc& b, const IpmiRequest& r) {
                       if (r.data.empty()) return IpmiReply::error(cc::kRequestLength);
                       return boot->set(b, r.data[0] & 0x7F, {r.data.begin() + 1, r.data.end()});
                     });
}

}  // namespace sim
