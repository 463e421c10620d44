#pragma once
// A scripted kernel IPMI driver: while it lives, IPMIDEV opens it in place of /dev/ipmi0
// (HALWICK_DEVICES is set to "kernel"), every request sent is recorded, and a responder says
// which messages the driver then delivers, and when (on platform::clock). An IPMB request is
// given up as the kernel does: when no answer has come after (retries + 1) x retry time, the
// driver answers completion code C3 (the kernel's defaults: 4 retries, 2000 ms).
#include <linux/ipmi.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class ScriptedIpmi {
 public:
  // One request as the driver received it.
  struct Request {
    int addr_type = 0;
    short channel = 0;
    uint8_t slave_addr = 0;  // IPMB requests
    uint8_t lun = 0;
    long msgid = 0;
    uint8_t netfn = 0;
    uint8_t cmd = 0;
    std::vector<uint8_t> data;
    int retries = -1;            // as sent with IPMICTL_SEND_COMMAND_SETTIME; -1 the default
    unsigned retry_time_ms = 0;  // 0 the default
  };
  // One message the driver delivers.
  struct Message {
    int recv_type = IPMI_RESPONSE_RECV_TYPE;
    long msgid = 0;
    uint8_t netfn = 0;
    uint8_t cmd = 0;
    std::vector<uint8_t> data;  // a response: completion code first
    bool truncated = false;     // delivered cut, as when it was longer than the buffer
    int64_t delay_ms = 0;       // delivered this long after the request
  };
  using Responder = std::function<std::vector<Message>(const Request&)>;

  ScriptedIpmi();
  ~ScriptedIpmi();
  ScriptedIpmi(const ScriptedIpmi&) = delete;
  ScriptedIpmi& operator=(const ScriptedIpmi&) = delete;

  // The default answers every request with completion code 0 and no data.
  void respond(Responder responder);
  // Opens fail with this errno (0: they succeed); sends likewise.
  void fail_open(int error);
  void fail_send(int error);

  std::vector<Request> requests() const;
  int opens() const;

  static constexpr int kDefaultRetries = 4;
  static constexpr unsigned kDefaultRetryTimeMs = 2000;

  // The driver's answer to r: the response NetFn, r's command and id, and data.
  static Message answer(const Request& r, std::vector<uint8_t> data);

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::string previous_devices_;
  bool had_previous_devices_ = false;
};

}  // namespace testing_support
