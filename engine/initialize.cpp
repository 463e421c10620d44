#include "engine/initialize.h"

#include <algorithm>
#include <cstring>
#include <optional>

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
#include "engine/startup_question.h"
#include "platform/clock.h"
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

  // What the BMC said, where an answer holds its first n bytes (a cut reply is logged under the
  // question).
  engine::Heard heard(int n, const char* question, int line = __builtin_LINE()) const {
    return engine::heard(result, protocol::ReplyReader(bytes, length), static_cast<size_t>(n),
                         question, line);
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

// A feature the BMC announces in bit 0 of the answer's fourth byte; a refusal counts as
// unsupported.
engine::Heard askSupportBit(OemCommand command, uint32_t& unsupported, const char* question) {
  const Reply r = send(protocol::Request(command));
  const engine::Heard heard = r.heard(4, question);
  if (heard == engine::Heard::Answered) unsupported = (r.bytes[3] & 0x01) ? 0 : 1;
  if (heard == engine::Heard::Refused) unsupported = 1;
  return heard;
}

// The start-up questions, each asked until the BMC gives its word (engine/startup_question.h).

engine::Heard powerRestoreDelay() {
  return engine::askUntilHeard("getPowerRestDelay", [](const char* question) {
    const Reply r = send(protocol::Request(OemCommand::GetPowerRestoreDelay));
    const engine::Heard heard = r.heard(5, question);
    if (heard != engine::Heard::Answered) return heard;
    machineInfo().powerRestoreDelay = r.bytes[4];
    machineInfo().unsupported.RandomSupport = (r.length >= 7 && r.bytes[6] == 1) ? 0 : 1;
    return heard;
  });
}

engine::Heard sdrVersion() {
  return engine::askUntilHeard("getSdrVersion", [](const char* question) {
    Reply r;
    const engine::SdrRead read = engine::withSdrReservation(
        [&r](const uint8_t* reservation) {
          r = send(protocol::Request(StorageCommand::GetSdr)
                       .add({reservation[0], reservation[1], 0xFF, 0xFF, 0x00, 0xFF}));
          return engine::sdrReadStep(r.result, r.bytes, r.length);
        },
        question);
    // Other hosts' reservations that cut every read short say nothing of the repository either.
    if (read == engine::SdrRead::Unanswered || read == engine::SdrRead::Cancelled) {
      return engine::Heard::Nothing;
    }
    if (read != engine::SdrRead::Done) return engine::Heard::Refused;
    // The record's length byte says how much of it is due: a reply that stops before is cut,
    // and its text is never taken.
    constexpr size_t kRecordLength = 9;
    const protocol::ReplyReader reply(r.bytes, r.length);
    const engine::Heard heard =
        r.heard(static_cast<int>(reply.countedLength(kRecordLength)), question);
    if (heard != engine::Heard::Answered) return heard;
    engine::MachineInfo& info = machineInfo();
    // The text after the record's 3-byte manufacturer ID, as far as the field holds.
    constexpr int kTextStart = 13;
    const int declared = std::max(r.bytes[kRecordLength] - 3, 0);
    const int length = std::min(declared, static_cast<int>(sizeof info.sdrVersion));
    std::memcpy(info.sdrVersion, r.bytes + kTextStart, static_cast<size_t>(length));
    info.sdrVersionLength = static_cast<uint32_t>(length);
    return heard;
  });
}

engine::Heard sharedLanSupport() {
  return engine::askUntilHeard("getShLan_Support", [](const char* question) {
    return askSupportBit(OemCommand::GetSharedLanSupport, machineInfo().unsupported.SharedLan,
                         question);
  });
}

engine::Heard sntpSupport() {
  return engine::askUntilHeard("getSntp_Support", [](const char* question) {
    return askSupportBit(OemCommand::GetSntpSupport, machineInfo().unsupported.Sntp, question);
  });
}

engine::Heard biosSupport() {
  return engine::askUntilHeard("getBiosSupportInfo", [](const char* question) {
    const Reply r =
        send(protocol::Request(OemCommand::ReadBiosBlock).add(protocol::kBiosSupportBlock));
    const engine::Heard heard = r.heard(11, question);
    if (heard == engine::Heard::Nothing) return heard;
    engine::CapabilitySet& caps = machineInfo().unsupported;
    caps.StandbyPwSv = 1;
    caps.AdvancedFanCtrl = 1;
    if (heard == engine::Heard::Refused) return heard;
    if (r.bytes[10] & 0x40) caps.StandbyPwSv = 0;
    if ((r.bytes[6] & 0x0F) && (r.bytes[10] & 0x01)) caps.AdvancedFanCtrl = 0;
    return heard;
  });
}

// A high-end flag, set when the answer's fourth byte holds value.
engine::Heard askHighendFlag(protocol::Command command, uint8_t value, uint32_t& flag,
                             const char* question) {
  const Reply r = send(protocol::Request(command));
  const engine::Heard heard = r.heard(4, question);
  if (heard == engine::Heard::Answered && r.bytes[3] == value) flag = 1;
  return heard;
}

engine::Heard highendSystemSize() {
  return engine::askUntilHeard("get_HighendSystemSize", [](const char* question) {
    return askHighendFlag(protocol::OemHighendCommand::GetSystemSize, 1,
                          machineInfo().systemSizeFlag, question);
  });
}

engine::Heard partitionNumber() {
  return engine::askUntilHeard("get_PartitionNumber", [](const char* question) {
    return askHighendFlag(protocol::OemHighendCommand::GetPartition, 2, machineInfo().partitionFlag,
                          question);
  });
}

// The search for the management engine: asked again after a pause as the questions are, and
// like them failing the start when the BMC never answers it.
engine::Heard engineSearch(const char*) {
  switch (engine::findEngine()) {
    case engine::EngineSearch::Found:
    case engine::EngineSearch::NotFound:
      return engine::Heard::Answered;
    case engine::EngineSearch::Unanswered:
      break;
  }
  return engine::Heard::Nothing;
}

bool answered(engine::Heard heard) { return heard == engine::Heard::Answered; }
bool unanswered(engine::Heard heard) { return heard == engine::Heard::Nothing; }

// Get Device ID on the default path, then on module 0 and module 1. A module that answers
// stays selected for the rest of the initialisation. What the default path heard decides
// unless a module answers: a machine with one module answers on no other. A path that the
// driver does not serve fails at once; once the paths tried have stayed silent for as long as a
// start waits for the BMC's word (on the kernel path each attempt waits out the driver's
// timeout, and its module 0 is the same BMC), the BMC itself is silent and the others are not
// tried.
engine::Heard identify(const char*) {
  clearBmcModule();
  const int64_t began = platform::clock::monotonic_ms();
  const engine::Heard heard = engine::identifyDevice();
  if (answered(heard)) return heard;
  // What a path answered is told, not the silence of a path tried after it that the driver does
  // not serve.
  std::optional<engine::NotNowHeard> told = engine::lastNotNowHeard();
  for (int module : {0, 1}) {
    if (platform::clock::monotonic_ms() - began >= engine::kStartupSilenceMs) break;
    setBmcModule(module);
    if (answered(engine::identifyDevice())) return engine::Heard::Answered;
    const std::optional<engine::NotNowHeard>& now = engine::lastNotNowHeard();
    if (!told || (now && told->kind == engine::AnswerKind::NoReply)) told = now;
  }
  if (told) engine::noteNotNowHeard(*told);
  return heard;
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
  if (!answered(engine::askUntilHeard("getDeviceID", identify, engine::EntryLine::AskingsOwn))) {
    INIT_LOG("getDeviceID Error");
    return -1;
  }
  const int target = checkTargetMachine(machineInfo().deviceId);
  if (target != 0) return target;
  check_GetInformation();

  // A question the BMC left unanswered through its pauses fails the start as a BMC that
  // never answered does: nothing is decided from a silence.
  if (!skipped(engine::kProbePowerRestoreDelay) && !answered(powerRestoreDelay())) return -1;
  if (!skipped(engine::kProbeSdrVersion) && !answered(sdrVersion())) return -1;
  if (!skipped(engine::kProbeBiosVersion) && get_BiosVersion() != 0) return -1;

  if (!skipped(engine::kProbeSharedLan) && unanswered(sharedLanSupport())) return -1;
  if (!skipped(engine::kProbeSntp) && unanswered(sntpSupport())) return -1;
  engine::MachineInfo& info = machineInfo();
  if (skipped(engine::kProbeBiosSupport)) {
    info.unsupported.StandbyPwSv = 1;
    info.unsupported.AdvancedFanCtrl = 1;
  } else if (unanswered(biosSupport())) {
    return -1;
  }

  int result = 0;
  info.unsupported.NodeManager = 1;
  if (!skipped(engine::kProbeNodeManager)) {
    if (unanswered(engine::askUntilHeard("get_SdrInfo", engineSearch))) return -1;
    const bool found = engine::meAddress().has_value();
    if (found && is_NoPilot3Server()) {
      const engine::Heard heard =
          engine::askUntilHeard("set_EnableMessageChannelReceive", engine::enableEngineChannel);
      if (unanswered(heard)) return -1;
      result = engine::answeredResult(heard);
    } else if (found) {
      bool stillSpeaks = false;
      const engine::Heard probe = engine::askUntilHeard(
          "getEcoSupportInfo", engine::ecoProbeAsking, engine::EntryLine::AskingsOwn, &stillSpeaks);
      // A BMC that has gone fails the start. One that still speaks but left a step open through
      // every asking leaves it to the ECO pages, which go on with the probe.
      if (unanswered(probe) && !stillSpeaks) return -1;
      if (unanswered(probe)) {
        INIT_LOG("The ECO probe stays at step %u: the ECO pages go on with it",
                 engine::loadShared(info.ecoProbeState));
      }
    }
  }

  if (skipped(engine::kProbeBattery)) {
    info.unsupported.Battery = 1;
  } else if (unanswered(engine::batteryModel())) {
    return -1;
  }
  if (!skipped(engine::kProbeSystemSize) && unanswered(highendSystemSize())) return -1;
  if (!skipped(engine::kProbePartition) && unanswered(partitionNumber())) return -1;
  return result;
}

#undef INIT_LOG

}  // namespace

extern "C" {

int initializeBmcConfig() {
  const int result = initialize();
  // A start that fails leaves the record as a start with no BMC does, so no half-decided class
  // or capability outlives it.
  if (result == -1) engine::clearMachineInfo();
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

int getPowerRestDelay() { return engine::answeredResult(powerRestoreDelay()); }

int getSdrVersion() { return engine::answeredResult(sdrVersion()); }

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

int getShLan_Support() { return engine::answeredResult(sharedLanSupport()); }

int getSntp_Support() { return engine::answeredResult(sntpSupport()); }

int getBiosSupportInfo() { return engine::answeredResult(biosSupport()); }

int get_HighendSystemSize() { return engine::answeredResult(highendSystemSize()); }

int get_PartitionNumber() { return engine::answeredResult(partitionNumber()); }

}  // extern "C"
