/*
 * Sends requests to the BMC under a cross-process lock and decides from each reply whether to ask
 * again, wait or give up. bmcCommand and bmcCommandInto lead to _ipmiAccess, whose loop calls the
 * transport through callNoted; there noteReply sorts the reply into a word, a "not now" or
 * nothing. The last-error record, the module selection and the word and silence counts are shared
 * by the process, while reply counts are kept per thread. checkBmcModules probes both modules and
 * picks the common one, which ipmiControlCode uses when no module is selected.
 */
#include "engine/ipmi_request.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "device/ipmiaccess/brastow.h"
#include "engine/engine_log.h"
#include "engine/machine_info.h"
#include "engine/maintenance.h"
#include "engine/reply_length.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/named_mutex.h"
#include "protocol/battery_group.h"
#include "protocol/message.h"

namespace {

// getAgentLastError copies this out byte for byte, so size and field order are the layout callers
// receive. From _ipmiAccess, netFn gets the request's first byte as sent, not the bare NetFn.
struct AgentLastError {
  uint8_t kind = 0;
  uint8_t netFn = 0;
  uint8_t command = 0;
  uint8_t completionCode = 0;
  uint8_t requestData[16] = {};
};
static_assert(sizeof(AgentLastError) == 20);

// Each field is read by requests on any thread while another may change it.
struct BmcModuleState {
  // The module used while none is selected; -1 when none is known.
  std::atomic<int> commonModule{-1};  // g_common_bmc_mod
  std::atomic<int> selected{-1};
  // 0 when the module answered Get Device ID, -1 otherwise.
  std::atomic<int> active[2] = {-1, -1};
  // Bit 0 stands for module 0 and bit 1 for module 1.
  std::atomic<int> failedMask{-1};
};

AgentLastError g_last_error;
BmcModuleState g_modules;

// Neither atomic nor locked: replace it only while no request is running.
engine::IpmiTransport g_transport = ipmiAccess;

// INT64_MIN means no word yet; bmcSilentForMs takes the later of this and its `since`, so the
// marker drops out of the subtraction.
std::atomic<int64_t> g_last_word_ms{INT64_MIN};
std::atomic<uint64_t> g_words{0};
std::atomic<uint64_t> g_silences{0};
thread_local uint64_t t_replies = 0;
thread_local int64_t t_last_reply_ms = INT64_MIN;

void noteSilence() { g_silences.fetch_add(1, std::memory_order_relaxed); }

namespace cc = protocol::cc;
using protocol::Command;

// The completion code that a short response leaves in the last-error record.
constexpr uint8_t kShortResponseCode = 0x0F;
// The request bytes by which a quiet refusal is recognised, as the system has always matched
// them: the App NetFn in byte 0, or this byte as the command.
constexpr uint8_t kQuietNetFnByte = protocol::netFnLun(protocol::NetFn::App);
constexpr uint8_t kQuietCommandByte = 0x40;

// The length test comes first, so a null or one-byte request matches no command.
bool isRequest(const uint8_t* request, uint32_t length, Command command) {
  return request && length >= 2 && protocol::netFnOf(request[0]) == command.netFn &&
         request[1] == command.code;
}

// A parameter read that the BMC simply does not support; callers treat it as an answer.
bool isQuietUnsupported(const uint8_t* request, uint32_t length, uint8_t code) {
  // The length is settled before request[2] is read. A match makes _ipmiAccess return -1 at once,
  // with no retry.
  return code == cc::kNotInPresentState && length == 5 &&
         (request[0] == kQuietNetFnByte || request[1] == kQuietCommandByte || request[2] == 1);
}

// Set PEF Configuration Parameters, Set LAN Configuration Parameters (with its channel) or Set
// System Boot Options of parameter 0 with the value 2.
bool isCommitWrite(const uint8_t* request, uint32_t length) {
  // The parameter is byte 2 and its value byte 3 here; the LAN form below has a channel in byte 2,
  // which moves both up by one and makes the length 5.
  if (isRequest(request, length, protocol::SensorEventCommand::SetPefConfigurationParameters) ||
      isRequest(request, length, protocol::ChassisCommand::SetSystemBootOptions)) {
    return length == 4 && request[2] == 0 && request[3] == 2;
  }
  return isRequest(request, length, protocol::TransportCommand::SetLanConfigurationParameters) &&
         length == 5 && request[3] == 0 && request[4] == 2;
}

// The battery controller answers "response could not be provided" (0xCE) while its pack is not
// mounted or a figure of it is not known: its word, which the battery functions read
// (engine/battery.cpp), not a "not now". It is asked again at once, as any other code is.
bool isBatteryRequest(const uint8_t* request, uint32_t length) {
  using protocol::OemCommand;
  using protocol::OemGroupCommand;
  for (const Command command :
       {Command(OemCommand::QueryBatteryItem), Command(OemCommand::WriteBatterySettings),
        Command(OemCommand::ReadBatterySettings), Command(OemCommand::ReadBatteryBackupTimes)}) {
    if (isRequest(request, length, command)) return true;
  }
  // The group bytes follow NetFn and command, and the length is checked before they are compared.
  constexpr uint32_t kGroupBytes = sizeof protocol::kBatteryGroupBytes;
  return (isRequest(request, length, OemGroupCommand::QueryBatteryGroup) ||
          isRequest(request, length, OemGroupCommand::WriteBatteryGroup)) &&
         length >= 2 + kGroupBytes &&
         std::memcmp(request + 2, protocol::kBatteryGroupBytes, kGroupBytes) == 0;
}

// A "not now" of the BMC (engine/reply_length.h) to this request.
bool saysNotNow(const uint8_t* request, uint32_t length, uint8_t code) {
  // Must precede the general test, or a battery request would be waited on for an answer that is
  // already final.
  if (code == cc::kResponseNotProvided && isBatteryRequest(request, length)) return false;
  return engine::isNotNowCode(code);
}

// The code counts only together with the command: kOutOfRange ends a Read FRU Data here, but a
// Write FRU Data refused with it is asked again.
bool isRefusalTheCallerHandles(const uint8_t* request, uint32_t length, uint8_t code) {
  if (engine::isParameterRefusal(code) && isCommitWrite(request, length)) return true;
  if (engine::isFruEndRefusal(request, length, code)) return true;
  return engine::isFruSizeRefusal(code) &&
         (isRequest(request, length, protocol::StorageCommand::ReadFruData) ||
          isRequest(request, length, protocol::StorageCommand::WriteFruData));
}

}  // namespace

