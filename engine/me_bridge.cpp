#include "engine/me_bridge.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>

#include "device/ipmiaccess/brastow.h"
#include "engine/bridge_record.h"
#include "engine/engine_log.h"
#include "engine/machine_info.h"
#include "engine/reply_length.h"
#include "engine/sdr_reservation.h"
#include "platform/clock.h"
#include "protocol/me_record.h"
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
// The most lines one exchange writes, whatever goes wrong.
constexpr int kExchangeLinesMax = 40;

namespace cc = protocol::cc;
using protocol::AppCommand;

constexpr uint8_t kReceiveMessageAvailable = 0x01;
constexpr uint8_t kRequesterLun = 0x02;
constexpr int kSendMessageMax = 252;  // the longest request a Send Message frame carries

enum class Step { Done, Abort, NextAttempt };
enum class Look { Answer, Nothing, Failed };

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

// One bridged request: the request, its sequence number, what became of its sends, and the
// answer taken.
struct Exchange {
  Exchange(const BmcCommandDesc* request, BridgeRecord& shared, uint8_t number)
      : desc(request), record(shared), sequence(number) {}

  const BmcCommandDesc* desc;
  BridgeRecord& record;
  uint8_t sequence;
  uint8_t length = 0;       // of the answer taken, in g_bridged_reply
  int sends = 0;            // Send Messages the BMC accepted
  bool answered = false;    // an answer of the engine was taken, whatever its code
  bool passedOver = false;  // an answer of another request was read while polling (said once)
  ExchangeLog log;
};

// The message flags read as every look does it: its requests write no lines.
int readFlags(uint8_t* flags) {
  QuietLog quiet;
  return get_GetMessageFlag(flags);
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

// What a look does with this exchange's own answer: takes it, or reads it away (one already
// taken, its resends' answers coming after).
enum class Ours { Take, ReadAway };

// Reads what the receive queue holds, up to this request's answer, which lands in the bridged
// reply. Every answer read settles one owed on its sequence number; those of other requests are
// passed over, the first one while polling logged. flags: the last flags read, with no answer
// waiting unless the queue held more than one look reads.
Look lookAtQueue(Exchange& x, Ours ours, bool logOthers, uint8_t& flags) {
  uint8_t reply[kIpmiBufferSize];
  for (int read = 0; read < kQueuedAnswersMax; ++read) {
    if (readFlags(&flags) != 0) return Look::Failed;
    if (!(flags & kReceiveMessageAvailable)) return Look::Nothing;
    protocol::Request get(AppCommand::GetMessage);
    std::memset(reply, 0, sizeof reply);
    BmcCommandDesc desc{get.data(), reply, static_cast<uint8_t>(get.size()), 0};
    int result;
    {
      QuietLog quiet;
      result = bmcCommandInto(&desc, sizeof reply);
    }
    if (result != 0) {
      const bool empty = protocol::ReplyReader(reply, desc.responseLength).completionCode() ==
                         cc::kDataNotAvailable;
      return empty ? Look::Nothing : Look::Failed;
    }
    if (desc.responseLength > kBridgedSequenceByte) {
      x.record.settled(static_cast<uint8_t>(reply[kBridgedSequenceByte] >> 2));
    }
    if (answers(reply, desc.responseLength, x)) {
      if (ours == Ours::ReadAway) continue;
      std::memcpy(g_bridged_reply, reply, sizeof reply);
      x.length = desc.responseLength;
      return Look::Answer;
    }
    if (logOthers && !x.passedOver) {
      EXCHANGE_LOG(x, "Sequence Number Error");
      x.passedOver = true;
    }
  }
  return Look::Nothing;
}

// The queue read up to this request's answer (when ours is Take) and the flags then cleared, as
// before each Send Message and after the answer: what has arrived is read, not dropped, so the
// numbers it carries are known to be answered.
Look settle(Exchange& x, Ours ours) {
  uint8_t flags = 0;
  const Look look = lookAtQueue(x, ours, false, flags);
  if (look == Look::Failed) {
    EXCHANGE_LOG(x, "Get Message Error");
    return look;
  }
  if (look == Look::Answer) return look;
  QuietLog quiet;
  if (clear_MessageFlag(&flags) != 0) {
    EXCHANGE_LOG(x, "Clear Message Error");
    return Look::Failed;
  }
  return look;
}

// The Send Message carrying the request: 0, -1 when it could not be sent, -2 when the BMC
// refused it. The log lines are those of the IPMI access library's Send Message.
int sendMessage(Exchange& x) {
  const BmcCommandDesc* desc = x.desc;
  if (desc->requestLength > kSendMessageMax) return -1;
  const MeAddress me = meAddress();
  const protocol::Request frame =
      protocol::sendMessageFrame({desc->request, desc->requestLength}, me.slaveAddress, me.channel,
                                 static_cast<uint8_t>(x.sequence << 2 | kRequesterLun));
  // Owed before it goes, so no other exchange takes the number should this process end now.
  x.record.sent(x.sequence, platform::clock::monotonic_ms());
  x.record.save();
  uint8_t reply[kIpmiBufferSize] = {};
  uint32_t count = 0;
  const int status = ipmiAccess(kIpmiIoctlDefault, frame.data(),
                                static_cast<uint32_t>(frame.size()), reply, sizeof reply, &count);
  if (status != 0) {
    EXCHANGE_LOG(x, "status : %02X", static_cast<unsigned>(status));
    return -1;
  }
  // A reply without its completion code is no acceptance: nothing says the BMC took the frame.
  if (count < 3) {
    EXCHANGE_LOG(x, "Work_BMC_OutputData size : %u", static_cast<unsigned>(count));
    return -1;
  }
  if (reply[2] != cc::kOk) {
    x.record.settled(x.sequence);
    EXCHANGE_LOG(x, "Work_BMC_OutputData[2] : %02X", reply[2]);
    return -2;
  }
  ++x.sends;
  return 0;
}

// Looks at the receive queue every kBridgeWaitMs until this request's answer is in the bridged
// reply or the deadline (monotonic ms) has passed.
Look pollAnswer(Exchange& x, int64_t deadline) {
  for (;;) {
    uint8_t flags = 0;
    const Look look = lookAtQueue(x, Ours::Take, true, flags);
    if (look != Look::Nothing) return look;
    if (platform::clock::monotonic_ms() >= deadline) return Look::Nothing;
    platform::clock::sleep_ms(kBridgeWaitMs);
  }
}

// One attempt: the queue read and the flags cleared, the request sent (unless an answer to an
// earlier send of it had arrived meanwhile) and its answer awaited. Only what the attempt did
// and why it failed is logged, not each look; the request once, as it never changes.
Step attempt(Exchange& x, int attempt, int& result) {
  const BmcCommandDesc* desc = x.desc;
  EXCHANGE_LOG(x, "_ipmbAccess()");
  if (attempt == 0) x.log.data(desc->request, desc->requestLength, 0);
  result = -1;
  Look look = settle(x, Ours::Take);
  if (look == Look::Failed) return Step::Abort;
  if (look == Look::Nothing) {
    const int sent = sendMessage(x);
    if (sent == -1) {
      EXCHANGE_LOG(x, "Send Message Error");
      return Step::Abort;
    }
    if (sent != 0) {
      result = -2;
      return Step::NextAttempt;
    }
    const int64_t sentMs = platform::clock::monotonic_ms();
    platform::clock::sleep_ms(kBridgeWaitMs);
    look = pollAnswer(x, sentMs + kAnswerPatienceMs);
  }
  if (look != Look::Answer) {
    if (look == Look::Nothing) EXCHANGE_LOG(x, "Get Message Error");
    EXCHANGE_LOG(x, "_ipmbAccess() Error");
    return Step::NextAttempt;
  }
  x.answered = true;
  x.log.data(g_bridged_reply, x.length, 1);
  const uint8_t code = g_bridged_reply[kBridgedCode];
  // The Node Manager's "no such policy" is an answer, which its callers read.
  if (code != cc::kOk && code != cc::kNoPolicy) {
    EXCHANGE_LOG(x, "_ipmbAccess() Error");
    return Step::NextAttempt;
  }
  if (settle(x, Ours::ReadAway) == Look::Failed) return Step::Abort;
  x.log.last(__LINE__, "_ipmbAccess() OK");
  result = 0;
  return Step::Done;
}

}  // namespace

