#include "engine/me_bridge.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// How many queued answers of other requests one look at the queue reads past; the BMC's receive
// queue holds no more.
constexpr int kStaleAnswersMax = 16;
// How long one attempt keeps polling for its answer before it sends the request again. Every
// bridged request carries the same sequence number, so an answer that comes after the request
// was sent again cannot be told apart: waiting for it keeps a slow engine's answers in step.
constexpr uint32_t kAnswerPatienceMs = 500;

namespace cc = protocol::cc;
using protocol::AppCommand;

constexpr uint8_t kReceiveMessageAvailable = 0x01;

// Log lines of the exchange carry the name of the bridge itself, whichever helper writes them.
#define BRIDGE_LOG(...) ::engine::putLogf("_ipmbAccess", __LINE__, __VA_ARGS__)

enum class Step { Done, Abort, NextAttempt };
enum class Poll { Answer, Nothing, Failed };

bool readAndClearFlags() {
  uint8_t flags = 0;
  if (get_GetMessageFlag(&flags) != 0) {
    BRIDGE_LOG("Get Message Error");
    return false;
  }
  if (clear_MessageFlag(&flags) != 0) {
    BRIDGE_LOG("Clear Message Error");
    return false;
  }
  return true;
}

// The queued answer belongs to this request: our sequence, the request's command and the
// response NetFn of the request's NetFn.
bool answers(const uint8_t* reply, int length, const uint8_t* request) {
  if (length <= kBridgedCode) return false;
  return reply[7] == kBridgedSequence && reply[kBridgedCommand] == request[1] &&
         protocol::netFnOf(reply[4]) == protocol::responseNetFn(protocol::netFnOf(request[0]));
}

// One bridged request: the Send Messages of its attempts (all the same request) and the answers
// taken for them.
struct Exchange {
  const BmcCommandDesc* desc;
  uint8_t* reply;
  uint8_t length = 0;
  std::vector<int64_t> sentMs;  // when each accepted Send Message went out
  size_t answered = 0;          // answers taken, oldest Send Message first
  int64_t latencyMs = -1;       // how long the engine took for the first answer taken
};

// Reads the receive queue until this request's answer is in reply, looking at the message flags
// every kBridgeWaitMs until deadline (monotonic ms). Answers of other requests are skipped.
Poll pollAnswer(Exchange& x, uint8_t* reply, int64_t deadline) {
  for (;;) {
    uint8_t flags = 0;
    if (get_GetMessageFlag(&flags) != 0) return Poll::Failed;
    for (int i = 0; (flags & kReceiveMessageAvailable) && i < kStaleAnswersMax; ++i) {
      protocol::Request get(AppCommand::GetMessage);
      std::memset(reply, 0, kIpmiBufferSize);
      BmcCommandDesc desc{get.data(), reply, static_cast<uint8_t>(get.size()), 0};
      if (bmcCommand(&desc) != 0) {
        if (protocol::ReplyReader(reply, desc.responseLength).completionCode() ==
            cc::kDataNotAvailable) {
          break;
        }
        return Poll::Failed;
      }
      if (answers(reply, desc.responseLength, x.desc->request)) {
        if (x.answered < x.sentMs.size()) {
          if (x.latencyMs < 0) x.latencyMs = platform::clock::monotonic_ms() - x.sentMs[x.answered];
          ++x.answered;
        }
        x.length = desc.responseLength;
        return Poll::Answer;
      }
      BRIDGE_LOG("Sequence Number Error");
    }
    if (platform::clock::monotonic_ms() >= deadline) return Poll::Nothing;
    platform::clock::sleep_ms(kBridgeWaitMs);
  }
}

// Takes the answers still owed to the earlier Send Messages of this exchange out of the queue
// before the lock is given up, so the next request (of this or another process) never finds
// them. The engine's observed latency says how long they may take.
void drainOwedAnswers(Exchange& x) {
  if (x.latencyMs < 0 || x.answered >= x.sentMs.size()) return;
  const int64_t deadline = x.sentMs.back() + x.latencyMs + kBridgeWaitMs;
  uint8_t scratch[kIpmiBufferSize];
  const uint8_t length = x.length;
  while (x.answered < x.sentMs.size() && pollAnswer(x, scratch, deadline) == Poll::Answer) {
  }
  x.length = length;
}

Step attempt(Exchange& x, int& result) {
  const BmcCommandDesc* desc = x.desc;
  BRIDGE_LOG("_ipmbAccess()");
  putDataLog(desc->request, desc->requestLength, 0);
  result = -1;
  if (!readAndClearFlags()) return Step::Abort;
  const MeAddress me = meAddress();
  const int sent =
      ipmbAccess_SendMsg(desc->request, desc->requestLength, me.slaveAddress, me.channel);
  if (sent == -1) {
    BRIDGE_LOG("Send Message Error");
    return Step::Abort;
  }
  if (sent != 0) {
    result = -2;
    return Step::NextAttempt;
  }
  x.sentMs.push_back(platform::clock::monotonic_ms());
  platform::clock::sleep_ms(kBridgeWaitMs);
  const Poll poll = pollAnswer(x, x.reply, x.sentMs.back() + kAnswerPatienceMs);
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
  drainOwedAnswers(x);
  if (!readAndClearFlags()) return Step::Abort;
  BRIDGE_LOG("_ipmbAccess() OK");
  result = 0;
  return Step::Done;
}

}  // namespace

const uint8_t* bridgedReply() { return g_bridged_reply; }

}  // namespace engine

int _ipmbAccess(BmcCommandDesc* desc) {
  if (desc == nullptr || desc->request == nullptr || desc->requestLength < 2) return -1;
  // The whole exchange (flags, Send Message, the polls for its answer) holds the request lock,
  // so no other thread or process sends or takes answers in between; the requests inside it
  // take the lock again on this thread.
  platform::NamedMutex mutex;
  if (mutex.create(engine::kIpmiMutexName) != platform::NamedMutex::Status::Ok) {
    BRIDGE_LOG("%s cannot be opened", engine::kIpmiMutexName);
    return -1;
  }
  platform::NamedMutexLock lock(mutex);
  if (!lock.owns()) {
    BRIDGE_LOG("%s cannot be acquired", engine::kIpmiMutexName);
    return -1;
  }

  engine::Exchange exchange{desc, engine::g_bridged_reply, 0, {}, 0, -1};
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
