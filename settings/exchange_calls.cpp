#include "settings/exchange_calls.h"

#include "engine/bios_parameters.h"
#include "engine/lan_parameters.h"
#include "engine/machine_info.h"
#include "engine/pef_commands.h"

namespace settings {
namespace {

// Whether the out-of-band BIOS area can be used: its signature and its valid blocks.
int bios_area_usable() { return getBios_Signature() == 0 && getBios_areaValid() == 0 ? 0 : -1; }

const ExchangeCalls kDefaults{
    is_SharedLan,
    is_ConnectionType,
    is_RandomSupport,
    is_StandbyPwSv,
    getDelayTime,
    getPEF_Enable,
    setPEF_Enable,
    bios_area_usable,
    getBios_StandbyPwSv,
    get_LanConfigProgress,
    set_LanConfigProgress,
    get_LanConfigNetworkEnable,
    get_LanConfigNetworkDhcp,
    set_LanConfigNetworkDhcp,
    get_LanConfigNetworkIpAddr,
    get_LanConfigNetworkSubnetAddr,
    get_LanConfigNetworkDefaultGatewayAddr,
    set_LanConfigNetworkIpAddr,
    set_LanConfigNetworkSubnetAddr,
    set_LanConfigNetworkDefaultGatewayAddr,
};

ExchangeCalls calls = kDefaults;

}  // namespace

ExchangeCalls& exchange_engine() { return calls; }
const ExchangeCalls& exchange_engine_defaults() { return kDefaults; }

}  // namespace settings
