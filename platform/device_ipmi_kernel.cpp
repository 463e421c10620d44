// IPMIDEV on the kernel's IPMI driver: each control request becomes one request to the BMC's
// system interface, and its answer comes back in the layout the driver of the system gives
// (NetFn/LUN, command, completion code, data). The kernel owns the BMC's receive queue and
// refuses Send Message and Get Message from user space, so bridged requests are carried by the
// kernel itself (an IPMB-addressed request): Send Message returns once the kernel has taken
// it, as a BMC's does, and its answer, whenever it comes, is kept here for Get Message.
// docs/devices.md lists what is mapped.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/device_backend.h"
#include "platform/fork_safe_mutex.h"
#include "platform/kernel_ipmi.h"
#include "protocol/control_codes.h"
#include "protocol/ipmi.h"
#include "protocol/message.h"

namespace platform::device {
namespace {

constexpr uint32_t kIpmiDefault = protocol::kIpmiControlDefault;
constexpr uint32_t kIpmiModule0 = protocol::kIpmiControlModule0;
// A bound on every wait for an answer of the BMC; the kernel's own timeout ends well before it.
constexpr int64_t kAnswerWaitMs = 10000;
// Answers of bridged requests kept at most, as a BMC's receive queue holds.
constexpr size_t kKeptAnswersMax = 16;
// Bridged requests whose answers are still awaited at most (the kernel's IPMB sequence table
// holds 64).
constexpr size_t kAwaitedMax = 64;
// How long a Send Message waits for the kernel to pass on the BMC's word on its own Send Message
// (the bridge waits as long after it before it looks for the answer). The kernel reports a
// completion code that says "not now" (0xCE, 0xD0 to 0xD2) at once, as the bridged request's
// answer; the engine's own answer comes only after its trip on the IPMB.
constexpr int64_t kSendVerdictWaitMs = 50;

constexpr auto kAppNetFn = static_cast<uint8_t>(protocol::NetFn::App);
constexpr auto kClearMessageFlags = static_cast<uint8_t>(protocol::AppCommand::ClearMessageFlags);
constexpr auto kGetMessageFlags = static_cast<uint8_t>(protocol::AppCommand::GetMessageFlags);
constexpr auto kGetMessage = static_cast<uint8_t>(protocol::AppCommand::GetMessage);
constexpr auto kSendMessage = static_cast<uint8_t>(protocol::AppCommand::SendMessage);
constexpr uint8_t kReceiveMessageAvailable = 0x01;
constexpr uint8_t kCcOk = protocol::cc::kOk;
constexpr uint8_t kCcNoMessage = protocol::cc::kDataNotAvailable;
constexpr uint8_t kCcRequestLength = protocol::cc::kRequestLength;
constexpr uint8_t kCcInvalidData = protocol::cc::kInvalidData;
constexpr uint8_t kCcTimeout = protocol::cc::kTimeout;

constexpr const char* kErrorPrefix = "[ERROR] IPMI driver: ";

void note_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note_error(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  note(kErrorPrefix + std::string(text));
}

// Answers of bridged requests for the next Get Message, process-wide: a thread's requests go
// through a file of its own, and the system may read the answer on another thread.
ForkSafeMutex g_kept_mutex;
std::deque<std::vector<uint8_t>> g_kept;
long g_next_msgid = 1;

long next_msgid() {
  std::lock_guard lock(g_kept_mutex);
  return g_next_msgid++;
}

// A reply that the backend gives itself: NetFn/LUN of the response, command, then body. Only
// a Get Message that hands over an answer the BMC passed on carries the BMC's word.
IoctlReply local_reply(uint8_t netfn, uint8_t lun, uint8_t cmd, std::vector<uint8_t> body,
                       bool bmcs_word = false) {
  std::vector<uint8_t> out = {
      protocol::netFnLun(protocol::responseNetFn(static_cast<protocol::NetFn>(netfn)), lun), cmd};
  out.insert(out.end(), body.begin(), body.end());
  return {true, std::move(out), !bmcs_word};
}

struct Answer {
  uint8_t netfn = 0;
  uint8_t cmd = 0;
  std::vector<uint8_t> data;  // completion code first
};

// What Get Message needs of a bridged request to give its answer the IPMB frame's head.
struct Bridged {
  uint8_t channel = 0;
  uint8_t requester = 0;
  uint8_t responder = 0;
  uint8_t seq_lun = 0;
  uint8_t responder_lun = 0;
};

// Keeps the answer as Get Message delivers it: the channel, then the IPMB response without
// the requester's address that heads it on the bus.
void keep(const Bridged& b, const Answer& answer) {
  const uint8_t netfn_lun =
      protocol::netFnLun(static_cast<protocol::NetFn>(answer.netfn), protocol::lunOf(b.seq_lun));
  const auto seq_responder_lun = static_cast<uint8_t>((b.seq_lun & 0xFC) | b.responder_lun);
  std::vector<uint8_t> msg = {b.requester, netfn_lun,         0,
                              b.responder, seq_responder_lun, answer.cmd};
  msg[2] = protocol::ipmbChecksum(msg.data(), 2);
  msg.insert(msg.end(), answer.data.begin(), answer.data.end());
  msg.push_back(protocol::ipmbChecksum(msg.data() + 3, msg.size() - 3));
  msg[0] = b.channel;
  std::lock_guard lock(g_kept_mutex);
  if (g_kept.size() >= kKeptAnswersMax) g_kept.pop_front();
  g_kept.push_back(std::move(msg));
}

// One open file of the driver. A thread keeps it between its requests (platform/device.cpp),
// so the answers of its bridged requests arrive on it.
class KernelIpmiConnection : public Connection {
 public:
  explicit KernelIpmiConnection(std::unique_ptr<kernel_ipmi::Driver> driver)
      : driver_(std::move(driver)), generation_(kernel_ipmi::opener_generation()) {}