namespace engine {

// The capacity must fit both the buffer at desc->response and the one-byte responseLength. After a
// failure responseLength still gives the size of the last reply, so a caller can read the
// completion code at byte 2; it is 0 when nothing was sent.
int bmcCommandInto(BmcCommandDesc* desc, uint32_t capacity) {
  if (!desc) return -1;
  desc->responseLength = static_cast<uint8_t>(capacity);
  uint32_t count = 0;
  const int result =
      _ipmiAccess(desc->request, desc->requestLength, desc->response, capacity, &count);
  // Never more than the buffer the caller gave, whatever the transport says it received.
  desc->responseLength = static_cast<uint8_t>(std::min(count, capacity));
  return result;
}

bool isFruEndRefusal(const uint8_t* request, uint32_t length, uint8_t code) {
  return code == cc::kOutOfRange &&
         isRequest(request, length, protocol::StorageCommand::ReadFruData);
}

// An explicit selection wins over the common module. _ipmiAccess calls this for each attempt, so a
// selection changed during a request applies from its next asking.
uint32_t ipmiControlCode() {
  int module = g_modules.selected;
  if (module != 0 && module != 1) module = g_modules.commonModule;
  if (module == 0) return kIpmiIoctlModule0;
  if (module == 1) return kIpmiIoctlModule1;
  return kIpmiIoctlDefault;
}

// Judged by the command alone, so a Set User Password counts whatever its operation byte says.
bool requestCarriesSecret(const uint8_t* request, uint32_t length) {
  return isRequest(request, length, protocol::AppCommand::SetUserPassword) ||
         isRequest(request, length, protocol::OemCommand::WriteConfigBlock);
}

bool responseCarriesSecret(const uint8_t* request, uint32_t length) {
  return isRequest(request, length, protocol::OemCommand::ReadConfigBlock);
}

BmcSaid noteReply(const uint8_t* request, uint32_t requestLength, int transport,
                  const uint8_t* reply, uint32_t count, bool backendAnswered) {
  if (transport != 0 || count == 0 || backendAnswered) return BmcSaid::Nothing;
  if (count >= 3 && reply[2] == cc::kTimeout) return BmcSaid::Nothing;
  // Counted before the "not now" test, so a busy BMC still shows as present to this thread, while
  // the process-wide time and count of words below stay unchanged.
  ++t_replies;
  const int64_t now = platform::clock::monotonic_ms();
  t_last_reply_ms = now;
  if (count >= 3 && saysNotNow(request, requestLength, reply[2])) return BmcSaid::NotNow;
  g_last_word_ms.store(now, std::memory_order_relaxed);
  g_words.fetch_add(1, std::memory_order_relaxed);
  return BmcSaid::Word;
}

// The transport of the request layer or the IPMI access library, and what its reply told.
int callNoted(IpmiTransport transport, uint32_t code, const uint8_t* in, uint32_t inLen,
              uint8_t* out, uint32_t outSize, uint32_t* outLen, BmcSaid* said) {
  // A count that differs after the call means the backend itself, not the BMC, gave this reply.
  const uint64_t backendAnswers = platform::device::backend_answers_on_this_thread();
  *outLen = 0;
  const int result = transport(code, in, inLen, out, outSize, outLen);
  *said = noteReply(in, inLen, result, out, std::min(*outLen, outSize),
                    platform::device::backend_answers_on_this_thread() != backendAnswers);
  return result;
}

int ipmiAccessNoted(uint32_t code, const uint8_t* in, uint32_t inLen, uint8_t* out,
                    uint32_t outSize, uint32_t* outLen, BmcSaid* said) {
  return callNoted(ipmiAccess, code, in, inLen, out, outSize, outLen, said);
}

// Passing the returned pointer back later restores the earlier transport.
IpmiTransport setIpmiTransport(IpmiTransport transport) {
  IpmiTransport previous = g_transport;
  g_transport = transport ? transport : ipmiAccess;
  return previous;
}

// With the last word at 10000, `since` 12000 and now 15000 the result is 3000; with a word at
// 13000 it is 2000.
int64_t bmcSilentForMs(int64_t since) {
  return platform::clock::monotonic_ms() -
         std::max(g_last_word_ms.load(std::memory_order_relaxed), since);
}
uint64_t bmcWords() { return g_words.load(std::memory_order_relaxed); }
uint64_t bmcSilences() { return g_silences.load(std::memory_order_relaxed); }
uint64_t bmcRepliesOnThisThread() { return t_replies; }
int64_t lastBmcReplyOnThisThreadMs() { return t_last_reply_ms; }

// The transport and the two thread_local readings keep their values, so tests should compare
// replies before and after a step rather than expect zero.
void resetRequestLayerForTesting() {
  g_last_word_ms = INT64_MIN;
  g_words = 0;
  g_silences = 0;
  g_last_error = AgentLastError{};
  g_modules.commonModule = -1;
  g_modules.selected = -1;
  g_modules.active[0] = -1;
  g_modules.active[1] = -1;
  g_modules.failedMask = -1;
}

// Marked lendable before it is taken, so that waitAside may give the hold up. Neither failure
// throws; both leave owns() false, which the caller must test before sending.
LibraryLock::LibraryLock(const char* name, const char* function, int line) {
  mutex_.mark_lendable();
  if (mutex_.create(name) != platform::NamedMutex::Status::Ok) {
    putLogf(function, line, "%s cannot be opened", name);
    return;
  }
  lock_.emplace(mutex_);
  if (!lock_->owns()) putLogf(function, line, "%s cannot be acquired", name);
}

// flags is written only on Answered. The four bytes needed are NetFn, command, completion code and
// the flags.
Heard readMessageFlags(uint8_t& flags, const char* function) {
  uint8_t response[kIpmiBufferSize] = {};
  uint8_t length = 0;
  const int result = sendCommand(protocol::Request(protocol::AppCommand::GetMessageFlags), response,
                                 nullptr, &length);
  const Heard said = heard(result, protocol::ReplyReader(response, length), 4, function);
  if (said == Heard::Answered) flags = response[3];
  return said;
}

Heard clearMessageFlags(uint8_t flags, const char* function) {
  uint8_t response[kIpmiBufferSize] = {};
  uint8_t length = 0;
  const int result =
      sendCommand(protocol::Request(protocol::AppCommand::ClearMessageFlags).add(flags), response,
                  nullptr, &length);
  return heard(result, protocol::ReplyReader(response, length), 3, function);
}

// release_all returns how many levels it gave up, and take_back restores the same number, so
// enclosing LibraryLock scopes still release correctly. Zero means the lock was not lent and the
// sleep passed with its state unchanged.
bool LibraryLock::waitAside(uint32_t ms, const char* function, int line) {
  const unsigned levels = mutex_.release_all();
  platform::clock::sleep_ms(ms);
  if (levels == 0) return owns();
  if (mutex_.take_back(levels) == platform::NamedMutex::WaitResult::Acquired) return true;
  putLogf(function, line, "%s cannot be acquired again", mutex_.name().c_str());
  return false;
}

}  // namespace engine

