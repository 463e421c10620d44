#include "engine/initialize.h"

#include <algorithm>
#include <cstring>

#include "device/sysinfo/quillon.h"
#include "engine/battery.h"
#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/machine_info.h"
#include "engine/me_bridge.h"
#include "engine/node_manager.h"
#include "engine/maintenance.h"
#include "engine/reply_length.h"
#include "engine/sdr_reservation.h"
#include "platform/files.h"
#include "protocol/message.h"

using engine::machineInfo;
using protocol::OemCommand;
using protocol::StorageCommand;

namespace {

struct Reply {
  int result = -1;
  uint8_t bytes[engine::kIpmiBufferSize] = {};
  uint8_t length = 0;

  // Succeeded with its first n bytes there (a shorter success is logged under the caller).
  bool holds(int n, const char* function = __builtin_FUNCTION(),
             int line = __builtin_LINE()) const {
    return result == 0 && n >= 0 &&
           engine::replyHolds(protocol::ReplyReader(bytes, length), static_cast<size_t>(n),
                              function, line);
  }
};

Reply send(const protocol::Request& request) {
  Reply reply;
  reply.result = engine::sendCommand(request, reply.bytes, nullptr, &reply.length);
  return reply;
}

void skip(std::initializer_list<int> probes) {
  for (int p : probes) machineInfo().skip[p] = 1;
}

bool skipped(int probe) { return machineInfo().skip[probe] != 0; }

// A feature the BMC announces in bit 0 of the answer's fourth byte; an unread answer counts as
// unsupported. A short answer is logged under the caller.
int readSupportBit(OemCommand command, uint32_t& unsupported,
                   const char* function = __builtin_FUNCTION(), int line = __builtin_LINE()) {
  const Reply r = send(protocol::Request(command));
  const bool read = r.holds(4, function, line);
  unsupported = (read && (r.bytes[3] & 0x01)) ? 0 : 1;
  return read ? 0 : -1;
}

// Get Device ID on the default path, then on module 0 and module 1. A module that answers
// stays selected for the rest of the initialisation.
bool identify() {
  clearBmcModule();
  if (getDeviceID() == 0) return true;
  for (int module : {0, 1}) {
    setBmcModule(module);
    if (getDeviceID() == 0) return true;
  }
  return false;
}

// The initialisation ends with no module selected, whichever way it ends.
struct ModuleSelectionGuard {
  ~ModuleSelectionGuard() { clearBmcModule(); }
};

// The initialisation's own lines carry the export's name.
#define INIT_LOG(...) ::engine::putLogf("initializeBmcConfig", __LINE__, __VA_ARGS__)

int initialize() {
  engine::enableDataLog();
  INIT_LOG("***** initializeBmcConfig() *****");
  engine::clearMachineInfo();
  ModuleSelectionGuard guard;
  if (!identify()) {
    INIT_LOG("getDeviceID Error");
    return -1;
  }
  const int target = checkTargetMachine(machineInfo().deviceId);
  if (target != 0) return target;
  check_GetInformation();

  if (!skipped(engine::kProbePowerRestoreDelay) && getPowerRestDelay() != 0) return -1;
  if (!skipped(engine::kProbeSdrVersion) && getSdrVersion() != 0) return -1;
  if (!skipped(engine::kProbeBiosVersion) && get_BiosVersion() != 0) return -1;

  if (!skipped(engine::kProbeSharedLan)) getShLan_Support();
  if (!skipped(engine::kProbeSntp)) getSntp_Support();
  engine::MachineInfo& info = machineInfo();
  if (skipped(engine::kProbeBiosSupport)) {
    info.unsupported.StandbyPwSv = 1;
    info.unsupported.AdvancedFanCtrl = 1;
  } else {
    getBiosSupportInfo();
  }

  int result = 0;
  info.unsupported.NodeManager = 1;
  if (!skipped(engine::kProbeNodeManager) && engine::findEngine() == engine::EngineSearch::Found) {
    if (is_NoPilot3Server()) {
      result = set_EnableMessageChannelReceive();
    } else {
      get_EcoSupportInfo();
    }
  }

  if (skipped(engine::kProbeBattery)) {
    info.unsupported.Battery = 1;
  } else {
    check_BatteryModel();
  }
  if (!skipped(engine::kProbeSystemSize)) get_HighendSystemSize();
  if (!skipped(engine::kProbePartition)) get_PartitionNumber();
  return result;
}

#undef INIT_LOG

}  // namespace

