#pragma once
// LAN configuration parameters per channel: the IPv4 address, mask, gateway and address source,
// the network enable, and the SNMP alert destinations; addresses travel as dotted text.
#include <cstdint>
#include <functional>

#include "platform/export.h"

extern "C" {

// 0 once parameter 0 shows no set in progress; progress receives the last value read.
HALWICK_EXPORT int get_LanConfigProgress(uint8_t* progress, uint8_t channel);
HALWICK_EXPORT int set_LanConfigProgress(uint8_t value, uint8_t channel);

// Dotted text into a buffer of 16 bytes.
HALWICK_EXPORT int get_LanConfigNetworkIpAddr(char* text, uint8_t channel);
HALWICK_EXPORT int get_LanConfigNetworkSubnetAddr(char* text, uint8_t channel);
HALWICK_EXPORT int get_LanConfigNetworkDefaultGatewayAddr(char* text, uint8_t channel);
HALWICK_EXPORT int set_LanConfigNetworkIpAddr(const char* text, uint8_t channel);
HALWICK_EXPORT int set_LanConfigNetworkSubnetAddr(const char* text, uint8_t channel);
HALWICK_EXPORT int set_LanConfigNetworkDefaultGatewayAddr(const char* text, uint8_t channel);

// staticSwitch: 0 DHCP, 1 static.
HALWICK_EXPORT int get_LanConfigNetworkDhcp(uint32_t* staticSwitch, uint8_t channel);
HALWICK_EXPORT int set_LanConfigNetworkDhcp(const uint32_t* staticSwitch, uint8_t channel);
HALWICK_EXPORT int get_LanConfigNetworkEnable(uint32_t* enabled, uint8_t channel);

// ackOff 0 when acknowledged alerts are on; timeout (3 bytes) in seconds, retries (2 bytes).
HALWICK_EXPORT int get_LanConfigAlertDestType(uint32_t* ackOff, char* timeout, char* retries,
                                              uint8_t channel, uint8_t destination);
// The same type, timeout and retries for every destination of the channel.
HALWICK_EXPORT int set_LanConfigAlertDestType(const uint32_t* ackOff, const char* timeout,
                                              const char* retries, uint8_t channel);
HALWICK_EXPORT int get_LanConfigIpAddr(uint8_t destination, uint8_t channel, char* text);

// Destinations of channel 1 on machines without the pilot device.
HALWICK_EXPORT int set_LanConfigDstTypeMc(uint8_t destination);
HALWICK_EXPORT int set_LanConfigDstAddrMc(uint8_t destination, const char* text);

}  // extern "C"

namespace engine {

inline constexpr uint8_t kLanIpAddress = 3;
inline constexpr uint8_t kLanIpAddressSource = 4;
inline constexpr uint8_t kLanSubnetMask = 6;
inline constexpr uint8_t kLanDefaultGateway = 12;
inline constexpr uint8_t kLanDestinationCount = 17;
inline constexpr uint8_t kLanDestinationType = 18;
inline constexpr uint8_t kLanDestinationAddress = 19;
inline constexpr uint8_t kLanNetworkEnable = 0x33;

inline constexpr uint8_t kAddressSourceStatic = 1;
inline constexpr uint8_t kAddressSourceDhcp = 2;
inline constexpr uint8_t kDestinationAcknowledged = 0x80;
// The retry count of an alert destination takes bits 0-2 of its byte; the bits above are
// reserved.
inline constexpr int kDestinationRetriesMost = 7;
inline constexpr uint8_t kNoPilotAlertChannel = 1;

inline constexpr int kAddressTextSize = 16;
inline constexpr int kTimeoutTextSize = 3;
inline constexpr int kRetriesTextSize = 2;

// The settings exchange's set-in-progress bracket around its writes to one channel.
int withLanSetInProgress(uint8_t channel, const char* function, const std::function<int()>& change);

}  // namespace engine
