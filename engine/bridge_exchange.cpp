// A request bridged to the management engine, step by step:
//   1. its turn: callers, in threads and processes, are served in the order they came
//      (platform::TurnLock), and the exchange lock keeps exchanges apart even when that order
//      cannot be kept;
//   2. its admission: the shared record (BridgeRecord) gives it a sequence number with no answer
//      on its way, or says why it is not sent: an exchange it waited behind got no answer at
//      all, or the record cannot be kept;
//   3. up to ten attempts, each reading what the receive queue holds, sending the request (unless
//      an answer to an earlier send of it arrived meanwhile) and polling for its answer; a step
//      the BMC answered "not now" (busy, initialising, no reply, a cut reply), or an answer of
//      the engine that said so, ends only its attempt, and the next comes once the moment has
//      had time to pass, while the BMC still replies to the exchange's own requests;
//   4. its end, noted in the record: an answer of the engine ends the silent verdict, no answer
//      to any send sets it, once the BMC is known to be there.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/ipmiaccess/brastow.h"
#include "engine/bridge_record.h"
#include "engine/engine_log.h"
#include "engine/machine_info.h"
#include "engine/maintenance.h"
#include "engine/me_bridge.h"
#include "engine/reply_length.h"
#include "platform/clock.h"
#include "platform/turn_lock.h"
#include "protocol/message.h"

namespace engine {
namespace {

uint8_t g_bridged_reply[kIpmiBufferSize];

// How many answers one look at the queue reads; the BMC's receive queue holds no more.
constexpr int kQueuedAnswersMax = 16;
// How long one attempt keeps polling for its answer before it sends the request again. An
// answer that comes later still carries the request's sequence number and is taken by a later
// attempt of the same request; the number is not given to another request while it may come.
constexpr uint32_t kAnswerPatienceMs = 500;
// An attempt whose answer never comes lasts this long. One that met "not now" is stretched to it
// before the next begins, so that a BMC or an engine busy or initialising for a moment is asked
// again after the moment rather than ten times within it. Attempts after "not now" begin only
// while the exchange has run less than ten such attempts take, and only while the BMC still
// replies to the exchange's own requests: it replied in the attempt before ("not now" counts;
// silence and what the backend answered itself do not), and its last reply came less than
// kRequestSilenceMs ago. An exchange that meets "not now" to the end fails as soon as one with a
// silent engine does, or once the BMC has gone.
constexpr int64_t kAttemptMs = kBridgeWaitMs + kAnswerPatienceMs;
constexpr int64_t kNotNowPatienceMs = kIpmiAttempts * kAttemptMs;
// The most lines one exchange writes, whatever goes wrong.
constexpr int kExchangeLinesMax = 40;

namespace cc = protocol::cc;
using protocol::AppCommand;

constexpr uint8_t kReceiveMessageAvailable = 0x01;
constexpr uint8_t kRequesterLun = 0x02;
constexpr int kSendMessageMax = 252;  // the longest request a Send Message frame carries

// The lines of one exchange, under the bridge's own name whichever helper writes them: at most
// kExchangeLinesMax, the last kept for how the exchange ended; lines beyond are counted instead.
class ExchangeLog {
 public:
  void line(int sourceLine, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    if (!room()) return;
    va_list args;
    va_start(args, format);
    put(sourceLine, format, args, 0);
    va_end(args);
  }
  // The data log of the request (direction 0) or of the answer taken (1).
  void data(const uint8_t* bytes, int length, int direction) {
    if (dataLogEnabled() && room()) putDataLog(bytes, length, direction);
  }
  // The exchange's last line, with how many lines were left out.
  void last(int sourceLine, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    va_list args;
    va_start(args, format);
    put(sourceLine, format, args, leftOut_);
    va_end(args);
  }
  bool leftOut() const { return leftOut_ > 0; }

 private:
  bool room() {
    if (written_ < kExchangeLinesMax - 1) {
      ++written_;
      return true;
    }
    ++leftOut_;
    return false;
  }
  static void put(int sourceLine, const char* format, va_list args, int leftOut) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    if (leftOut == 0) {
      putLogf("_ipmbAccess", sourceLine, "%s", text);
    } else {
      putLogf("_ipmbAccess", sourceLine, "%s (%d lines left out)", text, leftOut);
    }
  }

