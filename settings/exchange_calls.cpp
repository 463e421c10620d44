/*
 * Keeps two tables of engine functions: a constant one and a working copy that callers reach by
 * reference. Assigning the constant table to the working one undoes a test's replacements.
 */
#include "settings/exchange_calls.h"

#include "engine/bios_parameters.h"
#include "engine/lan_parameters.h"
#include "engine/machine_info.h"
#include "engine/pef_commands.h"
#include "settings/bios_exchange.h"

namespace settings {
namespace {

// Filled by position, in the order of ExchangeCalls; several neighbours share a signature, so two
// swapped names would still compile.
const ExchangeCalls kDefaults{
    is_SharedLan,
    is_ConnectionType,
    is_RandomSupport,
    is_StandbyPwSv,
    getDelayTime,
    getPEF_Enable,
    setPEF_Enable,
    get_biosStatus,
    getBios_StandbyPwSv,
    engine::withLanSetInProgress,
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
