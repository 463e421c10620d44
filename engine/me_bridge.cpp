#include "engine/me_bridge.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "device/ipmiaccess/brastow.h"
#include "engine/engine_log.h"
#include "engine/machine_info.h"
#include "engine/reply_length.h"
#include "platform/clock.h"

namespace engine {
namespace {

uint8_t g_bridged_reply[kIpmiBufferSize];

// One bridged exchange (flags, Send Message, Get Message, flags) at a time in this process, so
// that two threads never take each other's answers out of the receive queue.
std::mutex g_bridge_mutex;

// How many queued answers of other requests one attempt reads past before giving up; the
// BMC's receive queue holds no more.
constexpr int kStaleAnswersMax = 16;
// Reservations the SDR search renews for one record before it gives up.
constexpr int kReservationRetriesMax = 16;

constexpr uint8_t kGetMessageEmpty = 0x80;
constexpr uint8_t kReservationCancelled = 0xC5;
constexpr uint8_t kMeRecordType = 0xC0;
constexpr uint8_t kMeRecordSubtype = 0x0D;
constexpr uint8_t kManufacturer[3] = {0x57, 0x01, 0x00};

enum class Step { Done, Abort, NextAttempt };

bool readAndClearFlags() {
  uint8_t flags = 0;
  if (get_GetMessageFlag(&flags) != 0) {
    ENGINE_LOG("Get Message Error");
    return false;
  }
  if (clear_MessageFlag(&flags) != 0) {
    ENGINE_LOG("Clear Message Error");
    return false;
  }
  return true;
}

// The queued answer belongs to this request: our sequence, the request's command and the
// response NetFn of the request's NetFn.
bool answers(const uint8_t* reply, int length, const uint8_t* request) {
  if (length <= kBridgedCode) return false;
  return reply[7] == kBridgedSequence && reply[kBridgedCommand] == request[1] &&
         (reply[4] >> 2) == ((request[0] >> 2) | 1);
}

// Fetches this request's answer from the receive queue into reply; true when it came.
bool fetchAnswer(const uint8_t* request, uint8_t* reply, uint8_t& length) {
  for (int i = 0; i < kStaleAnswersMax; ++i) {
    uint8_t get[2] = {0x18, 0x33};
    std::memset(reply, 0, kIpmiBufferSize);
    BmcCommandDesc desc{get, reply, sizeof get, 0};
    if (bmcCommand(&desc) != 0) {
      if (desc.responseLength >= 3 && reply[2] == kGetMessageEmpty) ENGINE_LOG("Get Message Error");
      return false;
    }
    length = desc.responseLength;
    if (answers(reply, length, request)) return true;
    ENGINE_LOG("Sequence Number Error");
  }
  return false;
}

Step attempt(const BmcCommandDesc* desc, uint8_t* reply, uint8_t& length, int& result) {
  ENGINE_LOG("_ipmbAccess()");
  putDataLog(desc->request, desc->requestLength, 0);
  result = -1;
  if (!readAndClearFlags()) return Step::Abort;
  const MachineInfo& info = machineInfo();
  const int sent =
      ipmbAccess_SendMsg(desc->request, desc->requestLength, info.meSlaveAddress, info.meChannel);
  if (sent == -1) {
    ENGINE_LOG("Send Message Error");
    return Step::Abort;
  }
  if (sent != 0) {
    result = -2;
    return Step::NextAttempt;
  }
  platform::clock::sleep_ms(kBridgeWaitMs);
  if (!fetchAnswer(desc->request, reply, length)) {
    ENGINE_LOG("_ipmbAccess() Error");
    return Step::NextAttempt;
  }
  const uint8_t code = reply[kBridgedCode];
  if (code != 0 && code != 0x80) {
    ENGINE_LOG("_ipmbAccess() Error");
    return Step::NextAttempt;
  }
  if (!readAndClearFlags()) return Step::Abort;
  ENGINE_LOG("_ipmbAccess() OK");
  result = 0;
  return Step::Done;
}

}  // namespace

const uint8_t* bridgedReply() { return g_bridged_reply; }

}  // namespace engine

using engine::machineInfo;