extern "C" {

int initializeBmcConfig() {
  const int result = initialize();
  // The outcome in the access log, so that a run against a BMC shows how it went.
  ENGINE_LOG("initializeBmcConfig() result : %d", result);
  return result;
}

int check_GetInformation() {
  ENGINE_LOG("***** check_GetInformation() *****");
  using namespace engine;
  const std::initializer_list<int> kAllButPartition = {0, 1, 2, 3, 4, 5, 6, 7};
  if (is_Blade()) skip({kProbeNodeManager});
  if (is_ZVX()) skip(kAllButPartition);
  if (is_ManyCore()) skip(kAllButPartition);
  if (is_HighDensityServer()) {
    skip(kAllButPartition);
  } else if (is_NoPilot3Server()) {
    skip({kProbeSharedLan, kProbeSntp, kProbePowerRestoreDelay, kProbeBiosSupport, kProbeSdrVersion,
          kProbeBiosVersion});
  } else {
    skip({kProbeBattery});
  }
  if (is_HighendServer()) {
    skip({kProbeSntp, kProbeBiosSupport, kProbeNodeManager, kProbeBattery});
  } else {
    skip({kProbeSystemSize, kProbePartition});
  }
  return 0;
}

int getPowerRestDelay() {
  ENGINE_LOG("***** getPowerRestDelay() *****");
  const Reply r = send(protocol::Request(OemCommand::GetPowerRestoreDelay));
  if (!r.holds(5)) return -1;
  machineInfo().powerRestoreDelay = r.bytes[4];
  machineInfo().unsupported.RandomSupport = (r.length >= 7 && r.bytes[6] == 1) ? 0 : 1;
  return 0;
}

int getSdrVersion() {
  ENGINE_LOG("***** getSdrVersion() *****");
  Reply r;
  const engine::SdrRead read = engine::withSdrReservation([&r](const uint8_t* reservation) {
    r = send(protocol::Request(StorageCommand::GetSdr)
                 .add({reservation[0], reservation[1], 0xFF, 0xFF, 0x00, 0xFF}));
    return engine::sdrReadStep(r.result, r.bytes, r.length);
  });
  if (read != engine::SdrRead::Done || !r.holds(10)) return -1;
  engine::MachineInfo& info = machineInfo();
  // The text after the record's 3-byte manufacturer ID, as far as the reply and the field hold.
  constexpr int kTextStart = 13;
  const int declared = std::max(r.bytes[9] - 3, 0);
  const int received = std::max(r.length - kTextStart, 0);
  const int length = std::min({declared, received, static_cast<int>(sizeof info.sdrVersion)});
  std::memcpy(info.sdrVersion, r.bytes + kTextStart, static_cast<size_t>(length));
  info.sdrVersionLength = static_cast<uint32_t>(length);
  return 0;
}

int get_BiosVersion() {
  ENGINE_LOG("***** get_BiosVersion() *****");
  char buffer[1024] = {};
  constexpr int kFilled = 64;
  if (getBiosVersion(buffer, kFilled) != 0) return -1;
  engine::MachineInfo& info = machineInfo();
  std::memset(info.biosVersion, 0, sizeof info.biosVersion);
  platform::files::copy_bounded(info.biosVersion, sizeof info.biosVersion, buffer);
  return 0;
}

int getShLan_Support() {
  ENGINE_LOG("***** getShLan_Support() *****");
  return readSupportBit(OemCommand::GetSharedLanSupport, machineInfo().unsupported.SharedLan);
}

int getSntp_Support() {
  ENGINE_LOG("***** getSntp_Support() *****");
  return readSupportBit(OemCommand::GetSntpSupport, machineInfo().unsupported.Sntp);
}

int getBiosSupportInfo() {
  ENGINE_LOG("***** getBiosSupportInfo() *****");
  engine::CapabilitySet& caps = machineInfo().unsupported;
  caps.StandbyPwSv = 1;
  caps.AdvancedFanCtrl = 1;
  const Reply r =
      send(protocol::Request(OemCommand::ReadBiosBlock).add(protocol::kBiosSupportBlock));
  if (!r.holds(11)) return -1;
  if (r.bytes[10] & 0x40) caps.StandbyPwSv = 0;
  if ((r.bytes[6] & 0x0F) && (r.bytes[10] & 0x01)) caps.AdvancedFanCtrl = 0;
  return 0;
}

int get_HighendSystemSize() {
  ENGINE_LOG("***** get_HighendSystemSize() *****");
  const Reply r = send(protocol::Request(protocol::OemHighendCommand::GetSystemSize));
  if (!r.holds(4)) return -1;
  if (r.bytes[3] == 1) machineInfo().systemSizeFlag = 1;
  return 0;
}

int get_PartitionNumber() {
  ENGINE_LOG("***** get_PartitionNumber() *****");
  const Reply r = send(protocol::Request(protocol::OemHighendCommand::GetPartition));
  if (!r.holds(4)) return -1;
  if (r.bytes[3] == 2) machineInfo().partitionFlag = 1;
  return 0;
}

}  // extern "C"