const uint8_t* bridgedReply() { return g_bridged_reply; }

uint8_t bridgedSequenceByte(uint8_t sequence, uint8_t requestNetFnLun) {
  return static_cast<uint8_t>(sequence << 2 | protocol::lunOf(requestNetFnLun));
}

}  // namespace engine

int _ipmbAccess(BmcCommandDesc* desc) {
  using namespace engine;
  if (desc == nullptr || desc->request == nullptr || desc->requestLength < 2) return -1;
  if (desc->response != nullptr) desc->responseLength = 0;
  const int64_t arrived = platform::clock::monotonic_ms();
  // One exchange at a time, across processes: they share the BMC's receive queue, the bridged
  // reply and the record of sequence numbers. The requests inside take the request lock one by
  // one, so other requests pass between the polls.
  const LibraryLock lock(kBridgeMutexName, "_ipmbAccess");
  if (!lock.owns()) return -1;
  BridgeRecord record;
  if (!record.open()) {
    putLogf("_ipmbAccess", __LINE__, "%s.record cannot be opened", kBridgeMutexName);
    return -1;
  }
  // Behind an exchange the engine answered not once, every caller that waited for it fails at
  // once, rather than each waiting for ten attempts of its own in turn.
  const int64_t now = platform::clock::monotonic_ms();
  const std::optional<int64_t> unanswered = record.lastUnanswered(now);
  if (unanswered && *unanswered > arrived) {
    putLogf("_ipmbAccess", __LINE__,
            "Management engine silent through the exchange this request waited for: not sent");
    return -1;
  }

  std::memset(g_bridged_reply, 0, sizeof g_bridged_reply);
  Exchange x(desc, record, record.take(now));
  int result = -1;
  Step step = Step::NextAttempt;
  for (int i = 0; i < kIpmiAttempts && step == Step::NextAttempt; ++i) step = attempt(x, i, result);
  if (step == Step::NextAttempt && x.sends > 0 && !x.answered) {
    record.markUnanswered(platform::clock::monotonic_ms());
    x.log.last(__LINE__,
               "Management engine silent through %d attempts: the requests waiting meanwhile are "
               "not sent",
               kIpmiAttempts);
  } else if (step != Step::Done && x.log.leftOut()) {
    x.log.last(__LINE__, "Bridged request failed");
  }
  record.save();
  if (desc->response != nullptr) {
    std::memcpy(desc->response, g_bridged_reply, kIpmiBufferSize);
    desc->responseLength = x.length;
  }
  return result;
}

