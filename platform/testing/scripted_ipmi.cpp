#include "platform/testing/scripted_ipmi.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/clock.h"
#include "platform/kernel_ipmi.h"

namespace testing_support {

struct ScriptedIpmi::State {
  std::mutex mutex;
  Responder responder;
  int open_error = 0;
  int send_error = 0;
  int opens = 0;
  std::vector<Request> requests;
  std::deque<Message> pending;
};

namespace {

class Driver : public platform::kernel_ipmi::Driver {
 public:
  explicit Driver(std::shared_ptr<ScriptedIpmi::State> state) : state_(std::move(state)) {}

  int send(ipmi_req& req) override {
    ScriptedIpmi::Request r;
    if (req.addr_len >= sizeof(ipmi_system_interface_addr)) {
      const auto* addr = reinterpret_cast<const ipmi_ipmb_addr*>(req.addr);
      r.addr_type = addr->addr_type;
      r.channel = addr->channel;
      if (addr->addr_type == IPMI_IPMB_ADDR_TYPE && req.addr_len >= sizeof(ipmi_ipmb_addr)) {
        r.slave_addr = addr->slave_addr;
        r.lun = addr->lun;
      } else {
        r.lun = reinterpret_cast<const ipmi_system_interface_addr*>(req.addr)->lun;
      }
    }
    r.msgid = req.msgid;
    r.netfn = req.msg.netfn;
    r.cmd = req.msg.cmd;
    r.data.assign(req.msg.data, req.msg.data + req.msg.data_len);
    ScriptedIpmi::Responder responder;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->send_error != 0) return state_->send_error;
      state_->requests.push_back(r);
      responder = state_->responder;
    }
    auto messages = responder ? responder(r) : std::vector{ScriptedIpmi::answer(r, {0x00})};
    std::lock_guard lock(state_->mutex);
    for (auto& m : messages) state_->pending.push_back(std::move(m));
    return 0;
  }

  int receive(ipmi_recv& recv) override {
    std::lock_guard lock(state_->mutex);
    if (state_->pending.empty()) return EAGAIN;
    const ScriptedIpmi::Message m = std::move(state_->pending.front());
    state_->pending.pop_front();
    recv.recv_type = m.recv_type;
    recv.msgid = m.msgid;
    recv.msg.netfn = m.netfn;
    recv.msg.cmd = m.cmd;
    const size_t n = std::min<size_t>(m.data.size(), recv.msg.data_len);
    if (n > 0) std::memcpy(recv.msg.data, m.data.data(), n);
    recv.msg.data_len = static_cast<unsigned short>(n);
    return m.truncated || n < m.data.size() ? EMSGSIZE : 0;
  }

  void wait(int timeout_ms) override {
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->pending.empty()) return;
    }
    platform::clock::sleep_ms(static_cast<uint32_t>(timeout_ms));
  }

 private:
  std::shared_ptr<ScriptedIpmi::State> state_;
};

}  // namespace

ScriptedIpmi::ScriptedIpmi() : state_(std::make_shared<State>()) {
  if (const char* old = std::getenv("HALWICK_DEVICES")) {
    previous_devices_ = old;
    had_previous_devices_ = true;
  }
  setenv("HALWICK_DEVICES", "kernel", 1);
  platform::kernel_ipmi::set_opener([state = state_]() {
    platform::kernel_ipmi::Opened opened;
    opened.path = platform::kernel_ipmi::kDeviceNodes[0];
    std::lock_guard lock(state->mutex);
    ++state->opens;
    opened.error = state->open_error;
    if (opened.error == 0) opened.driver = std::make_unique<Driver>(state);
    return opened;
  });
}

ScriptedIpmi::~ScriptedIpmi() {
  platform::kernel_ipmi::set_opener({});
  if (had_previous_devices_) {
    setenv("HALWICK_DEVICES", previous_devices_.c_str(), 1);
  } else {
    unsetenv("HALWICK_DEVICES");
  }
}

void ScriptedIpmi::respond(Responder responder) {
  std::lock_guard lock(state_->mutex);
  state_->responder = std::move(responder);
}

void ScriptedIpmi::fail_open(int error) {
  std::lock_guard lock(state_->mutex);
  state_->open_error = error;
}

void ScriptedIpmi::fail_send(int error) {
  std::lock_guard lock(state_->mutex);
  state_->send_error = error;
}

std::vector<ScriptedIpmi::Request> ScriptedIpmi::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

int ScriptedIpmi::opens() const {
  std::lock_guard lock(state_->mutex);
  return state_->opens;
}

ScriptedIpmi::Message ScriptedIpmi::answer(const Request& r, std::vector<uint8_t> data) {
  Message m;
  m.msgid = r.msgid;
  m.netfn = static_cast<uint8_t>(r.netfn | 1);
  m.cmd = r.cmd;
  m.data = std::move(data);
  return m;
}

}  // namespace testing_support