  int written_ = 0;
  int leftOut_ = 0;
};

#define EXCHANGE_LOG(x, ...) (x).log.line(__LINE__, __VA_ARGS__)

// One bridged request: the request, its number in the record, what became of its sends, and the
// answer taken.
struct Exchange {
  Exchange(const BmcCommandDesc* request, MeAddress address, BridgeRecord& shared)
      : desc(request),
        me(address),
        record(shared),
        sequence(shared.sequence()),
        repliesBefore(bmcRepliesOnThisThread()) {}

  // Whether the BMC said anything of its own to the exchange's requests so far ("not now"
  // included); what the backend answered itself, silence and the driver's timeout say nothing.
  bool bmcReplied() const { return bmcRepliesOnThisThread() != repliesBefore; }

  const BmcCommandDesc* desc;
  MeAddress me;
  BridgeRecord& record;
  uint8_t sequence;
  uint64_t repliesBefore;   // this thread's count of the BMC's replies when the exchange began
  uint8_t length = 0;       // of the answer taken, in g_bridged_reply
  int sends = 0;            // Send Messages the BMC accepted
  int attempts = 0;         // made so far
  bool answered = false;    // an answer of the engine was taken, whatever its code
  bool passedOver = false;  // an answer of another request was read while polling (said once)
  // The step that met "not now" last, and what was answered to it (engine/reply_length.h).
  const char* notNowStep = nullptr;
  std::string notNowSaid;
  ExchangeLog log;
};

// A step that met "not now": said with what was answered to which step, and kept for the
// exchange's last line.
void notNow(Exchange& x, int sourceLine, const char* step, const char* error) {
  x.notNowStep = step;
  x.notNowSaid = lastNotNowText();
  x.log.line(sourceLine, "%s: %s to the %s", error, x.notNowSaid.c_str(), step);
}

// The queued answer belongs to this request: its sequence number and responder LUN, the
// request's command and the response NetFn of the request's NetFn. Before the request went out
// nothing with its number is its answer.
bool answers(const uint8_t* reply, int length, const Exchange& x) {
  const uint8_t* request = x.desc->request;
  if (x.sends == 0 || length <= kBridgedCode) return false;
  return reply[kBridgedSequenceByte] == bridgedSequenceByte(x.sequence, request[0]) &&
         reply[kBridgedCommand] == request[1] &&
         protocol::netFnOf(reply[4]) == protocol::responseNetFn(protocol::netFnOf(request[0]));
}

// What a look at the receive queue is for: before a send, where an answer to an earlier send of
// the request is taken; while polling for the answer, where the first answer of another request
// is logged; after the answer, where the request's own later answers are read away.
enum class LookFor { BeforeSend, Polling, AfterAnswer };
// NotNow: the BMC gave no whole answer to a step (none, a "not now" code, a cut reply);
// Refused: it refused one.
enum class Look { Answer, Nothing, NotNow, Refused };

// What a request of the exchange to the BMC came to, when not its answer.
Look lookOf(Heard heard) { return heard == Heard::Refused ? Look::Refused : Look::NotNow; }

// A whole Get Message answer holds the bridged completion code and the checksum that ends the
// message, whatever the queued message is.
constexpr size_t kGetMessageWhole = kBridgedCode + 2;
// The bridged answer's second checksum covers it from the responder's address to its end.
constexpr size_t kBridgedChecksummed = 6;

// A Get Message answer whose message ends where its checksum says: one cut short anywhere after
// the engine's completion code lacks that end.
bool endsWhole(const uint8_t* reply, size_t length) {
  return protocol::ipmbChecksum(reply + kBridgedChecksummed, length - kBridgedChecksummed - 1) ==
         reply[length - 1];
}

// A look, and the message flags it read last: no answer waiting unless the queue held more than
// one look reads.
struct QueueLook {
  Look look;
  uint8_t flags;
};

// Reads what the receive queue holds, up to this request's answer, which lands in the bridged
// reply. Every answer read settles one owed on its sequence number.
QueueLook lookAtQueue(Exchange& x, LookFor purpose) {
  uint8_t reply[kIpmiBufferSize];
  uint8_t flags = 0;
  for (int read = 0; read < kQueuedAnswersMax; ++read) {
    Heard flagsRead;
    {
      QuietLog quiet;
      flagsRead = readMessageFlags(flags, "_ipmbAccess");
    }
    if (flagsRead != Heard::Answered) {
      if (flagsRead == Heard::Nothing) {
        notNow(x, __LINE__, "Get Message Flags", "Get Message Error");
      }
      return {lookOf(flagsRead), flags};
    }
    if (!(flags & kReceiveMessageAvailable)) return {Look::Nothing, flags};
    protocol::Request get(AppCommand::GetMessage);
    std::memset(reply, 0, sizeof reply);
    BmcCommandDesc desc{get.data(), reply, static_cast<uint8_t>(get.size()), 0};
    Heard got;
    {
      QuietLog quiet;
      const int result = bmcCommandInto(&desc, sizeof reply);
      const protocol::ReplyReader answer(reply, desc.responseLength);
      if (result != 0 && answer.completionCode() == cc::kDataNotAvailable) {
        return {Look::Nothing, flags};
      }
      got = heard(result, answer, kGetMessageWhole, "_ipmbAccess");
      if (got == Heard::Answered && !endsWhole(reply, desc.responseLength)) {
        const AnswerKind cut = AnswerKind::Cut;
        got = decidesOf(cut, answer);
        if (got == Heard::Nothing) noteNotNowHeard({Speaker::Bmc, cut, answer.completionCode()});
      }
    }
    if (got != Heard::Answered) {
      if (got == Heard::Nothing) notNow(x, __LINE__, "Get Message", "Get Message Error");
      return {lookOf(got), flags};
    }
    if (desc.responseLength > kBridgedSequenceByte) {
      x.record.settled(static_cast<uint8_t>(reply[kBridgedSequenceByte] >> 2));
    }
    if (answers(reply, desc.responseLength, x)) {
      if (purpose == LookFor::AfterAnswer) continue;
      std::memcpy(g_bridged_reply, reply, sizeof reply);
      // The answer's data end before the checksum, which no caller reads as data.
      x.length = static_cast<uint8_t>(desc.responseLength - 1);
      return {Look::Answer, flags};
    }
    if (purpose == LookFor::Polling && !x.passedOver) {
      EXCHANGE_LOG(x, "Sequence Number Error");
      x.passedOver = true;
    }
  }
  return {Look::Nothing, flags};
}

// The queue read and the flags then cleared, before each Send Message and after the answer: what
// has arrived is read, not dropped, so the numbers it carries are known to be answered.
Look settle(Exchange& x, LookFor purpose) {
  const QueueLook seen = lookAtQueue(x, purpose);
  if (seen.look == Look::Refused) EXCHANGE_LOG(x, "Get Message Error");
  if (seen.look != Look::Nothing) return seen.look;
  Heard cleared;
  {
    QuietLog quiet;
    cleared = clearMessageFlags(seen.flags, "_ipmbAccess");
  }
  if (cleared == Heard::Nothing) notNow(x, __LINE__, "Clear Message Flags", "Clear Message Error");
  if (cleared == Heard::Refused) EXCHANGE_LOG(x, "Clear Message Error");
  return cleared == Heard::Answered ? seen.look : lookOf(cleared);
}

// What became of one Send Message: the BMC took it, refused it, gave no whole answer to it (no
// reply, one without its completion code, or "not now"), or it was not sent because the record
// that owes its answer could not be written.
enum class Sent { Accepted, Refused, NotNow, NotRecorded };

// The log lines are those of the IPMI access library's Send Message.
Sent sendMessage(Exchange& x) {
  const BmcCommandDesc* desc = x.desc;
  const protocol::Request frame = protocol::sendMessageFrame(
      {desc->request, desc->requestLength}, x.me.slaveAddress, x.me.channel,
      static_cast<uint8_t>(x.sequence << 2 | kRequesterLun));
  // Owed before it goes, so no other exchange takes the number should this process end now.
  if (!x.record.sent(platform::clock::monotonic_ms())) return Sent::NotRecorded;
  uint8_t reply[kIpmiBufferSize] = {};
  uint32_t count = 0;
  BmcSaid said = BmcSaid::Nothing;
  const int status =
      ipmiAccessNoted(kIpmiIoctlDefault, frame.data(), static_cast<uint32_t>(frame.size()), reply,
                      sizeof reply, &count, &said);
  if (status != 0) {
    EXCHANGE_LOG(x, "status : %02X", static_cast<unsigned>(status));
    noteNotNowHeard({Speaker::Bmc, AnswerKind::NoReply, std::nullopt});
    return Sent::NotNow;
  }
  // A reply without its completion code is no acceptance: nothing says the BMC took the frame.
  // The bytes before the code may be the transport's own (the request's NetFn and command), so
  // how many came says nothing of what the BMC sent.
  if (count < 3) {
    EXCHANGE_LOG(x, "No completion code came back for the Send Message");
    noteNotNowHeard({Speaker::Bmc, AnswerKind::Cut, std::nullopt});
    return Sent::NotNow;
  }
  if (reply[2] != cc::kOk) {
    x.record.settled(x.sequence);
    EXCHANGE_LOG(x, "Work_BMC_OutputData[2] : %02X", reply[2]);
    if (isNotNowCode(reply[2])) {
      noteNotNowHeard({Speaker::Bmc, AnswerKind::NotNow, reply[2]});
      return Sent::NotNow;
    }
    return Sent::Refused;
  }
  ++x.sends;
  return Sent::Accepted;
}

// Looks at the receive queue every kBridgeWaitMs until this request's answer is in the bridged
// reply or the deadline (monotonic ms) has passed.
Look pollAnswer(Exchange& x, int64_t deadline) {
  for (;;) {
    const Look look = lookAtQueue(x, LookFor::Polling).look;
    if (look != Look::Nothing) return look;
    if (platform::clock::monotonic_ms() >= deadline) return Look::Nothing;
    platform::clock::sleep_ms(kBridgeWaitMs);
  }
}

// How one attempt ended. After Answered, BmcRefused and NotRecorded no further attempt is made;
// after BmcNotNow and EngineNotNow one is made only as kNotNowPatienceMs says.
enum class Attempt {
  Answered,      // the engine's answer, code 0 or "no such policy", is in the bridged reply
  EngineError,   // the engine refused the request
  EngineNotNow,  // the engine answered "not now"
  NoAnswer,      // no answer came within the attempt's patience
  Refused,       // the BMC refused the Send Message
  BmcNotNow,     // the BMC gave no whole answer to a step: the flags, Get Message, the Send
                 // Message
  BmcRefused,    // the BMC refused to read or clear its message flags or its receive queue
  NotRecorded,   // not sent: the record that would owe its answer cannot be written
};

Attempt attemptOf(Look failed) {
  return failed == Look::Refused ? Attempt::BmcRefused : Attempt::BmcNotNow;
}

// One attempt: the queue read and the flags cleared, the request sent (unless an answer to an
// earlier send of it had arrived meanwhile) and its answer awaited. Only what the attempt did
// and why it failed is logged, not each look; the request once, as it never changes.
Attempt attempt(Exchange& x, int number) {
  const BmcCommandDesc* desc = x.desc;
  EXCHANGE_LOG(x, "_ipmbAccess()");
  if (number == 0) x.log.data(desc->request, desc->requestLength, 0);
  Look look = settle(x, LookFor::BeforeSend);
  if (look == Look::NotNow || look == Look::Refused) return attemptOf(look);
  if (look == Look::Nothing) {
    // The wait for the answer counts from when the Send Message went out: a transport that takes
    // a moment to hear the BMC's word on it has spent that much of it.
    const int64_t sentMs = platform::clock::monotonic_ms();
    switch (sendMessage(x)) {
      case Sent::Accepted:
        break;
      case Sent::Refused:
        return Attempt::Refused;
      case Sent::NotNow:
        notNow(x, __LINE__, "Send Message", "Send Message Error");
        return Attempt::BmcNotNow;
      case Sent::NotRecorded:
        return Attempt::NotRecorded;
    }
    const int64_t waited = platform::clock::monotonic_ms() - sentMs;
    if (waited < kBridgeWaitMs)
      platform::clock::sleep_ms(static_cast<uint32_t>(kBridgeWaitMs - waited));
    look = pollAnswer(x, sentMs + kAnswerPatienceMs);
  }
  if (look != Look::Answer) {
    if (look == Look::Nothing) EXCHANGE_LOG(x, "Get Message Error");
    EXCHANGE_LOG(x, "_ipmbAccess() Error");
    return look == Look::Nothing ? Attempt::NoAnswer : attemptOf(look);
  }
  x.answered = true;
  x.log.data(g_bridged_reply, x.length, 1);
  const uint8_t code = g_bridged_reply[kBridgedCode];
  // The Node Manager's "no such policy" is an answer, which its callers read.
  if (code != cc::kOk && code != cc::kNoPolicy) {
    if (!isNotNowCode(code)) {
      EXCHANGE_LOG(x, "_ipmbAccess() Error");
      return Attempt::EngineError;
    }
    noteNotNowHeard({Speaker::Engine, AnswerKind::NotNow, code});
    notNow(x, __LINE__, "request", "_ipmbAccess() Error");
    return Attempt::EngineNotNow;
  }
  // The answer is whole and kept whatever becomes of reading away what came after it: a BMC
  // that fails that step (logged) has not taken the engine's word back.
  settle(x, LookFor::AfterAnswer);
  x.log.last(__LINE__, "_ipmbAccess() OK");
  return Attempt::Answered;
}

// Why the record sent the caller away, where the record does not say it itself.
void sayNotAdmitted(Admission admission) {
  switch (admission) {
    case Admission::EngineSilent:
      putLogf("_ipmbAccess", __LINE__,
              "Management engine silent through the exchange this request waited for: not sent");
      break;
    case Admission::NumbersAllOwed:
      putLogf("_ipmbAccess", __LINE__,
              "Every sequence number still has an answer on its way: not sent");
      break;
    case Admission::Send:
    case Admission::RecordLost:
    case Admission::RecordNotKept:
      break;  // the record said why, once
  }
}

// Whether the BMC answers a request of its own, asked where an exchange whose engine answered
// none of its sends heard nothing of the BMC either: a backend that answers the message steps
// itself (the kernel's) passes no word of the BMC on until the engine answers, so there a
// silent engine and a BMC that has gone look alike.
bool bmcAnswersOnItsOwn(Exchange& x) {
  EXCHANGE_LOG(x, "No reply of the BMC itself came through the exchange: asked whether it answers");
  uint8_t response[kIpmiBufferSize] = {};
  uint8_t length = 0;
  forgetNotNowHeard();
  const int result =
      sendCommand(protocol::Request(AppCommand::GetDeviceId), response, nullptr, &length);
  if (heard(result, protocol::ReplyReader(response, length), 3, "_ipmbAccess") != Heard::Nothing) {
    return true;
  }
  x.notNowStep = "Get Device ID";
  x.notNowSaid = lastNotNowText();
  return false;
}

// The exchange's end as the record keeps it, and the lines that end a failed one.
Bridged finish(Exchange& x, Attempt last) {
  if (last == Attempt::Answered) {
    x.record.ended(ExchangeEnd::Answered, platform::clock::monotonic_ms());
    return Bridged::Answered;
  }
  const bool triedThemAll =
      last == Attempt::NoAnswer || last == Attempt::Refused || last == Attempt::EngineError;
  bool bmcGone = false;
  if (triedThemAll && !x.answered && x.sends > 0 && !x.bmcReplied()) {
    bmcGone = !bmcAnswersOnItsOwn(x);
  }
  const int64_t now = platform::clock::monotonic_ms();
  if (bmcGone) {
    // No verdict on the engine: nothing reached it that it could have answered.
    x.record.ended(ExchangeEnd::Other, now);
    x.log.last(__LINE__,
               "%s to the %s asked after %d attempts that heard nothing of the BMC: the exchange "
               "failed",
               x.notNowSaid.c_str(), x.notNowStep, x.attempts);
    return Bridged::BmcFailed;
  }
  if (x.answered) {
    x.record.ended(ExchangeEnd::Answered, now);
  } else if (triedThemAll && x.sends > 0) {
    x.record.ended(ExchangeEnd::Unanswered, now);
    x.log.last(__LINE__,
               "Management engine silent through %d attempts: the requests waiting meanwhile are "
               "not sent",
               kIpmiAttempts);
    return Bridged::NoAnswer;
  } else {
    x.record.ended(ExchangeEnd::Other, now);
  }
  if (last == Attempt::BmcNotNow || last == Attempt::EngineNotNow) {
    x.log.last(__LINE__, "%s to the %s %s: the exchange failed", x.notNowSaid.c_str(), x.notNowStep,
               atTheLastOf(x.attempts).c_str());
  } else if (x.log.leftOut()) {
    x.log.last(__LINE__, "Bridged request failed");
  }
  if (x.answered) return Bridged::EngineError;
  if (last == Attempt::Refused) return Bridged::Refused;
  if (last == Attempt::BmcNotNow) return Bridged::BmcFailed;
  if (last == Attempt::BmcRefused) return Bridged::BmcRefused;
  // A record that could not be written ended the exchange, whatever its earlier sends met: no
  // verdict on the engine.
  return last == Attempt::NotRecorded ? Bridged::NotRecorded : Bridged::NoAnswer;
}

// Callers served out of turn are said once in a process's life.
std::atomic<bool> g_out_of_turn_said{false};

}  // namespace

