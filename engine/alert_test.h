#pragma once
// Alert tests: an SNMP test alert through Alert Immediate (alert string 2 to a LAN destination)
// and a test mail through the BMC's mail command, each with its status request.
#include <cstdint>

#include "platform/export.h"

extern "C" {

// Start a test; the result of the request.
HALWICK_EXPORT int alertTest(uint8_t destination);
HALWICK_EXPORT int test_alertMail(uint8_t receivers);

// The status of the last test to that destination (receivers), or -1: 0xFF still running,
// 1 sent, 3 no response from the receiver, anything else failed.
HALWICK_EXPORT int getAlertTestStatus(int destination);
HALWICK_EXPORT int get_testAlertMailStatus(uint32_t receivers);

}  // extern "C"

namespace engine {

inline constexpr uint8_t kAlertStatusRequest = 0x40;
// The destination takes bits 0-3 of its byte, the mail receivers bits 0-2 (one each): the bits
// above say what is asked.
inline constexpr long long kAlertDestinationMost = 0x0F;
inline constexpr long long kMailReceiversMost = 0x07;
inline constexpr uint8_t kAlertTestChannel = 2;
inline constexpr uint8_t kAlertSendString2 = 0x82;

}  // namespace engine
