#pragma once
// The IPMI vocabulary that the engine, the IPMI access library and the simulator share: network
// functions, commands and completion codes by name, and the one place where a NetFn is shifted
// together with its LUN. Each NetFn has one command enumeration, so a command names its NetFn.
#include <compare>
#include <cstdint>

namespace protocol {

enum class NetFn : uint8_t {
  Chassis = 0x00,
  SensorEvent = 0x04,
  App = 0x06,
  Storage = 0x0A,
  Transport = 0x0C,
  OemGroup = 0x2E,     // the management engine's Node Manager, the battery controller's group
  OemNvram = 0x30,     // the BMC's NVRAM
  OemLed = 0x32,       // LED states
  OemNoPilot3 = 0x34,  // machines without the pilot device
  OemHighend = 0x36,   // high-end machines: partitions, system size, reset
  OemControl = 0x3C,   // configuration flags, BMC modules, stored messages
  Oem = 0x3E,          // configuration blocks, BIOS area, capabilities, alerts, battery
};

enum class ChassisCommand : uint8_t {
  SetSystemBootOptions = 0x08,
  GetSystemBootOptions = 0x09,
};

enum class SensorEventCommand : uint8_t {
  SetPefConfigurationParameters = 0x12,
  GetPefConfigurationParameters = 0x13,
  AlertImmediate = 0x16,
};

enum class AppCommand : uint8_t {
  GetDeviceId = 0x01,
  ColdReset = 0x02,
  WarmReset = 0x03,
  ClearMessageFlags = 0x30,
  GetMessageFlags = 0x31,
  EnableMessageChannelReceive = 0x32,
  GetMessage = 0x33,
  SendMessage = 0x34,
  SetUserAccess = 0x43,
  GetUserAccess = 0x44,
  SetUserName = 0x45,
  GetUserName = 0x46,
  SetUserPassword = 0x47,
  SetUserPayloadAccess = 0x4C,
};

enum class StorageCommand : uint8_t {
  GetFruInventoryAreaInfo = 0x10,
  ReadFruData = 0x11,
  WriteFruData = 0x12,
  GetSdrRepositoryInfo = 0x20,
  ReserveSdrRepository = 0x22,
  GetSdr = 0x23,
  ReserveSel = 0x42,
  ClearSel = 0x47,
};

enum class TransportCommand : uint8_t {
  SetLanConfigurationParameters = 0x01,
  GetLanConfigurationParameters = 0x02,
};

enum class OemGroupCommand : uint8_t {
  WriteBatteryGroup = 0x20,
  QueryBatteryGroup = 0x21,
  EnablePolicyControl = 0xC0,
  SetPolicy = 0xC1,
  GetPolicy = 0xC2,
  ResetStatistics = 0xC7,
  GetStatistics = 0xC8,
  GetCapabilities = 0xC9,
  ClearConfiguration = 0xCC,  // the BMC of device ID 0x20
  ClearPolicies = 0xDF,
};

enum class OemNvramCommand : uint8_t {
  WriteNvram = 0xEB,
  ReadNvram = 0xEC,
};

enum class OemLedCommand : uint8_t {
  GetLedStatus = 0x40,
};

enum class OemNoPilot3Command : uint8_t {
  ClearConfiguration = 0x66,
};

enum class OemHighendCommand : uint8_t {
  ResetBmc = 0x37,
  GetSystemSize = 0x40,
  GetPartition = 0x44,
};

enum class OemControlCommand : uint8_t {
  ReadMessage = 0x01,
  ClearMessage = 0x02,
  GetCommonModule = 0x17,
  SetConfigurationFlag = 0x1D,
};

enum class OemCommand : uint8_t {
  GetPowerRestoreDelay = 0x02,
  ClearConfiguration = 0x05,
  GetCpuCores = 0x0D,
  WriteBiosArea = 0x21,
  ReadBiosArea = 0x22,
  GetSharedLanSupport = 0x29,
  ReadBiosBlock = 0x2E,  // blocks of BIOS and platform data, named by four bytes
  GetSntpSupport = 0x31,
  WriteConfigBlock = 0x34,
  ReadConfigBlock = 0x35,
  TestMail = 0x52,
  QueryBatteryItem = 0xAA,
  WriteBatterySettings = 0xAB,
  ReadBatterySettings = 0xAC,
  ReadBatteryBackupTimes = 0xAD,
  GetEngineHealth = 0xC7,
};

// The blocks that OemCommand::ReadBiosBlock reads.
inline constexpr uint8_t kBiosSupportBlock[] = {0x04, 0x00, 0x00, 0x06};
inline constexpr uint8_t kPowerConsumptionBlock[] = {0x0D, 0x01, 0x00, 0x0D};

// One command with its NetFn, made from the command's name.
struct Command {
  NetFn netFn;
  uint8_t code;

