#pragma once
// Configuration-block transfer: the JSON text of one settings group, moved to and from the BMC
// in 16-byte chunks through the OEM read and write requests.
#include <cstddef>
#include <cstdint>

#include "platform/export.h"
#include "protocol/ipmi.h"

enum BmcConfigKind : uint8_t {
  KindBasic = 0,
  KindUserAccount = 1,
  KindNetwork = 2,
  KindAlert = 3,
  KindOperation = 4,
  KindEco = 6,
  KindBattery = 8,
  KindExtension = 80,
  KindNetworkStandby = 81,
  KindPowerCapping = 82,
};

extern "C" {

// Reads a block into a heap text stored through text as soon as it is allocated; the caller
// frees it in every case. 0, 1 (the BMC stayed busy with another transfer) or -1.
HALWICK_EXPORT int getBmcBackupData(uint8_t kind, char** text);

// Writes a NUL-terminated text as a block and waits until the BMC has applied it. 0, 1 (busy)
// or -1.
HALWICK_EXPORT int setBmcBackupData(uint8_t kind, const char* text);

}  // extern "C"

namespace engine {

inline constexpr protocol::Command kBlockRead = protocol::OemCommand::ReadConfigBlock;
inline constexpr protocol::Command kBlockWrite = protocol::OemCommand::WriteConfigBlock;
inline constexpr uint32_t kBlockChunk = 16;

inline constexpr int kBlockStartTries = 5;
inline constexpr uint32_t kBlockStartWaitMs = 2000;
inline constexpr int kBlockPrepPolls = 20;
inline constexpr int kBlockCompPolls = 70;
inline constexpr uint32_t kBlockPollWaitMs = 1000;

inline constexpr size_t kBlockReadInitial = 2048;
inline constexpr size_t kBlockReadGrowth = 1024;
// The largest document the system stores is a few KiB; a BMC that never marks a last chunk
// must not grow the buffer without end.
inline constexpr size_t kBlockReadLimit = 256 * 1024;

}  // namespace engine
