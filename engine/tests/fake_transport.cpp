/*
 * Replaces the request layer's transport with a static function that records each request and
 * answers from a server function or, failing that, from a script. The constructor installs it and
 * the destructor puts the previous transport back.
 */
#include "engine/tests/fake_transport.h"

#include <algorithm>
#include <cstring>

#include "device/ipmiaccess/brastow.h"
#include "protocol/message.h"

namespace engine_testing {
namespace {
// The transport is a plain function pointer without a context argument, so call finds its object
// here. Only one FakeTransport may exist at a time.
FakeTransport* g_active = nullptr;
}

Reply answer(uint8_t cc, std::vector<uint8_t> data) {
  Reply reply;
  reply.bytes = {0, 0, cc};
  protocol::append(reply.bytes, data);
  return reply;
}

FakeTransport::FakeTransport() {
  g_active = this;
  previous_ = engine::setIpmiTransport(&FakeTransport::call);
}

FakeTransport::~FakeTransport() {
  engine::setIpmiTransport(previous_);
  g_active = nullptr;
}

void FakeTransport::script(std::vector<Reply> replies) {
  replies_ = std::move(replies);
  next_ = 0;
}

void FakeTransport::serve(
    std::function<Reply(uint32_t code, const std::vector<uint8_t>& request)> server) {
  server_ = std::move(server);
}

int FakeTransport::call(uint32_t code, const uint8_t* in, uint32_t inLen, uint8_t* out,
                        uint32_t outSize, uint32_t* outLen) {
  FakeTransport& self = *g_active;
  std::vector<uint8_t> request(in, in + inLen);
  self.sent_.push_back({code, request});
  Reply reply;
  // A server takes precedence over a script; with neither, the reply is an empty success.
  if (self.server_) {
    reply = self.server_(code, request);
  } else if (!self.replies_.empty()) {
    reply = self.replies_[std::min(self.next_, self.replies_.size() - 1)];
    ++self.next_;
  }
  // Two leading zeros, as answer() leaves them, are replaced by the request's first two bytes.
  if (reply.bytes.size() >= 2 && reply.bytes[0] == 0 && reply.bytes[1] == 0) {
    reply.bytes[0] = in[0];
    reply.bytes[1] = in[1];
  }
  // As the IPMI access library: an answer that does not fit the buffer fails, never cut.
  if (reply.bytes.size() > outSize) return kDeviceAccessRequestFailed;
  const auto n = static_cast<uint32_t>(reply.bytes.size());
  if (n > 0) std::memcpy(out, reply.bytes.data(), n);
  *outLen = n;
  return reply.result;
}

}  // namespace engine_testing