  std::optional<IoctlReply> exchange(uint32_t code, const void* in, uint32_t in_size,
                                     uint32_t) override {
    if (code != kIpmiDefault && code != kIpmiModule0) {
      note_error("control code %08X is not served: the driver reaches one BMC", code);
      return IoctlReply{};
    }
    if (in == nullptr || in_size < 2) return IoctlReply{};
    const auto* bytes = static_cast<const uint8_t*>(in);
    const auto netfn = static_cast<uint8_t>(protocol::netFnOf(bytes[0]));
    const uint8_t lun = protocol::lunOf(bytes[0]);
    const uint8_t cmd = bytes[1];
    const std::vector<uint8_t> data(bytes + 2, bytes + in_size);
    if (netfn == kAppNetFn) {
      switch (cmd) {
        case kGetMessageFlags:
          collect();
          return get_message_flags(lun);
        case kClearMessageFlags:
          collect();
          return clear_message_flags(lun, data);
        case kGetMessage:
          collect();
          return get_message(lun);
        case kSendMessage:
          return send_message(lun, data);
        default:
          break;
      }
    }
    ipmi_system_interface_addr bmc{};
    bmc.addr_type = IPMI_SYSTEM_INTERFACE_ADDR_TYPE;
    bmc.channel = IPMI_BMC_CHANNEL;
    bmc.lun = lun;
    auto answer = transact(&bmc, sizeof bmc, netfn, cmd, data);
    if (!answer) return IoctlReply{};
    std::vector<uint8_t> out = {
        protocol::netFnLun(static_cast<protocol::NetFn>(answer->netfn), lun), answer->cmd};
    out.insert(out.end(), answer->data.begin(), answer->data.end());
    return IoctlReply{true, std::move(out)};
  }

  // Kept while the driver has not failed and its opener still serves.
  std::string_view kept_origin() const override {
    return broken_ ? std::string_view() : kKernelIpmiOrigin;
  }
  std::optional<bool> reopen() override {
    if (broken_ || generation_ != kernel_ipmi::opener_generation()) return std::nullopt;
    return true;
  }

 private:
  struct Sent {
    long msgid = 0;
    int error = 0;
  };

  // Hands the request to the driver; a bridged one with its retries bounded.
  Sent send(void* addr, unsigned addr_len, uint8_t netfn, uint8_t cmd, std::vector<uint8_t>& data,
            bool bridged) {
    if (data.size() > IPMI_MAX_MSG_LENGTH) {
      note_error("request NetFn %02X command %02X is too long", netfn, cmd);
      return {0, EINVAL};
    }
    const long msgid = next_msgid();
    ipmi_req_settime timed{};
    ipmi_req& req = timed.req;
    req.addr = static_cast<unsigned char*>(addr);
    req.addr_len = addr_len;
    req.msgid = msgid;
    req.msg.netfn = netfn;
    req.msg.cmd = cmd;
    req.msg.data_len = static_cast<unsigned short>(data.size());
    req.msg.data = data.data();
    timed.retries = kernel_ipmi::kBridgedRetries;
    timed.retry_time_ms = kernel_ipmi::kBridgedRetryTimeMs;
    const int err = bridged ? driver_->send(timed) : driver_->send(req);
    if (err != 0) {
      note_error("request NetFn %02X command %02X refused: %s", netfn, cmd, std::strerror(err));
      if (err != EINVAL && err != EMSGSIZE) broken_ = true;
    }
    return {msgid, err};
  }