// Replies are judged in a fixed order: transport failure, short reply, success, refusals that end
// the request, "not now", then other codes, which are asked again without a pause.
int _ipmiAccess(const uint8_t* request, uint32_t requestLength, uint8_t* response,
                uint32_t responseSize, uint32_t* count) {
  using namespace engine;
  if (!request || requestLength < 2 || !response || !count) return -1;

  LibraryLock lock(kIpmiMutexName);
  if (!lock.owns()) return -1;

  const bool secret_request = requestCarriesSecret(request, requestLength);
  const bool secret_response = responseCarriesSecret(request, requestLength);
  // The record has room for 16 data bytes: a 5-byte request stores 3, a 40-byte one stores 16.
  const uint32_t data_length = std::min<uint32_t>(requestLength - 2, 16);
  const int64_t began = platform::clock::monotonic_ms();
  // This request's last word of the BMC: "not now" and silence are asked again only while it
  // came less than kRequestSilenceMs ago.
  std::optional<int64_t> lastWord;

  for (int attempt = 0; attempt < kIpmiAttempts; ++attempt) {
    putDataLog(request, static_cast<int>(requestLength), 0, secret_request);
    if (secret_request) {
      // Cleared rather than left alone, or an earlier request's data would stand beside this
      // command's error.
      std::memset(g_last_error.requestData, 0, sizeof g_last_error.requestData);
    } else {
      std::memcpy(g_last_error.requestData, request + 2, data_length);
    }

    const int64_t asked = platform::clock::monotonic_ms();
    BmcSaid said = BmcSaid::Nothing;
    const int transport = callNoted(g_transport, ipmiControlCode(), request, requestLength,
                                    response, responseSize, count, &said);
    const uint32_t received = std::min(*count, responseSize);
    putDataLog(response, static_cast<int>(received), 1, secret_response);

    // A transport failure is not retried and leaves the last-error codes as they were.
    if (transport != 0) {
      noteSilence();
      return -1;
    }
    const int64_t now = platform::clock::monotonic_ms();
    // Only a real word restarts the silence limit; a "not now" leaves it running from the earlier
    // word or from the start.
    if (said == BmcSaid::Word) lastWord = now;
    // The completion code is byte 2, so a shorter reply cannot be judged.
    if (received < 3) {
      setAgentLastError(kLastErrShortResponse, request[0], request[1], kShortResponseCode);
      return -1;
    }
    const uint8_t code = response[2];
    if (code == cc::kOk) return 0;
    if (isQuietUnsupported(request, requestLength, code)) return -1;
    if (isRefusalTheCallerHandles(request, requestLength, code)) return -1;
    if (saysNotNow(request, requestLength, code)) {
      // "Not now" is waited out in time, not counted in askings. Busy is recorded only once it
      // ends the request.
      const int64_t silentFor = now - lastWord.value_or(began);
      // A BMC that says "not now" at once is asked about every 1000 ms, so the sixth asking, some
      // 5000 ms after the start, ends the request before the attempt limit does.
      if (attempt + 1 == kIpmiAttempts || silentFor >= kRequestSilenceMs) {
        setAgentLastError(kLastErrCompletionCode, request[0], request[1], code);
        const NotNowHeard heard{Speaker::Bmc, AnswerKind::NotNow, code};
        putLogf("_ipmiAccess", __LINE__, "%s (%s in %lld ms): given up", heard.text().c_str(),
                askedTimes(attempt + 1).c_str(), static_cast<long long>(now - began));
        // A request that had a word earlier is not counted as silence.
        if (!lastWord) noteSilence();
        return -1;
      }
      if (code != cc::kNodeBusy) {
        setAgentLastError(kLastErrCompletionCode, request[0], request[1], code);
        putLogf("_ipmiAccess", __LINE__, "retry!!! CC:[%X] count:[%d]", code, attempt);
      }
      // Other threads and processes have their requests answered meanwhile, unless this
      // thread's caller holds the lock itself.
      const int64_t pause = kBusyWaitMs - (now - asked);
      // An asking that took 300 ms is followed by 700 ms of pause; one that took 4 s has none. If
      // the lock cannot be had again the request ends, since another attempt would run without it.
      if (pause > 0 && !lock.waitAside(static_cast<uint32_t>(pause), "_ipmiAccess")) return -1;
      continue;
    }
    // The record is not cleared by a later success, so it can describe an attempt whose request
    // returned 0.
    setAgentLastError(kLastErrCompletionCode, request[0], request[1], code);
    // A cancelled reservation stays cancelled: only the caller's new reservation can help.
    if (code == cc::kReservationCancelled) return -1;
    putLogf("_ipmiAccess", __LINE__, "retry!!! CC:[%X] count:[%d]", code, attempt);
  }
  // Reached when the last attempt met an ordinary error code; a "not now" there has already
  // returned.
  return -1;
}

