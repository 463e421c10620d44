#pragma once
// A scripted stand-in for the IPMI access library under the request layer: each call takes the
// next reply of the script (the last one repeats) and records what was sent.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ipmi_request.h"

namespace engine_testing {

struct Reply {
  int result = 0;              // the transport's own result
  std::vector<uint8_t> bytes;  // the response
};

struct Sent {
  uint32_t code;
  std::vector<uint8_t> request;
};

// Replies [request byte 0, request byte 1, cc, data...].
Reply answer(uint8_t cc, std::vector<uint8_t> data = {});

class FakeTransport {
 public:
  FakeTransport();
  ~FakeTransport();
  void script(std::vector<Reply> replies);
  // Answers by a function of the request instead of a script.
  void serve(std::function<Reply(uint32_t code, const std::vector<uint8_t>& request)> server);
  const std::vector<Sent>& sent() const { return sent_; }

 private:
  static int call(uint32_t code, const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t outSize,
                  uint32_t* outLen);
  std::vector<Reply> replies_;
  size_t next_ = 0;
  std::function<Reply(uint32_t, const std::vector<uint8_t>&)> server_;
  std::vector<Sent> sent_;
  engine::IpmiTransport previous_;
};

}  // namespace engine_testing