  // Reads one message when one waits: its id, or 0 with err EAGAIN when none. The answer of a
  // bridged request is kept for Get Message; events and answers nobody awaits are passed over.
  long receive(int& err, std::optional<Answer>& answer) {
    kernel_ipmi::ReceivedMessage message;
    ipmi_recv& recv = message.recv;
    err = driver_->receive(recv);
    answer.reset();
    if (err != 0 && err != EMSGSIZE) {
      if (err != EAGAIN) broken_ = true;
      return 0;
    }
    if (recv.recv_type != IPMI_RESPONSE_RECV_TYPE) return 0;
    if (err == 0 && recv.msg.data_len > 0) {
      const size_t n = std::min<size_t>(recv.msg.data_len, sizeof message.data);
      answer = Answer{recv.msg.netfn, recv.msg.cmd,
                      std::vector<uint8_t>(message.data, message.data + n)};
    }
    const auto awaited = awaited_.find(recv.msgid);
    if (awaited != awaited_.end()) {
      if (answer && recv.msgid == verdict_awaited_ && bmcs_not_now(*answer)) {
        verdict_ = answer->data[0];
      } else if (answer && !given_up(*answer)) {
        keep(awaited->second, *answer);
      }
      awaited_.erase(awaited);
    }
    return recv.msgid;
  }

  // The kernel's own answer to a bridged request nobody answered: no answer of the engine, so
  // nothing reaches the receive queue, as on a BMC whose responder stays silent.
  static bool given_up(const Answer& answer) {
    return answer.data.size() == 1 && answer.data[0] == kCcTimeout;
  }

  // How the kernel reports the BMC's "not now" to the Send Message it made: a completion code
  // alone, at once.
  static bool bmcs_not_now(const Answer& answer) {
    if (answer.data.size() != 1) return false;
    const uint8_t code = answer.data[0];
    return code == protocol::cc::kResponseNotProvided || (code >= 0xD0 && code <= 0xD2);
  }

  // Takes every message that has arrived, so the answers of bridged requests are kept.
  void collect() {
    for (;;) {
      int err = 0;
      std::optional<Answer> answer;
      receive(err, answer);
      if (err != 0 && err != EMSGSIZE) return;
    }
  }

  // Sends one request to the BMC and waits for the answer with its message id. Nothing when
  // it fails.
  std::optional<Answer> transact(void* addr, unsigned addr_len, uint8_t netfn, uint8_t cmd,
                                 std::vector<uint8_t> data) {
    const Sent sent = send(addr, addr_len, netfn, cmd, data, false);
    if (sent.error != 0) return std::nullopt;
    const int64_t deadline = clock::monotonic_ms() + kAnswerWaitMs;
    for (;;) {
      int err = 0;
      std::optional<Answer> answer;
      const long msgid = receive(err, answer);
      const bool ours = (err == 0 || err == EMSGSIZE) && msgid == sent.msgid;
      if (ours && !answer) {
        note_error("truncated answer to NetFn %02X command %02X", netfn, cmd);
        return std::nullopt;
      }
      if (ours) return answer;
      if (err != 0 && err != EAGAIN && err != EMSGSIZE) {
        note_error("reading the answer to NetFn %02X command %02X failed: %s", netfn, cmd,
                   std::strerror(err));
        return std::nullopt;
      }
      const int64_t left = deadline - clock::monotonic_ms();
      if (left <= 0) {
        note_error("no answer to NetFn %02X command %02X within %lld ms", netfn, cmd,
                   static_cast<long long>(kAnswerWaitMs));
        return std::nullopt;
      }
      if (err == EAGAIN) driver_->wait(static_cast<int>(left));
    }
  }

  static IoctlReply get_message_flags(uint8_t lun) {
    std::lock_guard lock(g_kept_mutex);
    const uint8_t flags = g_kept.empty() ? 0 : kReceiveMessageAvailable;
    return local_reply(kAppNetFn, lun, kGetMessageFlags, {kCcOk, flags});
  }

  static IoctlReply clear_message_flags(uint8_t lun, const std::vector<uint8_t>& data) {
    if (data.size() != 1) {
      return local_reply(kAppNetFn, lun, kClearMessageFlags, {kCcRequestLength});
    }
    std::lock_guard lock(g_kept_mutex);
    if (data[0] & kReceiveMessageAvailable) g_kept.clear();
    return local_reply(kAppNetFn, lun, kClearMessageFlags, {kCcOk});
  }

