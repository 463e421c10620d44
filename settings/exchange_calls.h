#pragma once
#include <cstdint>
#include <functional>

// The engine functions the settings pages call besides the group transfer: machine
// capabilities, PEF, the BIOS parameter area and the LAN configuration parameters. Reached
// through one table, like the transfer's, so that tests can stand in for the engine.
namespace settings {

struct ExchangeCalls {
  int (*is_SharedLan)();
  int (*is_ConnectionType)();
  int (*is_RandomSupport)();
  int (*is_StandbyPwSv)();
  int (*getDelayTime)();
  int (*getPEF_Enable)();
  int (*setPEF_Enable)(uint8_t enable);
  int (*get_biosStatus)();
  int (*getBios_StandbyPwSv)(uint8_t bank);
  int (*withLanSetInProgress)(uint8_t channel, const char* function,
                              const std::function<int()>& change);
  int (*get_LanConfigNetworkEnable)(uint32_t* enabled, uint8_t channel);
  int (*get_LanConfigNetworkDhcp)(uint32_t* staticSwitch, uint8_t channel);
  int (*set_LanConfigNetworkDhcp)(const uint32_t* staticSwitch, uint8_t channel);
  int (*get_LanConfigNetworkIpAddr)(char* text, uint8_t channel);
  int (*get_LanConfigNetworkSubnetAddr)(char* text, uint8_t channel);
  int (*get_LanConfigNetworkDefaultGatewayAddr)(char* text, uint8_t channel);
  int (*set_LanConfigNetworkIpAddr)(const char* text, uint8_t channel);
  int (*set_LanConfigNetworkSubnetAddr)(const char* text, uint8_t channel);
  int (*set_LanConfigNetworkDefaultGatewayAddr)(const char* text, uint8_t channel);
};

// The calls in use: the engine's, unless a test replaced them.
ExchangeCalls& exchange_engine();
const ExchangeCalls& exchange_engine_defaults();

}  // namespace settings
