#pragma once
// The control codes of the IPMI driver "\\.\IPMIDEV": the default path, and the paths to BMC
// module 0 and module 1 of a machine with two modules. The IPMI access library passes them on,
// the simulator's driver answers them.
#include <cstdint>

namespace protocol {

inline constexpr uint32_t kIpmiControlDefault = 0x810C2004;
inline constexpr uint32_t kIpmiControlModule0 = 0x810C3C44;
inline constexpr uint32_t kIpmiControlModule1 = 0x810C3C48;

}  // namespace protocol