  static IoctlReply get_message(uint8_t lun) {
    std::lock_guard lock(g_kept_mutex);
    if (g_kept.empty()) return local_reply(kAppNetFn, lun, kGetMessage, {kCcNoMessage});
    std::vector<uint8_t> body = {kCcOk};
    body.insert(body.end(), g_kept.front().begin(), g_kept.front().end());
    g_kept.pop_front();
    return local_reply(kAppNetFn, lun, kGetMessage, std::move(body), true);
  }

  // data: channel, then the IPMB frame rsSA, NetFn/LUN, checksum, rqSA, rqSeq/LUN, command,
  // request data, checksum. Accepted once the kernel has taken the request; its answer is
  // kept when it arrives.
  IoctlReply send_message(uint8_t lun, const std::vector<uint8_t>& data) {
    if (data.size() < 8) return local_reply(kAppNetFn, lun, kSendMessage, {kCcRequestLength});
    const uint8_t* frame = data.data() + 1;
    const size_t frame_size = data.size() - 1;
    if (protocol::ipmbChecksum(frame, 2) != frame[2] ||
        protocol::ipmbChecksum(frame + 3, frame_size - 4) != frame[frame_size - 1]) {
      return local_reply(kAppNetFn, lun, kSendMessage, {kCcInvalidData});
    }
    const uint8_t netfn_lun = frame[1];
    const Bridged bridged{static_cast<uint8_t>(data[0] & 0x0F), frame[3], frame[0], frame[4],
                          protocol::lunOf(netfn_lun)};
    ipmi_ipmb_addr target{};
    target.addr_type = IPMI_IPMB_ADDR_TYPE;
    target.channel = bridged.channel;
    target.slave_addr = bridged.responder;
    target.lun = bridged.responder_lun;
    std::vector<uint8_t> body(frame + 6, frame + frame_size - 1);
    const Sent sent =
        send(&target, sizeof target, static_cast<uint8_t>(protocol::netFnOf(netfn_lun)), frame[5],
             body, true);
    if (sent.error != 0) return IoctlReply{};
    if (awaited_.size() >= kAwaitedMax) awaited_.erase(awaited_.begin());
    awaited_[sent.msgid] = bridged;
    if (const auto code = bmcs_verdict(sent.msgid)) {
      return local_reply(kAppNetFn, lun, kSendMessage, {*code}, true);
    }
    return local_reply(kAppNetFn, lun, kSendMessage, {kCcOk});
  }

  // The BMC's "not now" to the kernel's Send Message of a bridged request, when the kernel passes
  // it on within kSendVerdictWaitMs; an answer of the engine that comes meanwhile is kept.
  std::optional<uint8_t> bmcs_verdict(long msgid) {
    verdict_awaited_ = msgid;
    verdict_.reset();
    const int64_t deadline = clock::monotonic_ms() + kSendVerdictWaitMs;
    while (awaited_.count(msgid) != 0) {
      int err = 0;
      std::optional<Answer> answer;
      receive(err, answer);
      if (err == 0 || err == EMSGSIZE) continue;
      const int64_t left = deadline - clock::monotonic_ms();
      if (err != EAGAIN || left <= 0) break;
      driver_->wait(static_cast<int>(left));
    }
    verdict_awaited_ = 0;
    return verdict_;
  }

  std::unique_ptr<kernel_ipmi::Driver> driver_;
  uint64_t generation_;
  std::map<long, Bridged> awaited_;  // bridged requests by message id, oldest first
  long verdict_awaited_ = 0;         // the Send Message whose BMC's word is awaited, if any
  std::optional<uint8_t> verdict_;   // that word, a "not now"
  bool broken_ = false;
};

}  // namespace

std::unique_ptr<Connection> open_kernel_ipmi() {
  kernel_ipmi::Opened opened = kernel_ipmi::open_driver();
  if (opened.driver) return std::make_unique<KernelIpmiConnection>(std::move(opened.driver));
  std::string why;
  if (opened.error == ENOENT) {
    why =
        "no device node (/dev/ipmi0, /dev/ipmi/0, /dev/ipmidev/0): load the modules ipmi_si and "
        "ipmi_devintf";
  } else if (opened.error == EACCES || opened.error == EPERM) {
    why = "no permission to open " + opened.path + ": run Halwick as root";
  } else {
    why = opened.path + " cannot be opened: " + std::strerror(opened.error);
  }
  // Every request opens the driver anew, and fails alike until the machine is set up: standard
  // error says why once, the access log at each open tried.
  note(kErrorPrefix + why, OnStderr::OncePerProcess);
  return nullptr;
}

}  // namespace platform::device
