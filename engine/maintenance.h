#pragma once
// Maintenance commands of the BMC: initialise its configuration, reset it, clear its event log,
// FRU data, the management-agent addresses in its NVRAM, the changed-settings flag and the ECO
// LED state. Initialise and reset return only once the BMC answers Get Device ID again.
#include <cstdint>

#include "platform/export.h"
#include "protocol/message.h"

extern "C" {

HALWICK_EXPORT int clear_BmcConfig();
HALWICK_EXPORT int reset_Bmc();
HALWICK_EXPORT int clear_BmcSel();

// Reads count bytes from FRU device 2, or from device 3 when device 2 fails.
HALWICK_EXPORT int readFruData(uint8_t* buffer, uint32_t offset, uint32_t count);
HALWICK_EXPORT int writeFruData(const uint8_t* data, uint32_t offset, int length, uint32_t device);
// (sum of the bytes + checksum) modulo 256: 0 when the zero checksum holds.
HALWICK_EXPORT int checkFruData(const uint8_t* data, int length, uint8_t checksum);

// Two addresses of 4 bytes each.
HALWICK_EXPORT int setNvram_AgentIp(const uint8_t* address1, const uint8_t* address2);
HALWICK_EXPORT int getNvram_AgentIp(uint8_t* address1, uint8_t* address2);

// Marks a settings group (0 basic to 4 operation) as changed; a failure is remembered.
HALWICK_EXPORT void setBmcConfigFlag(uint32_t index);
// The remembered failure (0 or -1), cleared by reading it.
HALWICK_EXPORT int getResultBmcFlag();

HALWICK_EXPORT int get_LedStatus(uint8_t* status);

}  // extern "C"

namespace engine {

inline constexpr uint32_t kRestartWaitMs = 30000;
inline constexpr uint32_t kNoPilot3ClearWaitMs = 90000;
inline constexpr int kRestartPolls = 60;
inline constexpr uint32_t kRestartPollWaitMs = 1000;

inline constexpr int kSelPasses = 20;
inline constexpr uint32_t kSelStatusWaitMs = 1000;
inline constexpr uint8_t kSelInitiateErase = 0xAA;
inline constexpr uint8_t kSelErasureStatus = 0x00;

// The management-agent addresses in the BMC's NVRAM: two of 4 bytes.
inline constexpr uint16_t kAgentAddressOffset = 0x0010;
inline constexpr uint8_t kAgentAddressBytes = 8;

inline constexpr int kFruTries = 10;
inline constexpr int kFruChunk = 16;

// One request through the request layer into `response`, a buffer of kIpmiBufferSize bytes.
// completionCode receives the reply's completion code, or 0xFF when no reply of at least three
// bytes came; responseLength the byte count.
int sendCommand(const uint8_t* request, uint8_t requestLength, uint8_t* response,
                uint8_t* completionCode = nullptr, uint8_t* responseLength = nullptr);
// The same for a built request; -1 when it does not fit the request layer's buffers.
int sendCommand(const protocol::Request& request, uint8_t* response,
                uint8_t* completionCode = nullptr, uint8_t* responseLength = nullptr);

}  // namespace engine