  constexpr Command(NetFn n, uint8_t c) : netFn(n), code(c) {}
  constexpr Command(ChassisCommand c) : Command(NetFn::Chassis, static_cast<uint8_t>(c)) {}
  constexpr Command(SensorEventCommand c) : Command(NetFn::SensorEvent, static_cast<uint8_t>(c)) {}
  constexpr Command(AppCommand c) : Command(NetFn::App, static_cast<uint8_t>(c)) {}
  constexpr Command(StorageCommand c) : Command(NetFn::Storage, static_cast<uint8_t>(c)) {}
  constexpr Command(TransportCommand c) : Command(NetFn::Transport, static_cast<uint8_t>(c)) {}
  constexpr Command(OemGroupCommand c) : Command(NetFn::OemGroup, static_cast<uint8_t>(c)) {}
  constexpr Command(OemNvramCommand c) : Command(NetFn::OemNvram, static_cast<uint8_t>(c)) {}
  constexpr Command(OemLedCommand c) : Command(NetFn::OemLed, static_cast<uint8_t>(c)) {}
  constexpr Command(OemNoPilot3Command c) : Command(NetFn::OemNoPilot3, static_cast<uint8_t>(c)) {}
  constexpr Command(OemHighendCommand c) : Command(NetFn::OemHighend, static_cast<uint8_t>(c)) {}
  constexpr Command(OemControlCommand c) : Command(NetFn::OemControl, static_cast<uint8_t>(c)) {}
  constexpr Command(OemCommand c) : Command(NetFn::Oem, static_cast<uint8_t>(c)) {}

  friend constexpr bool operator==(Command, Command) = default;
  friend constexpr auto operator<=>(Command, Command) = default;
};

// Byte 0 of a request or response: the NetFn shifted left by 2, the LUN in bits 0-1.
constexpr uint8_t netFnLun(NetFn netFn, uint8_t lun = 0) {
  return static_cast<uint8_t>(static_cast<uint8_t>(netFn) << 2 | (lun & 0x03));
}
constexpr NetFn netFnOf(uint8_t netFnLunByte) { return static_cast<NetFn>(netFnLunByte >> 2); }
constexpr uint8_t lunOf(uint8_t netFnLunByte) { return netFnLunByte & 0x03; }
// A response carries the request's NetFn with bit 0 set.
constexpr NetFn responseNetFn(NetFn request) {
  return static_cast<NetFn>(static_cast<uint8_t>(request) | 0x01);
}

// Completion codes: plain bytes, as they are compared with and passed on beside the codes that
// replies carry. Codes from 0x80 to 0xBE mean what the command defines, so each is named by the
// role it plays there.
namespace cc {
inline constexpr uint8_t kOk = 0x00;
inline constexpr uint8_t kNodeBusy = 0xC0;
inline constexpr uint8_t kTimeout = 0xC3;
inline constexpr uint8_t kInvalidCommand = 0xC1;
inline constexpr uint8_t kOutOfSpace = 0xC4;
inline constexpr uint8_t kReservationCancelled = 0xC5;
inline constexpr uint8_t kRequestLength = 0xC7;
inline constexpr uint8_t kRequestTooLong = 0xC8;
inline constexpr uint8_t kOutOfRange = 0xC9;
inline constexpr uint8_t kCannotReturnCount = 0xCA;
inline constexpr uint8_t kNotPresent = 0xCB;
inline constexpr uint8_t kInvalidData = 0xCC;
inline constexpr uint8_t kResponseNotProvided = 0xCE;  // the battery controller: no pack mounted
inline constexpr uint8_t kNotInPresentState = 0xD5;
inline constexpr uint8_t kUnspecified = 0xFF;

// Get Message: the receive queue is empty.
inline constexpr uint8_t kDataNotAvailable = 0x80;
// Send Message: nobody acknowledged on the IPMB.
inline constexpr uint8_t kNak = 0x83;
// Configuration parameters (PEF, LAN, boot options).
inline constexpr uint8_t kParameterNotSupported = 0x80;
inline constexpr uint8_t kNotSetComplete = 0x81;  // another set is in progress
inline constexpr uint8_t kReadOnlyParameter = 0x82;
// Write FRU Data: the device is busy.
inline constexpr uint8_t kFruBusy = 0x81;
// Set User Password: the password test failed.
inline constexpr uint8_t kPasswordMismatch = 0x80;
// Configuration blocks: another transfer is open.
inline constexpr uint8_t kBlockBusy = 0x80;
// Node Manager.
inline constexpr uint8_t kNoPolicy = 0x80;
inline constexpr uint8_t kUnknownTrigger = 0x81;
inline constexpr uint8_t kLimitOutOfRange = 0x84;
}  // namespace cc

}  // namespace protocol
