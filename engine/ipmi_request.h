#pragma once
// The IPMI request layer: every request of the engine goes through bmcCommand, serialised across
// processes by the named mutex "ASyncMutexForIpmiCommand" and retried by completion code.
#include <cstdint>
#include <optional>

#include "platform/export.h"
#include "platform/named_mutex.h"
#include "protocol/ipmi.h"

// One request: the request bytes (NetFn << 2, command, data) and a response buffer of at least
// 127 bytes. responseLength receives the byte count of the response.
struct BmcCommandDesc {
  uint8_t* request;
  uint8_t* response;
  uint8_t requestLength;
  uint8_t responseLength;
};

extern "C" {

// 0 when a reply with completion code 0 arrived, else -1. An answer longer than the 127 bytes
// that callers give fails the request; it is never cut.
HALWICK_EXPORT int bmcCommand(BmcCommandDesc* desc);

HALWICK_EXPORT void setAgentLastError(uint8_t kind, uint8_t netFn, uint8_t command,
                                      uint8_t completionCode);
// 20 bytes: kind, netFn, command, completionCode, then 16 request-data bytes.
HALWICK_EXPORT void getAgentLastError(uint8_t* out);

HALWICK_EXPORT void setBmcModule(int module);
HALWICK_EXPORT void clearBmcModule();
HALWICK_EXPORT void checkBmcModules(int* active0, int* active1);
HALWICK_EXPORT int isBmcActive(int module);
HALWICK_EXPORT void setErrorBmcMod(int module);
HALWICK_EXPORT int getErrorBmcMod();

HALWICK_EXPORT int get_GetMessageFlag(uint8_t* flags);
HALWICK_EXPORT int clear_MessageFlag(const uint8_t* flags);

}  // extern "C"

// Internal: one request with all its attempts; 0 or -1.
int _ipmiAccess(const uint8_t* request, uint32_t requestLength, uint8_t* response,
                uint32_t responseSize, uint32_t* count);

