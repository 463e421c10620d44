/*
 * Keeps one process-wide record of the machine and answers the other modules' questions from it.
 * identifyDevice asks the BMC for its device ID and writes the identification fields; machineClass
 * derives the class from them on each call, and several is_ predicates build on that class, so
 * identification has to come first. The rest of the record is read here but filled elsewhere
 * through machineInfo. The marker-file flags and the network kind live beside the record, so
 * clearing it leaves them alone.
 */
#include "engine/machine_info.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/reply_length.h"
#include "engine/startup_question.h"
#include "platform/files.h"
#include "platform/fork_safe_mutex.h"
#include "platform/registry.h"
#include "protocol/message.h"

namespace engine {
namespace {

MachineInfo g_info{};
platform::ForkSafeMutex g_me_address_mutex;  // guards clearing the record and its engine address
// Stays 0 until getTargetMachine has run, so isOEM has no meaning before that call.
int g_oem_flag = 0;
int g_display_variant_flag = 0;
int g_network_kind = kNetworkKindDefault;

constexpr const char* kInstallKey = "SOFTWARE\\QYX\\HALWICK";
constexpr size_t kFolderMax = 255;

// Must be upper-case hex with the high byte first, the form identifyDevice writes, because the
// comparison is byte for byte.
constexpr const char* kHighDensityProducts[] = {"0759", "075A", "075B", "075C", "075D"};

// Gives an empty string when the key cannot be opened or has no PathName, which markerExists then
// turns into a path at the root. A longer folder is cut to at most 255 bytes.
std::string installationFolder() {
  platform::registry::Key key;
  std::string folder;
  if (platform::registry::Key::open(kInstallKey, key) != platform::registry::Status::Ok ||
      key.get_string("PathName", folder) != platform::registry::Status::Ok) {
    return {};
  }
  folder.resize(platform::files::utf8_prefix(folder, kFolderMax));
  return folder;
}

// The folder and the name are joined with a backslash as the system writes it, so an empty
// folder looks at the root.
bool markerExists(const std::string& folder, const char* name) {
  const std::string path = platform::files::native_path(folder + "\\" + name);
  struct stat st {};
  // Any failure of stat counts as absent, a denied path included, and a directory of that name
  // counts as present.
  return ::stat(path.c_str(), &st) == 0;
}

bool productIs(const char* id) { return std::strncmp(g_info.productId, id, 4) == 0; }

// Copies a text of the record, which may lack its terminator, into a caller's buffer.
void copyText(char* out, size_t size, const char* text, size_t length) {
  if (!out || size == 0) return;
  // The read stops at the source's length even without a terminator, and one byte of the buffer is
  // kept for the terminator written below. A biosVersion with all 16 bytes used therefore comes
  // out as 15 characters.
  const size_t n = std::min(strnlen(text, length), size - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

MachineInfo& machineInfo() { return g_info; }

void resetMachineInfoForTesting() {
  clearMachineInfo();
  g_oem_flag = 0;
  g_display_variant_flag = 0;
  g_network_kind = kNetworkKindDefault;
}

void clearMachineInfo() {
  // Without the lock, meAddress on another thread could see the engine still marked as found with
  // its address already zeroed.
  std::lock_guard lock(g_me_address_mutex);
  g_info = MachineInfo{};
}

std::optional<MeAddress> meAddress() {
  std::lock_guard lock(g_me_address_mutex);
  // The flag is tested under the same lock that covers the copy, so a found engine is returned
  // with the address and channel stored together with it.
  if (g_info.meFound == 0) return std::nullopt;
  return MeAddress{g_info.meSlaveAddress, g_info.meChannel};
}

void setMeAddress(MeAddress address) {
  std::lock_guard lock(g_me_address_mutex);
  g_info.meSlaveAddress = address.slaveAddress;
  g_info.meChannel = address.channel;
  g_info.meFound = 1;
}

bool isDeviceId20() { return g_info.deviceId == 0x20; }

MachineClass machineClass() {
  switch (g_info.deviceId) {
    case 0x88:
    case 0x8B:
      return MachineClass::Standard;
    case 0x89:
      return MachineClass::Blade;
    case 0x8C:
      return MachineClass::Zvx;
    case 0x91:
      return MachineClass::ManyCore;
    case 0x8F:
      return MachineClass::Highend;
    // Two classes share this ID, so the product ID decides between them. With response bytes 12
    // and 13 being 5A and 07 the text is 075A, which is in the list and gives HighDensity; a
    // product outside the list gives NoPilot3.
    case 0x20:
      for (const char* product : kHighDensityProducts) {
        if (productIs(product)) return MachineClass::HighDensity;
      }
      return MachineClass::NoPilot3;
    case 0x93:
    case 0x94:
      return MachineClass::NoPilot3;
    // A cleared record has device ID 0 and ends here, so an unidentified machine is NotTarget.
    default:
      return MachineClass::NotTarget;
  }
}

}  // namespace engine

using engine::g_info;
using engine::MachineClass;
using engine::machineClass;

namespace engine {

Heard identifyDevice() {
  putLogf("getDeviceID", __LINE__, "***** getDeviceID() *****");
  protocol::Request request(protocol::AppCommand::GetDeviceId);
  uint8_t response[kIpmiBufferSize] = {};
  BmcCommandDesc desc{request.data(), response, static_cast<uint8_t>(request.size()), 0};
  const int result = bmcCommand(&desc);
  const protocol::ReplyReader reply(response, desc.responseLength);
  const int length = desc.responseLength;
  if (result != 0) return heard(result, reply, 0, "getDeviceID");
  // Any other length is an answer cut short (or one of a form no target has), which decides
  // nothing unless the BMC always answers so.
  if (length != 14 && length != 18 && length != 20 && length != 22) {
    putLogf("getDeviceID", __LINE__, "Response Data size is invalid.");
    const Heard said = decidesOf(AnswerKind::Cut, reply);
    if (said == Heard::Nothing)
      noteNotNowHeard({Speaker::Bmc, AnswerKind::Cut, reply.completionCode()});
    return said;
  }
  g_info.deviceId = response[3];
  // The product ID arrives low byte first, hence byte 13 before byte 12. Four digits and the
  // terminator fill the five bytes exactly.
  std::snprintf(g_info.productId, sizeof g_info.productId, "%02X%02X", response[13], response[12]);
  std::snprintf(g_info.firmwareRevision, sizeof g_info.firmwareRevision, "%02x.%02x", response[5],
                response[6]);
  // A reply without the auxiliary revision leaves its text empty rather than showing bytes
  // the BMC never sent.
  if (length > 15) {
    std::snprintf(g_info.auxRevision, sizeof g_info.auxRevision, "%02x.%02x", response[14],
                  response[15]);
  } else {
    g_info.auxRevision[0] = '\0';
  }
  return Heard::Answered;
}

}  // namespace engine

extern "C" {

int getTargetMachine() {
  const std::string folder = engine::installationFolder();
  // This flag is only raised here, so it survives a later call that no longer finds the file,
  // whereas the OEM flag below is decided afresh by each call.
  if (engine::markerExists(folder, "M.DAT")) engine::g_display_variant_flag = 1;
  const bool q = engine::markerExists(folder, "Q.DAT");
  engine::g_oem_flag = q ? 0 : 1;
  return q ? 1 : 0;
}

int isOEM() { return engine::g_oem_flag; }
int isMdx3Disp() { return engine::g_display_variant_flag; }

int getDeviceID() { return engine::answeredResult(engine::identifyDevice()); }

// Judges the ID passed in, not the one in the record. The list holds the same nine IDs as the
// switch in machineClass, so a new machine has to be added to both.
int checkTargetMachine(uint8_t deviceId) {
  ENGINE_LOG("***** checkTargetMachine() *****");
  for (uint8_t id : engine::kTargetDeviceIds) {
    if (id == deviceId) return 0;
  }
  return -2;
}

void setNetworkKind(int kind) { engine::g_network_kind = kind; }
int getNetworkKind() { return engine::g_network_kind; }

int is_Blade() { return machineClass() == MachineClass::Blade; }
int is_ZVX() { return machineClass() == MachineClass::Zvx; }
int is_ManyCore() { return machineClass() == MachineClass::ManyCore; }
int is_HighendServer() { return machineClass() == MachineClass::Highend; }
int is_NoPilot3Server() {
  const MachineClass c = machineClass();
  // HighDensity is a class of its own in the enum but behaves as a no-pilot3 machine, so both
  // values must be tested.
  return c == MachineClass::NoPilot3 || c == MachineClass::HighDensity;
}
int is_HighDensityServer() { return machineClass() == MachineClass::HighDensity; }
// No machine with two BMC modules is supported.
int is_FT() { return 0; }
// The flag is the answer here; nothing sets it, so it stays 0.
int is_Oem() { return g_info.unsupported.Oem != 0; }

int is_SharedLan() { return g_info.unsupported.SharedLan == 0; }
int is_Sntp() { return g_info.unsupported.Sntp == 0; }
int is_Battery() { return g_info.unsupported.Battery == 0; }
int is_RandomSupport() { return g_info.unsupported.RandomSupport == 0; }
int is_StandbyPwSv() { return g_info.unsupported.StandbyPwSv == 0; }
int is_AdvancedFanCtrl() { return g_info.unsupported.AdvancedFanCtrl == 0; }
// Decided, or decided again, by the ECO probe, which may run on another thread.
int is_NodeManager() { return engine::loadShared(g_info.unsupported.NodeManager) == 0; }
int is_BootTime() { return engine::loadShared(g_info.unsupported.BootTime) == 0; }
int is_SafePowerCapping() { return engine::loadShared(g_info.unsupported.SafePowerCapping) == 0; }
int is_MemThr() { return engine::loadShared(g_info.unsupported.MemThr) == 0; }
// Either feature is enough; the answer is 0 only when both are flagged unsupported.
int is_PowerCtrl() { return is_StandbyPwSv() || is_AdvancedFanCtrl(); }

// Any value other than 1 counts as the high-end size, including the 0 of a cleared record.
int is_HighendSystemSize() { return g_info.systemSizeFlag != 1; }
int is_PartitionNumber() { return static_cast<int>(g_info.partitionFlag); }

// This and the next two are defined by exclusion, so they also answer 1 for a machine that is not
// a target or not yet identified.
int is_ConnectionType() { return !is_HighendServer(); }
int is_BiosBasic() { return !is_HighendServer(); }
int is_IPv6() { return !is_HighendServer(); }
int is_DhcpClientId() { return is_HighendServer(); }
// Kind 2 is also the default, so a high-end machine answers 1 until setNetworkKind chooses another
// kind.
int is_Guid() { return is_HighendServer() && getNetworkKind() == 2; }
int is_MailAlert() { return !is_HighendServer() && !is_NoPilot3Server() && !is_ManyCore(); }

void str_FwVersion(char* firmware, char* auxiliary) {
  engine::copyText(firmware, sizeof g_info.firmwareRevision, g_info.firmwareRevision,
                   sizeof g_info.firmwareRevision);
  engine::copyText(auxiliary, sizeof g_info.auxRevision, g_info.auxRevision,
                   sizeof g_info.auxRevision);
}

void str_SdrVersion(char* out) {
  // The stored length is clamped to the 255 bytes of the field, so a recorded length of 300 still
  // reads only 255. The terminator is added on top, which is why the caller needs 256 bytes.
  const size_t length = std::min<size_t>(g_info.sdrVersionLength, sizeof g_info.sdrVersion);
  engine::copyText(out, sizeof g_info.sdrVersion + 1, g_info.sdrVersion, length);
}

void str_BiosVersion(char* out) {
  engine::copyText(out, sizeof g_info.biosVersion, g_info.biosVersion, sizeof g_info.biosVersion);
}

int getDelayTime() { return static_cast<int>(g_info.powerRestoreDelay); }

}  // extern "C"
