#pragma once
// What the engine knows of the machine: the process-global MachineInfo, filled by the engine's
// initialisation (Get Device ID, then the capability probes), the machine class that follows
// from the device ID, the display-variant marker files and the network kind. The is_ predicates
// and accessors only read it.
#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/export.h"

namespace engine {

// 1 = the feature is not supported; all zeros read as "supported".
struct CapabilitySet {
  uint32_t SharedLan;
  uint32_t Sntp;
  uint32_t Battery;
  uint32_t Oem;
  uint32_t RandomSupport;
  uint32_t StandbyPwSv;
  uint32_t AdvancedFanCtrl;
  uint32_t NodeManager;
  uint32_t BootTime;
  uint32_t SafePowerCapping;
  uint32_t MemThr;
};

inline constexpr int kProbeCount = 10;

struct MachineInfo {
  uint32_t skip[kProbeCount];  // 1 = that capability probe is skipped
  uint8_t deviceId;            // Get Device ID byte 3
  char firmwareRevision[6];    // "%02x.%02x" of bytes 5 and 6
  char auxRevision[6];         // "%02x.%02x" of bytes 14 and 15; empty when not sent
  char sdrVersion[255];        // text of the last SDR record, not terminated by itself
  char biosVersion[16];
  char productId[5];  // "%02X%02X" of bytes 13 and 12
  uint32_t sdrVersionLength;
  CapabilitySet unsupported;
  uint32_t powerRestoreDelay;
  uint32_t systemSizeFlag;  // 1 when the BMC reported system size 1
  uint32_t partitionFlag;   // 1 when the BMC reported partition value 2
  uint8_t meChannel;
  uint8_t meSlaveAddress;
  uint32_t ecoProbeState;  // step of the resumable ECO probe, 1 to 7
  uint32_t maxCores;
  char powerStatsPeriod[6];  // statistics reporting periods of the three policy types
  char bootTimeStatsPeriod[6];
  char safeCapStatsPeriod[6];
  char maxDuringPower[6];  // watts, decimal text
  char minInStandbyPower[6];
  // 1 once the SDR search has found the engine; until then nothing is bridged to it.
  uint32_t meFound;
  // The core count of each selector the BMC cut short: how long its reply came, and at how many
  // askings in a row it came so, the start's and those of the reads that go on with the probe.
  struct CutCount {
    uint32_t length;
    uint32_t askings;
  } coreCuts[4];
};

enum class MachineClass {
  NotTarget,
  Standard,
  Blade,
  Zvx,
  ManyCore,
  Highend,
  NoPilot3,
  HighDensity,  // also a no-pilot3 machine
};

MachineInfo& machineInfo();

// Fields that a run of the ECO probe writes while other threads read them (the capability flags
// it decides, whether the engine search is open, the step it has reached) are read and written
// through these. A step is stored with release and loaded with acquire, so a reader that sees
// a step passed also sees what the step found.
inline uint32_t loadShared(const uint32_t& field,
                           std::memory_order order = std::memory_order_relaxed) {
  return std::atomic_ref(const_cast<uint32_t&>(field)).load(order);
}
inline void storeShared(uint32_t& field, uint32_t value,
                        std::memory_order order = std::memory_order_relaxed) {
  std::atomic_ref(field).store(value, order);
}
// Zeros the record; the marker-file flags and the network kind are kept.
void clearMachineInfo();
// The record, the marker-file flags and the network kind as a new process finds them, for tests
// that run many cases in one process.
void resetMachineInfoForTesting();

// Where the management engine sits on the IPMB (meSlaveAddress, meChannel of the record), read
// and written as one, so a bridged request on one thread never sees half of a change that the
// initialisation makes on another. None until a search has found it (setMeAddress).
struct MeAddress {
  uint8_t slaveAddress;
  uint8_t channel;
};
std::optional<MeAddress> meAddress();
void setMeAddress(MeAddress address);

enum class Heard;  // engine/reply_length.h
// Get Device ID (getDeviceID): fills the identification fields when the BMC answers with a
// reply of a form the machines have; what the BMC said (a reply of another length is cut).
Heard identifyDevice();

// Computed from the record each time; the record is never told its class.
MachineClass machineClass();
bool isDeviceId20();

inline constexpr uint8_t kTargetDeviceIds[] = {0x88, 0x89, 0x8B, 0x8C, 0x91,
                                               0x20, 0x8F, 0x93, 0x94};

inline constexpr int kNetworkKindDefault = 2;

}  // namespace engine

extern "C" {

HALWICK_EXPORT int getTargetMachine();
HALWICK_EXPORT int isOEM();
HALWICK_EXPORT int isMdx3Disp();

HALWICK_EXPORT int getDeviceID();
HALWICK_EXPORT int checkTargetMachine(uint8_t deviceId);

HALWICK_EXPORT void setNetworkKind(int kind);
HALWICK_EXPORT int getNetworkKind();

HALWICK_EXPORT int is_Blade();
HALWICK_EXPORT int is_ZVX();
HALWICK_EXPORT int is_ManyCore();
HALWICK_EXPORT int is_HighendServer();
HALWICK_EXPORT int is_NoPilot3Server();
HALWICK_EXPORT int is_HighDensityServer();
HALWICK_EXPORT int is_FT();
HALWICK_EXPORT int is_Oem();
HALWICK_EXPORT int is_SharedLan();
HALWICK_EXPORT int is_Sntp();
HALWICK_EXPORT int is_Battery();
HALWICK_EXPORT int is_RandomSupport();
HALWICK_EXPORT int is_StandbyPwSv();
HALWICK_EXPORT int is_AdvancedFanCtrl();
HALWICK_EXPORT int is_NodeManager();
HALWICK_EXPORT int is_BootTime();
HALWICK_EXPORT int is_SafePowerCapping();
HALWICK_EXPORT int is_MemThr();
HALWICK_EXPORT int is_PowerCtrl();
HALWICK_EXPORT int is_HighendSystemSize();
HALWICK_EXPORT int is_PartitionNumber();
HALWICK_EXPORT int is_ConnectionType();
HALWICK_EXPORT int is_BiosBasic();
HALWICK_EXPORT int is_IPv6();
HALWICK_EXPORT int is_DhcpClientId();
HALWICK_EXPORT int is_Guid();
HALWICK_EXPORT int is_MailAlert();

// Buffers of 6 bytes each.
HALWICK_EXPORT void str_FwVersion(char* firmware, char* auxiliary);
// A buffer of 256 bytes.
HALWICK_EXPORT void str_SdrVersion(char* out);
// A buffer of 16 bytes.
HALWICK_EXPORT void str_BiosVersion(char* out);
HALWICK_EXPORT int getDelayTime();

}  // extern "C"
