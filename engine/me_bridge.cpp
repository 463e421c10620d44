#include "engine/me_bridge.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "device/ipmiaccess/brastow.h"
#include "engine/engine_log.h"
#include "engine/machine_info.h"
#include "engine/reply_length.h"
#include "engine/sdr_reservation.h"
#include "platform/clock.h"
#include "platform/named_mutex.h"
#include "protocol/me_record.h"
#include "protocol/message.h"

namespace engine {
namespace {

uint8_t g_bridged_reply[kIpmiBufferSize];

// How many answers of other requests one look at the queue reads past; the BMC's receive queue
// holds no more.
constexpr int kStaleAnswersMax = 16;
// How long one attempt keeps polling for its answer before it sends the request again. An
// answer that comes later still carries the request's sequence number and is taken by a later
// attempt of the same request, or passed over by the next request.
constexpr uint32_t kAnswerPatienceMs = 500;

namespace cc = protocol::cc;
using protocol::AppCommand;

constexpr uint8_t kReceiveMessageAvailable = 0x01;
constexpr uint8_t kRequesterLun = 0x02;
constexpr int kSequenceNumbers = 64;
constexpr int kSendMessageMax = 252;  // the longest request a Send Message frame carries

// Log lines of the exchange carry the name of the bridge itself, whichever helper writes them.
#define BRIDGE_LOG(...) ::engine::putLogf("_ipmbAccess", __LINE__, __VA_ARGS__)

enum class Step { Done, Abort, NextAttempt };
enum class Poll { Answer, Nothing, Failed };

// A new sequence number for each bridged request of the engine, so an answer is only ever
// taken for the request it answers. The number that outside callers of ipmbAccess_SendMsg use
// is left to them. Each process starts at a place of its own.
uint8_t nextSequence() {
  static std::atomic<unsigned> next{static_cast<unsigned>(::getpid())};
  for (;;) {
    const auto sequence = static_cast<uint8_t>(next.fetch_add(1) % kSequenceNumbers);
    if (sequence != kOutsideSequence) return sequence;
  }
}

// The message flags read (and cleared) as every poll does it: its requests write no lines.
int readFlags(uint8_t* flags, bool clear) {
  QuietLog quiet;
  const int read = get_GetMessageFlag(flags);
  if (read != 0 || !clear) return read;
  return clear_MessageFlag(flags) == 0 ? 0 : 1;
}

bool readAndClearFlags() {
  uint8_t flags = 0;
  const int result = readFlags(&flags, true);
  if (result < 0) BRIDGE_LOG("Get Message Error");
  if (result > 0) BRIDGE_LOG("Clear Message Error");
  return result == 0;
}

// One bridged request: the request, the sequence byte its answers carry and the answer taken.
struct Exchange {
  const BmcCommandDesc* desc;
  uint8_t* reply;
  uint8_t sequence = 0;
  uint8_t length = 0;
};

// The queued answer belongs to this request: its sequence number and responder LUN, the
// request's command and the response NetFn of the request's NetFn.
bool answers(const uint8_t* reply, int length, const Exchange& x) {
  const uint8_t* request = x.desc->request;
  if (length <= kBridgedCode) return false;
  return reply[kBridgedSequenceByte] == bridgedSequenceByte(x.sequence, request[0]) &&
         reply[kBridgedCommand] == request[1] &&
         protocol::netFnOf(reply[4]) == protocol::responseNetFn(protocol::netFnOf(request[0]));
}

// The Send Message carrying the request: 0, -1 when it could not be sent, -2 when the BMC
// refused it. The log lines are those of the IPMI access library's Send Message.
int sendMessage(const Exchange& x) {
  const BmcCommandDesc* desc = x.desc;
  if (desc->requestLength > kSendMessageMax) return -1;
  const MeAddress me = meAddress();
  const protocol::Request frame =
      protocol::sendMessageFrame({desc->request, desc->requestLength}, me.slaveAddress, me.channel,
                                 static_cast<uint8_t>(x.sequence << 2 | kRequesterLun));
  uint8_t reply[kIpmiBufferSize] = {};
  uint32_t count = 0;
  const int status = ipmiAccess(kIpmiIoctlDefault, frame.data(),
                                static_cast<uint32_t>(frame.size()), reply, sizeof reply, &count);
  if (status != 0) {
    BRIDGE_LOG("status : %02X", static_cast<unsigned>(status));
    return -1;
  }
  // A reply without its completion code is no acceptance: nothing says the BMC took the frame.
  if (count < 3) {
    BRIDGE_LOG("Work_BMC_OutputData size : %u", static_cast<unsigned>(count));
    return -1;
  }
  if (reply[2] != cc::kOk) {
    BRIDGE_LOG("Work_BMC_OutputData[2] : %02X", reply[2]);
    return -2;
  }
  return 0;
}

// Reads the receive queue until this request's answer is in x.reply, looking at the message
// flags every kBridgeWaitMs until deadline (monotonic ms). An answer of another request is
// passed over, and the flags are read again before the next Get Message.
Poll pollAnswer(Exchange& x, int64_t deadline) {
  for (;;) {
    for (int skipped = 0; skipped < kStaleAnswersMax; ++skipped) {
      uint8_t flags = 0;
      if (readFlags(&flags, false) != 0) return Poll::Failed;
      if (!(flags & kReceiveMessageAvailable)) break;
      protocol::Request get(AppCommand::GetMessage);
      std::memset(x.reply, 0, kIpmiBufferSize);
      BmcCommandDesc desc{get.data(), x.reply, static_cast<uint8_t>(get.size()), 0};
      if (bmcCommand(&desc) != 0) {
        if (protocol::ReplyReader(x.reply, desc.responseLength).completionCode() ==
            cc::kDataNotAvailable) {
          break;
        }
        return Poll::Failed;
      }
      if (answers(x.reply, desc.responseLength, x)) {
        x.length = desc.responseLength;
        return Poll::Answer;
      }
      BRIDGE_LOG("Sequence Number Error");
    }
    if (platform::clock::monotonic_ms() >= deadline) return Poll::Nothing;
    platform::clock::sleep_ms(kBridgeWaitMs);
  }
}

// One attempt. Only what the attempt did and why it failed is logged, not each poll.
Step attempt(Exchange& x, int& result) {
  const BmcCommandDesc* desc = x.desc;
  BRIDGE_LOG("_ipmbAccess()");
  putDataLog(desc->request, desc->requestLength, 0);
  result = -1;
  if (!readAndClearFlags()) return Step::Abort;
  const int sent = sendMessage(x);
  if (sent == -1) {
    BRIDGE_LOG("Send Message Error");
    return Step::Abort;
  }
  if (sent != 0) {
    result = -2;
    return Step::NextAttempt;
  }
  const int64_t sentMs = platform::clock::monotonic_ms();
  platform::clock::sleep_ms(kBridgeWaitMs);
  const Poll poll = pollAnswer(x, sentMs + kAnswerPatienceMs);
  if (poll != Poll::Answer) {
    if (poll == Poll::Nothing) BRIDGE_LOG("Get Message Error");
    BRIDGE_LOG("_ipmbAccess() Error");
    return Step::NextAttempt;
  }
  const uint8_t code = x.reply[kBridgedCode];
  // The Node Manager's "no such policy" is an answer, which its callers read.
  if (code != cc::kOk && code != cc::kNoPolicy) {
    BRIDGE_LOG("_ipmbAccess() Error");
    return Step::NextAttempt;
  }
  if (!readAndClearFlags()) return Step::Abort;
  BRIDGE_LOG("_ipmbAccess() OK");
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
  if (desc == nullptr || desc->request == nullptr || desc->requestLength < 2) return -1;
  // One exchange at a time, across processes: they share the BMC's receive queue and the
  // bridged reply. The requests inside take the request lock one by one, so other requests
  // pass between the polls.
  const engine::LibraryLock lock(engine::kBridgeMutexName, "_ipmbAccess");
  if (!lock.owns()) return -1;

  engine::Exchange exchange{desc, engine::g_bridged_reply, engine::nextSequence(), 0};
  int result = -1;
  for (int i = 0; i < engine::kIpmiAttempts; ++i) {
    const engine::Step step = engine::attempt(exchange, result);
    if (step != engine::Step::NextAttempt) break;
  }
  if (desc->response != nullptr) {
    std::memcpy(desc->response, engine::g_bridged_reply, engine::kIpmiBufferSize);
    desc->responseLength = exchange.length;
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
