// The management engine behind the BMC, reached by Send Message and Get Message. Node Manager
// commands are added by their own group.
#include "sim/bmc.h"
#include "sim/handlers.h"

namespace sim {

void register_me_handlers(Bmc& bmc) {
  bmc.me_commands().add(protocol::AppCommand::GetDeviceId, [](Bmc& b, const IpmiRequest&) {
    return IpmiReply::ok(b.profile().me().device_id);
  });
}

}  // namespace sim