namespace engine {

// Holds any answer whose length the descriptor's byte can state, so none is cut: a long Read FRU
// Data answer or SDR record comes whole; a longer one fails in the IPMI access library.
inline constexpr int kIpmiBufferSize = 255;
// The response buffer that bmcCommand's callers give, outside tools among them.
inline constexpr int kBmcCommandBufferSize = 127;
inline constexpr int kIpmiAttempts = 10;
// The least time between two askings of a request that met "not now" (engine/reply_length.h):
// an asking that took less is followed by a pause, with the request lock lent out, so a BMC busy
// or initialising for a moment is asked again after it rather than ten times within it.
inline constexpr uint32_t kBusyWaitMs = 1000;
// A request asks no more once the BMC has given it no word for this long: "not now" is no word,
// and neither is silence, which a driver may report only after its own timeout (the kernel's
// 0xC3 after about 4 s), so a BMC that has gone costs a request two such timeouts, not ten.
inline constexpr int64_t kRequestSilenceMs = 5000;

inline constexpr uint8_t kLastErrShortResponse = 6;
inline constexpr uint8_t kLastErrCompletionCode = 7;

inline constexpr const char* kIpmiMutexName = "ASyncMutexForIpmiCommand";

// bmcCommand into a response buffer of `capacity` bytes: the engine's own buffers of
// kIpmiBufferSize take any answer whole.
int bmcCommandInto(BmcCommandDesc* desc, uint32_t capacity);

// Refusals that no retry changes. The request layer ends such a request at its first answer,
// without a retry or a last-error record, where its caller carries on without it: a commit write
// (parameter 0, value 2) that a BMC without parameter rollback refuses by the parameter rules
// or as a value out of range, and a Read or Write FRU Data count that the BMC does not take (the
// FRU commands go on in smaller pieces). A commit write refused because another session holds
// the set in progress (0x81) is none of these: the bracket's changes may be lost, so it fails.
constexpr bool isParameterRefusal(uint8_t code) {
  namespace cc = protocol::cc;
  return code == cc::kParameterNotSupported || code == cc::kReadOnlyParameter ||
         code == cc::kOutOfRange || code == cc::kInvalidData || code == cc::kNotInPresentState;
}
constexpr bool isFruSizeRefusal(uint8_t code) {
  namespace cc = protocol::cc;
  return code == cc::kRequestLength || code == cc::kRequestTooLong ||
         code == cc::kCannotReturnCount;
}
// A Read FRU Data refused as out of range: the BMC's own word that the device ends before the
// offset. Ended at its first answer too; the read fails there.
bool isFruEndRefusal(const uint8_t* request, uint32_t length, uint8_t code);

// The driver control code for the current module selection (kIpmiIoctlDefault, ...Module0,
// ...Module1 of the IPMI access library).
uint32_t ipmiControlCode();

// Requests and responses that can carry a password (or a whole configuration block) are never
// dumped or recorded byte by byte; both are recognised by the request.
bool requestCarriesSecret(const uint8_t* request, uint32_t length);
bool responseCarriesSecret(const uint8_t* request, uint32_t length);

// The transport under the request layer: the IPMI access library's ipmiAccess. Tests may put
// another in its place; nullptr restores it. Returns the previous one.
using IpmiTransport = int (*)(uint32_t code, const uint8_t* in, uint32_t inLen, uint8_t* out,
                              uint32_t outSize, uint32_t* outLen);
IpmiTransport setIpmiTransport(IpmiTransport transport);

// What one reply of the transport told of the BMC. Only the BMC's own answers tell anything:
// nothing came back, the driver's timeout (0xC3), and what the transport's backend answered
// itself (platform::device::backend_answers_on_this_thread) are silence.
enum class BmcSaid {
  Nothing,
  NotNow,  // it is there, and said "not now" (engine/reply_length.h)
  Word,    // any other answer, or one cut short of its completion code
};
// Notes the reply of the transport to a request (`transport`: its result; `count` bytes in
// `reply`) in the process's record of the BMC's word (bmcWords, bmcSilentForMs) and, when the BMC
// said anything, in this thread's count (bmcRepliesOnThisThread). `backendAnswered`: the backend
// gave it.
BmcSaid noteReply(const uint8_t* request, uint32_t requestLength, int transport,
                  const uint8_t* reply, uint32_t count, bool backendAnswered);
// The IPMI access library's ipmiAccess, with its reply noted as noteReply does: for the bridge's
// Send Message, which goes around the request layer.
int ipmiAccessNoted(uint32_t code, const uint8_t* in, uint32_t inLen, uint8_t* out,
                    uint32_t outSize, uint32_t* outLen, BmcSaid* said);

// How long (ms of platform::clock) the BMC has given no word: since its last, or since `since`
// (monotonic ms) when it spoke before that. A word is a reply that carries a completion code
// other than "not now" (engine/reply_length.h), or is cut short of one; busy, timeouts and
// silence are none.
int64_t bmcSilentForMs(int64_t since);
// How many replies have been the BMC's word, and how many requests ended with no word of it at
// all (no reply, or "not now" through every attempt), in this process: what happened between
// two readings, whatever the clock did.
uint64_t bmcWords();
uint64_t bmcSilences();
// How many replies of the BMC's own, "not now" among them, this thread's requests have had: a
// sequence of requests reads it before and after a step to learn whether the BMC said anything
// to it, whatever other threads asked meanwhile. And when (monotonic ms) the last came.
uint64_t bmcRepliesOnThisThread();
int64_t lastBmcReplyOnThisThreadMs();

// The last error and the modules' state as a new process finds them, for tests that run many
// cases in one process.
void resetRequestLayerForTesting();

enum class Heard;  // engine/reply_length.h
// Get Message Flags into flags, and Clear Message Flags: what the BMC said (a whole answer, a
// refusal, or nothing). get_GetMessageFlag and clear_MessageFlag are these with their entry
// lines; the bridge polls with them.
Heard readMessageFlags(uint8_t& flags, const char* function = __builtin_FUNCTION());
Heard clearMessageFlags(uint8_t flags, const char* function = __builtin_FUNCTION());

// One of the library's cross-process locks (kIpmiMutexName, kBridgeMutexName) held for a scope;
// the requests inside take the request lock again on this thread. Held over a sequence of
// requests, the request lock keeps other threads and processes of the library from coming
// between them, except while a busy answer is waited out: that wait gives the library's own
// levels up, so others' requests may come in between. A caller's own hold of the request lock
// (bmc_LockMutex) is never given up, so it keeps its sequence whole. A lock that cannot be
// opened or had is logged under the caller.
class LibraryLock {
 public:
  LibraryLock(const char* name, const char* function = __builtin_FUNCTION(),
              int line = __builtin_LINE());
  bool owns() const { return lock_.has_value() && lock_->owns(); }
  // Waits ms of platform::clock, with the lock given up at every level this thread holds when
  // all are the library's own, so no other thread or process waits behind the wait, then holds
  // it again as before. Where the thread also holds it otherwise (bmc_LockMutex), it waits with
  // the lock held. False, logged, when it cannot be had again.
  bool waitAside(uint32_t ms, const char* function = __builtin_FUNCTION(),
                 int line = __builtin_LINE());

 private:
  platform::NamedMutex mutex_;
  std::optional<platform::NamedMutexLock> lock_;
};

}  // namespace engine