namespace {

protocol::ReplyReader reply(const uint8_t* response, const BmcCommandDesc& desc) {
  return {response, desc.responseLength};
}

}  // namespace

namespace engine {

EngineSearch searchEngineRecord() {
  putLogf("get_SdrInfo", __LINE__, "***** get_SdrInfo() *****");
  uint8_t response[kIpmiBufferSize] = {};
  protocol::Request info(protocol::StorageCommand::GetSdrRepositoryInfo);
  BmcCommandDesc desc{info.data(), response, static_cast<uint8_t>(info.size()), 0};
  if (bmcCommand(&desc) != 0 || !replyHolds(reply(response, desc), 6, "get_SdrInfo")) {
    return EngineSearch::NotFound;
  }
  const int count = response[5] * 256 + response[4];

  uint8_t recordId[2] = {0, 0};
  for (int done = 0; done < count; ++done) {
    bool found = false;
    // The header, and the body of an OEM record, under one reservation.
    auto readRecord = [&](const uint8_t* reservation) {
      protocol::Request get(protocol::StorageCommand::GetSdr);
      get.add({reservation[0], reservation[1], recordId[0], recordId[1], 0, 5});
      desc = {get.data(), response, static_cast<uint8_t>(get.size()), 0};
      int result = bmcCommand(&desc);
      if (result != 0) return sdrReadStep(result, response, desc.responseLength);
      if (!replyHolds(reply(response, desc), 10, "get_SdrInfo")) return SdrRead::Failed;
      if (response[8] != protocol::kMeRecordType) return SdrRead::Done;
      const int length = response[9];
      get[6] = 5;
      get[7] = static_cast<uint8_t>(length - 5 > 16 ? 16 : length);
      desc = {get.data(), response, static_cast<uint8_t>(get.size()), 0};
      result = bmcCommand(&desc);
      if (result != 0) return sdrReadStep(result, response, desc.responseLength);
      if (desc.responseLength >= 12 &&
          std::memcmp(&response[5], protocol::kMeManufacturer, 3) == 0 &&
          response[8] == protocol::kMeRecordSubtype) {
        setMeAddress(
            {response[10], static_cast<uint8_t>(response[11] >> protocol::kMeRecordChannelShift)});
        found = true;
      }
      return SdrRead::Done;
    };
    switch (withSdrReservation(readRecord, "get_SdrInfo")) {
      case SdrRead::Done:
        break;
      case SdrRead::Failed:
        return EngineSearch::NotFound;
      case SdrRead::Cancelled:
        return EngineSearch::CutShort;
    }
    if (found) return EngineSearch::Found;
    recordId[0] = response[3];
    recordId[1] = response[4];
    if (recordId[0] == 0xFF && recordId[1] == 0xFF) break;  // the repository's end
  }
  return EngineSearch::NotFound;
}

}  // namespace engine

extern "C" {

int get_SdrInfo() { return engine::searchEngineRecord() == engine::EngineSearch::Found ? 0 : -1; }

int set_EnableMessageChannelReceive() {
  ENGINE_LOG("***** set_EnableMessageChannelReceive() *****");
  protocol::Request request(protocol::AppCommand::EnableMessageChannelReceive);
  request.add({engine::meAddress().channel, 0x01});
  uint8_t response[engine::kIpmiBufferSize] = {};
  BmcCommandDesc desc{request.data(), response, static_cast<uint8_t>(request.size()), 0};
  return bmcCommand(&desc);
}

}  // extern "C"

namespace engine {

NodeManagerAnswer nodeManagerRequest(protocol::OemGroupCommand command, const uint8_t* body,
                                     int bodyLength) {
  constexpr int kRequestMax = 32;
  protocol::Request request(command);
  request.add(protocol::kMeManufacturer)
      .add(std::span<const uint8_t>(
          body, static_cast<size_t>(std::clamp(bodyLength, 0, kRequestMax - 5))));
  NodeManagerAnswer answer;
  BmcCommandDesc desc{request.data(), answer.reply, static_cast<uint8_t>(request.size()), 0};
  answer.result = _ipmbAccess(&desc);
  answer.length = desc.responseLength;
  return answer;
}

}  // namespace engine
