#pragma once
// The management engine's OEM SDR record, by which the engine finds the management engine on
// the IPMB, and the manufacturer ID that its Node Manager requests carry.
#include <cstdint>

namespace protocol {

inline constexpr uint8_t kMeManufacturer[3] = {0x57, 0x01, 0x00};

inline constexpr uint8_t kMeRecordType = 0xC0;  // OEM record
// The record body: manufacturer (3 bytes), subtype, version, slave address, channel << 4, 0.
inline constexpr uint8_t kMeRecordSubtype = 0x0D;
inline constexpr uint8_t kMeRecordVersion = 0x01;
inline constexpr uint8_t kMeRecordChannelShift = 4;

}  // namespace protocol
