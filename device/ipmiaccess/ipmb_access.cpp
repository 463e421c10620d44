#include <algorithm>
#include <cstring>
#include <mutex>

#include "device/ipmiaccess/brastow.h"
#include "device/ipmiaccess/brastow_internal.h"
#include "platform/fork_safe_mutex.h"
#include "protocol/message.h"

namespace brastow {

uint8_t Work_BMC_OutputData[kOutputDataSize];
uint32_t Work_BMC_OutputDataCount = 0;

namespace {

// One IPMB function at a time fills and reads the reply buffer.
platform::ForkSafeMutex g_output_mutex(platform::ForkSafeMutex::Held::AcrossRequests);

namespace cc = protocol::cc;

constexpr uint8_t kRequesterSeqLun = (0x2A << 2) | 0x02;
constexpr uint8_t kMessagePending = 0xA8;
constexpr int kMaxMessage = 252;  // the frame then fills its 260 bytes

// Sends a request to the BMC into the reply buffer (cleared first, so a short reply never
// shows bytes of an earlier one).
int send_to_bmc(const uint8_t* request, uint32_t length) {
  std::memset(Work_BMC_OutputData, 0, sizeof Work_BMC_OutputData);
  Work_BMC_OutputDataCount = 0;
  return ipmiAccess(kIpmiIoctlDefault, request, length, Work_BMC_OutputData, kOutputDataSize,
                    &Work_BMC_OutputDataCount);
}

protocol::ReplyReader output() {
  return {Work_BMC_OutputData, std::min<size_t>(Work_BMC_OutputDataCount, kOutputDataSize)};
}

// An OEM message request: read or clear, with the caller's byte.
int message_request(protocol::OemControlCommand command, uint8_t p) {
  const protocol::Request request = protocol::Request(command).add(p);
  return send_to_bmc(request.data(), static_cast<uint32_t>(request.size()));
}

}  // namespace

std::vector<uint8_t> send_message_frame(const uint8_t* msg, int length, uint8_t rsSA,
                                        uint8_t channel) {
  return protocol::sendMessageFrame({msg, static_cast<size_t>(length)}, rsSA, channel,
                                    kRequesterSeqLun)
      .bytes();
}

}  // namespace brastow

using namespace brastow;

extern "C" {

int ipmbAccess_SendMsg(const uint8_t* msg, int length, uint8_t rsSA, uint8_t channel) {
  if (msg == nullptr || length < 2 || length > kMaxMessage) return -1;
  const std::vector<uint8_t> frame = send_message_frame(msg, length, rsSA, channel);
  std::lock_guard lock(g_output_mutex);
  const int status = send_to_bmc(frame.data(), static_cast<uint32_t>(frame.size()));
  if (status != 0) {
    writeAccessLog("status : %02X", static_cast<unsigned>(status));
    return -1;
  }
  // A reply without its completion code is no acceptance: nothing says the BMC took the frame.
  if (Work_BMC_OutputDataCount < 3) {
    writeAccessLog("Work_BMC_OutputData size : %u",
                   static_cast<unsigned>(Work_BMC_OutputDataCount));
    return -1;
  }
  if (Work_BMC_OutputData[2] != cc::kOk) {
    writeAccessLog("Work_BMC_OutputData[2] : %02X", Work_BMC_OutputData[2]);
    return -2;
  }
  return 0;
}

int ipmbAccess_ReadMsg(uint8_t p) {
  std::lock_guard lock(g_output_mutex);
  if (message_request(protocol::OemControlCommand::ReadMessage, p) != 0) return -1;
  // A reply without its completion code is no answer at all.
  const auto code = output().completionCode();
  if (code == cc::kDataNotAvailable) return 1;
  if (code != cc::kOk) return -1;
  return output().byte(8) == kMessagePending ? 0 : 1;
}

int ipmbAccess_ClearMsg(uint8_t p) {
  std::lock_guard lock(g_output_mutex);
  if (message_request(protocol::OemControlCommand::ClearMessage, p) != 0 ||
      output().completionCode() != cc::kOk) {
    return -1;
  }
  return 0;
}

}  // extern "C"