extern "C" {

int bmcCommand(BmcCommandDesc* desc) {
  return engine::bmcCommandInto(desc, engine::kBmcCommandBufferSize);
}

// Leaves requestData alone; _ipmiAccess fills that before each asking.
void setAgentLastError(uint8_t kind, uint8_t netFn, uint8_t command, uint8_t completionCode) {
  g_last_error.kind = kind;
  g_last_error.netFn = netFn;
  g_last_error.command = command;
  g_last_error.completionCode = completionCode;
}

void getAgentLastError(uint8_t* out) {
  if (out) std::memcpy(out, &g_last_error, sizeof g_last_error);
}

// An invalid number is logged and the current selection kept; -1 means no selection.
void setBmcModule(int module) {
  if (module < -1 || module > 1) {
    ENGINE_LOG("setBmcModule invalid argument : %d", module);
    return;
  }
  g_modules.selected = module;
  ENGINE_LOG("setBmcModule : %d", module);
}

void clearBmcModule() { setBmcModule(-1); }

// Returns 0 for an active module and -1 for an inactive one; any nonzero argument means module 1.
int isBmcActive(int module) { return g_modules.active[module != 0 ? 1 : 0]; }

// -1 clears the record. After that, noting modules 0 and 1 gives the mask 3, which getErrorBmcMod
// returns as 2.
void setErrorBmcMod(int module) {
  if (module == -1) {
    g_modules.failedMask = 0;
  } else {
    g_modules.failedMask |= module + 1;
  }
}

// Reading also clears. After a clear, -1 means no failure noted, 0 module 0, 1 module 1 and 2
// both.
int getErrorBmcMod() { return g_modules.failedMask.exchange(0) - 1; }

// Replaces any selection made before the call and ends with none, so later requests follow the
// common module. Either pointer may be null.
void checkBmcModules(int* active0, int* active1) {
  ENGINE_LOG("***** checkBmcModules() *****");
  g_modules.commonModule = -1;
  int* words[2] = {active0, active1};
  for (int module = 0; module < 2; ++module) {
    setBmcModule(module);
    // Through getDeviceID, so the identification follows the module that answered.
    g_modules.active[module] = getDeviceID() == 0 ? 0 : -1;
    if (words[module]) *words[module] = g_modules.active[module];
  }
  // With both modules answering, module 0 is asked which is common. If it gives no usable answer
  // it is marked inactive, and the choice below falls to module 1.
  if (g_modules.active[0] == 0 && g_modules.active[1] == 0) {
    setBmcModule(0);
    uint8_t response[engine::kIpmiBufferSize] = {};
    uint8_t length = 0;
    if (engine::sendCommand(protocol::Request(protocol::OemControlCommand::GetCommonModule),
                            response, nullptr, &length) != 0 ||
        !engine::replyHolds(protocol::ReplyReader(response, length), 4)) {
      g_modules.active[0] = -1;
      if (active0) *active0 = -1;
    } else {
      g_modules.commonModule = protocol::ReplyReader(response, length).byte(3) == 1 ? 0 : 1;
    }
  }
  // If neither module answered this stays -1, and ipmiControlCode uses the default code.
  if (g_modules.commonModule == -1) {
    if (g_modules.active[0] == 0) {
      g_modules.commonModule = 0;
    } else if (g_modules.active[1] == 0) {
      g_modules.commonModule = 1;
    }
  }
  ENGINE_LOG("g_common_bmc_mod is %d", g_modules.commonModule.load());
  clearBmcModule();
}

// A null pointer is accepted: the flags are still read and the result tells whether that worked.
int get_GetMessageFlag(uint8_t* flags) {
  ENGINE_LOG("***** get_GetMessageFlag() *****");
  uint8_t read = 0;
  if (engine::readMessageFlags(read, "get_GetMessageFlag") != engine::Heard::Answered) return -1;
  if (flags) *flags = read;
  return 0;
}

// A null pointer sends a zero mask, which selects no flag to clear.
int clear_MessageFlag(const uint8_t* flags) {
  ENGINE_LOG("***** clear_MessageFlag() *****");
  return engine::clearMessageFlags(flags ? *flags : uint8_t{0}, "clear_MessageFlag") ==
                 engine::Heard::Answered
             ? 0
             : -1;
}

}  // extern "C"
