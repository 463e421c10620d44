#pragma once
// Standard IPMI user commands that register a management-console user: access, name, password
// and payload access.
#include <cstdint>

#include "platform/export.h"

extern "C" {

HALWICK_EXPORT int set_UserAccess(uint8_t userId, uint8_t channel);
// At most 16 bytes of the name (never a split character), zero-padded.
HALWICK_EXPORT int set_UserName(uint8_t userId, const char* name);
// Operation 1 enables the user (16 zero bytes); 2 sets the password, at most 16 bytes.
HALWICK_EXPORT int set_UserPassword(uint8_t userId, const char* password, uint8_t operation);
HALWICK_EXPORT int set_UserPayloadAccessEnable(uint8_t channel, uint8_t userId);

}  // extern "C"

namespace engine {

inline constexpr int kUserTextBytes = 16;
// The user ID travels in 6 bits of its byte and the channel in 4; the bits above them are the
// requests' own flags (the payload access operation, the password size, the access changes).
inline constexpr uint32_t kUserIdMost = 0x3F;
inline constexpr uint32_t kChannelMost = 0x0F;
// Set User Password operations take 2 bits.
inline constexpr uint32_t kPasswordOperationMost = 0x03;
inline constexpr uint8_t kUserEnable = 1;
inline constexpr uint8_t kUserSetPassword = 2;

}  // namespace engine
