#pragma once
// The fixed data of the OEM maintenance requests, which the BMC checks before it acts.
#include <cstdint>

namespace protocol {

// Clear configuration on the BMC of device ID 0x20 (OemGroupCommand::ClearConfiguration).
inline constexpr uint8_t kClearDeviceId20Data[] = {0x5E, 0x2B, 0x00, 0x0A, 0x02, 0xAA};
// Clear configuration on the other machines with the pilot device (OemCommand).
inline constexpr uint8_t kClearSignatureData[] = {'Q', 'Y', 'X', 0x01, 0x02};
// Reset of a high-end machine's BMC (OemHighendCommand::ResetBmc).
inline constexpr uint8_t kHighendResetData[] = {0x00, 0x00, 0x07};

}  // namespace protocol
