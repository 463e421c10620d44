/*
 * Passes one Bmc through the registration functions of the command groups in turn; a group without
 * a call here gets no handlers from register_all_handlers.
 */
#include "sim/handlers.h"

namespace sim {

void register_all_handlers(Bmc& bmc) {
  register_app_handlers(bmc);
  register_sdr_handlers(bmc);
  register_oem_handlers(bmc);
  register_battery_handlers(bmc);
  register_config_block_handlers(bmc);
  register_me_handlers(bmc);
  register_node_manager_handlers(bmc);
  register_maintenance_handlers(bmc);
  register_pef_handlers(bmc);
  register_lan_handlers(bmc);
  register_user_handlers(bmc);
  register_boot_handlers(bmc);
  register_bios_handlers(bmc);
}

}  // namespace sim
