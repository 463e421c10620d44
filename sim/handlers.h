#pragma once
// The command groups of the BMC and of the management engine. Each group lives in a file of
// its own (handlers_GROUP.cpp) with one registration function; a new group adds its file to
// sim/CMakeLists.txt and one line to register_all_handlers.
#include <cstdint>
#include <string>

namespace sim {

class Bmc;
class Profile;
class StateStore;

void register_app_handlers(Bmc& bmc);           // App NetFn: identification, messaging
void register_sdr_handlers(Bmc& bmc);           // Storage NetFn: SDR repository
void register_oem_handlers(Bmc& bmc);           // OEM capability probes
void register_battery_handlers(Bmc& bmc);       // battery controller item queries
void register_config_block_handlers(Bmc& bmc);  // configuration-block store
void register_me_handlers(Bmc& bmc);            // the management engine behind the IPMB
void register_node_manager_handlers(Bmc& bmc);  // Node Manager and the BMC's reports on it
void register_maintenance_handlers(Bmc& bmc);   // resets, clear, SEL, FRU, NVRAM, flags, LED
void register_pef_handlers(Bmc& bmc);           // PEF parameters, Alert Immediate, test mail
void register_lan_handlers(Bmc& bmc);           // LAN configuration parameters per channel
void register_user_handlers(Bmc& bmc);          // user access, name, password, payload access
void register_boot_handlers(Bmc& bmc);          // system boot options
void register_bios_handlers(Bmc& bmc);          // the BIOS parameter area

void register_all_handlers(Bmc& bmc);

// The configuration block of a kind as the BMC holds it now: the last document written, else
// the profile's, else the factory one; empty when the machine has none.
std::string held_document(const Profile& profile, const StateStore& state, uint8_t kind);

}  // namespace sim