const uint8_t* bridgedReply() { return g_bridged_reply; }

uint8_t bridgedSequenceByte(uint8_t sequence, uint8_t requestNetFnLun) {
  return static_cast<uint8_t>(sequence << 2 | protocol::lunOf(requestNetFnLun));
}

Bridged bridge(BmcCommandDesc* desc) {
  if (desc == nullptr || desc->request == nullptr || desc->requestLength < 2 ||
      desc->requestLength > kSendMessageMax) {
    return Bridged::NotSent;
  }
  if (desc->response != nullptr) desc->responseLength = 0;
  const std::optional<MeAddress> me = meAddress();
  if (!me) {
    putLogf("_ipmbAccess", __LINE__, "The management engine has not been found: not sent");
    return Bridged::NotSent;
  }
  const int64_t arrived = platform::clock::monotonic_ms();
  platform::TurnLock turn(kBridgeMutexName);
  turn.wait();
  if (!turn.in_order() && !g_out_of_turn_said.exchange(true)) {
    putLogf("_ipmbAccess", __LINE__, "Bridged requests are not served in turn: %s", turn.why());
  }
  // The requests inside take the request lock one by one, so other requests pass between the
  // polls.
  const LibraryLock lock(kBridgeMutexName, "_ipmbAccess");
  if (!lock.owns()) return Bridged::NotSent;

  BridgeRecord record;
  const bool firstCaller = turn.in_order() && turn.ticket() == 0;
  const Admission admission = record.admit(arrived, platform::clock::monotonic_ms(), firstCaller);
  if (admission != Admission::Send) {
    sayNotAdmitted(admission);
    switch (admission) {
      case Admission::EngineSilent:
        return Bridged::EngineSilent;
      case Admission::RecordLost:
        return Bridged::RecordLost;
      case Admission::RecordNotKept:
        return Bridged::NotRecorded;
      default:
        return Bridged::NotSent;
    }
  }

  std::memset(g_bridged_reply, 0, sizeof g_bridged_reply);
  Exchange x(desc, *me, record);
  Attempt last = Attempt::NoAnswer;
  const int64_t began = platform::clock::monotonic_ms();
  for (int i = 0; i < kIpmiAttempts; ++i) {
    const int64_t attemptBegan = platform::clock::monotonic_ms();
    const uint64_t replies = bmcRepliesOnThisThread();
    last = attempt(x, i);
    x.attempts = i + 1;
    if (last == Attempt::Answered || last == Attempt::BmcRefused || last == Attempt::NotRecorded) {
      break;
    }
    if (last != Attempt::BmcNotNow && last != Attempt::EngineNotNow) continue;
    // A BMC that answered anything, "not now" too, is still there, unless it has since been
    // silent for as long as a request waits for its word.
    const int64_t now = platform::clock::monotonic_ms();
    const bool bmcGone = bmcRepliesOnThisThread() == replies ||
                         now - lastBmcReplyOnThisThreadMs() >= kRequestSilenceMs;
    if (i + 1 == kIpmiAttempts || bmcGone || now - began >= kNotNowPatienceMs) break;
    if (now < attemptBegan + kAttemptMs) {
      platform::clock::sleep_ms(static_cast<uint32_t>(attemptBegan + kAttemptMs - now));
    }
  }
  const Bridged end = finish(x, last);
  if (desc->response != nullptr) {
    std::memcpy(desc->response, g_bridged_reply, kIpmiBufferSize);
    desc->responseLength = x.length;
  }
  return end;
}

}  // namespace engine

int _ipmbAccess(BmcCommandDesc* desc) {
  switch (engine::bridge(desc)) {
    case engine::Bridged::Answered:
      return 0;
    case engine::Bridged::Refused:
      return -2;
    default:
      return -1;
  }
}