int _ipmbAccess(BmcCommandDesc* desc) {
  if (desc == nullptr || desc->request == nullptr || desc->requestLength < 2) return -1;
  std::lock_guard<std::mutex> lock(engine::g_bridge_mutex);
  int result = -1;
  uint8_t length = 0;
  for (int i = 0; i < engine::kIpmiAttempts; ++i) {
    const engine::Step step = engine::attempt(desc, engine::g_bridged_reply, length, result);
    if (step != engine::Step::NextAttempt) break;
  }
  if (desc->response != nullptr) {
    std::memcpy(desc->response, engine::g_bridged_reply, engine::kIpmiBufferSize);
    desc->responseLength = length;
  }
  return result;
}

extern "C" {

int get_SdrInfo() {
  ENGINE_LOG("***** get_SdrInfo() *****");
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t info[2] = {0x28, 0x20};
  BmcCommandDesc desc{info, response, sizeof info, 0};
  if (bmcCommand(&desc) != 0 || !engine::replyHolds(desc.responseLength, 6)) return -1;
  const int count = response[5] * 256 + response[4];

  uint8_t recordId[2] = {0, 0};
  int renewed = 0;
  for (int done = 0; done < count;) {
    uint8_t reserve[2] = {0x28, 0x22};
    desc = {reserve, response, sizeof reserve, 0};
    if (bmcCommand(&desc) != 0 || !engine::replyHolds(desc.responseLength, 5)) return -1;
    const uint8_t reservation[2] = {response[3], response[4]};

    uint8_t get[8] = {0x28, 0x23, reservation[0], reservation[1], recordId[0], recordId[1], 0, 5};
    desc = {get, response, sizeof get, 0};
    bool ok = bmcCommand(&desc) == 0;
    if (ok && !engine::replyHolds(desc.responseLength, 10)) return -1;
    if (ok && response[8] == engine::kMeRecordType) {
      const int length = response[9];
      get[6] = 5;
      get[7] = static_cast<uint8_t>(length - 5 > 16 ? 16 : length);
      desc = {get, response, sizeof get, 0};
      ok = bmcCommand(&desc) == 0;
      if (ok && desc.responseLength >= 12 &&
          std::memcmp(&response[5], engine::kManufacturer, 3) == 0 &&
          response[8] == engine::kMeRecordSubtype) {
        machineInfo().meSlaveAddress = response[10];
        machineInfo().meChannel = static_cast<uint8_t>(response[11] >> 4);
        return 0;
      }
    }
    if (!ok) {
      // A cancelled reservation reads the same record again and uses up no record.
      if (desc.responseLength >= 3 && response[2] == engine::kReservationCancelled &&
          ++renewed < engine::kReservationRetriesMax) {
        continue;
      }
      return -1;
    }
    renewed = 0;
    ++done;
    recordId[0] = response[3];
    recordId[1] = response[4];
    if (recordId[0] == 0xFF && recordId[1] == 0xFF) break;  // the repository's end
  }
  return -1;
}

int set_EnableMessageChannelReceive() {
  ENGINE_LOG("***** set_EnableMessageChannelReceive() *****");
  uint8_t request[4] = {0x18, 0x32, machineInfo().meChannel, 0x01};
  uint8_t response[engine::kIpmiBufferSize] = {};
  BmcCommandDesc desc{request, response, sizeof request, 0};
  return bmcCommand(&desc);
}

}  // extern "C"

namespace engine {

NodeManagerAnswer nodeManagerRequest(uint8_t command, const uint8_t* body, int bodyLength) {
  uint8_t request[32] = {0xB8, command, kManufacturer[0], kManufacturer[1], kManufacturer[2]};
  const int length = 5 + std::min(bodyLength, static_cast<int>(sizeof request) - 5);
  std::memcpy(request + 5, body, static_cast<size_t>(length - 5));
  NodeManagerAnswer answer;
  BmcCommandDesc desc{request, answer.reply, static_cast<uint8_t>(length), 0};
  answer.result = _ipmbAccess(&desc);
  answer.length = desc.responseLength;
  return answer;
}

}  // namespace engine
