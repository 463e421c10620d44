/*
 * Plays the kernel IPMI driver from a script. The constructor installs an opener whose drivers all
 * share one State; send records the request, asks the responder for messages and queues them by
 * due time, and receive hands out the front one once the clock has reached it. State's mutex
 * guards everything shared, but is released while the responder runs and while wait sleeps.
 * Environment and opener are process-wide, so two of these objects should not overlap.
 */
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

// Held through shared_ptr by the ScriptedIpmi, the opener and the open drivers, so a driver that
// outlives the ScriptedIpmi still has valid state.
struct ScriptedIpmi::State {
  struct Pending {
    int64_t due_ms;
    Message message;
  };
  std::mutex mutex;
  Responder responder;
  int open_error = 0;
  int send_error = 0;
  int opens = 0;
  std::vector<Request> requests;
  std::deque<Pending> pending;  // by the time each is delivered

  // The caller holds the mutex. upper_bound places a message behind those due at the same time, so
  // equal times keep their order of sending.
  void deliver(Message m, int64_t due_ms) {
    auto at = std::upper_bound(pending.begin(), pending.end(), due_ms,
                               [](int64_t t, const Pending& p) { return t < p.due_ms; });
    pending.insert(at, {due_ms, std::move(m)});
  }
  bool ready(int64_t now) const { return !pending.empty() && pending.front().due_ms <= now; }
};

namespace {

// Drivers have no queue of their own: with two open at once, either can receive the answer to the
// other's request.
class Driver : public platform::kernel_ipmi::Driver {
 public:
  explicit Driver(std::shared_ptr<ScriptedIpmi::State> state) : state_(std::move(state)) {}

  int send(ipmi_req& req) override { return take(req, -1, 0); }
  int send(ipmi_req_settime& req) override { return take(req.req, req.retries, req.retry_time_ms); }

  int receive(ipmi_recv& recv) override {
    std::lock_guard lock(state_->mutex);
    // Never blocks: EAGAIN tells the caller to wait and try again.
    if (!state_->ready(platform::clock::monotonic_ms())) return EAGAIN;
    const ScriptedIpmi::Message m = std::move(state_->pending.front().message);
    state_->pending.pop_front();
    recv.recv_type = m.recv_type;
    recv.msgid = m.msgid;
    recv.msg.netfn = m.netfn;
    recv.msg.cmd = m.cmd;
    // data_len comes in as the room in the caller's buffer and goes out as the bytes copied.
    const size_t n = std::min<size_t>(m.data.size(), recv.msg.data_len);
    if (n > 0) std::memcpy(recv.msg.data, m.data.data(), n);
    recv.msg.data_len = static_cast<unsigned short>(n);
    // A cut message has already left the queue, so its missing bytes cannot be fetched by a second
    // call.
    return m.truncated || n < m.data.size() ? EMSGSIZE : 0;
  }

  void wait(int timeout_ms) override {
    int64_t wait_ms = timeout_ms;
    {
      std::lock_guard lock(state_->mutex);
      const int64_t now = platform::clock::monotonic_ms();
      if (state_->ready(now)) return;
      // Sleeps no longer than until the front message is due. A message queued during the sleep
      // does not shorten it.
      if (!state_->pending.empty())
        wait_ms = std::min(wait_ms, state_->pending.front().due_ms - now);
    }
    platform::clock::sleep_ms(static_cast<uint32_t>(wait_ms));
  }

 private:
  int take(const ipmi_req& req, int retries, unsigned retry_time_ms) {
    ScriptedIpmi::Request r;
    if (req.addr_len >= sizeof(ipmi_system_interface_addr)) {
      // Type and channel lie at the same place in both address layouts, so they can be read before
      // the kind is known; the lun does not, and is read by kind.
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
    r.retries = retries;
    r.retry_time_ms = retry_time_ms;
    ScriptedIpmi::Responder responder;
    {
      std::lock_guard lock(state_->mutex);
      // A send that fails this way is not recorded and does not reach the responder.
      if (state_->send_error != 0) return state_->send_error;
      state_->requests.push_back(r);
      responder = state_->responder;
    }
    // Called on a copy and without the mutex, so a responder may itself call requests() or
    // respond() without deadlock.
    auto messages = responder ? responder(r) : std::vector{ScriptedIpmi::answer(r, {0x00})};
    // Taken after the responder returns, so delays do not include its own running time.
    const int64_t now = platform::clock::monotonic_ms();
    std::lock_guard lock(state_->mutex);
    // Other address types have no giving up: an empty list from the responder means no answer
    // comes.
    if (r.addr_type != IPMI_IPMB_ADDR_TYPE) {
      for (auto& m : messages) {
        const int64_t due = now + m.delay_ms;
        state_->deliver(std::move(m), due);
      }
      return 0;
    }
    // The kernel waits for the answer through its retries, then answers C3 itself.
    const int64_t given_up_ms =
        int64_t{(retries < 0 ? ScriptedIpmi::kDefaultRetries : retries) + 1} *
        (retry_time_ms == 0 ? ScriptedIpmi::kDefaultRetryTimeMs : retry_time_ms);
    // With the defaults the limit is (4 + 1) x 2000 = 10000 ms: an answer delayed 9999 ms is
    // delivered, one delayed 10000 ms is dropped and C3 falls due in its place. A second answer is
    // dropped too, while messages of another type or id pass whatever their delay.
    bool answered = false;
    for (auto& m : messages) {
      const bool answer = m.recv_type == IPMI_RESPONSE_RECV_TYPE && m.msgid == r.msgid;
      if (answer && (answered || m.delay_ms >= given_up_ms)) continue;
      answered = answered || answer;
      const int64_t due = now + m.delay_ms;
      state_->deliver(std::move(m), due);
    }
    if (!answered) state_->deliver(ScriptedIpmi::answer(r, {0xC3}), now + given_up_ms);
    return 0;
  }

  std::shared_ptr<ScriptedIpmi::State> state_;
};

}  // namespace

ScriptedIpmi::ScriptedIpmi() : state_(std::make_shared<State>()) {
  if (const char* old = std::getenv("HALWICK_DEVICES")) {
    previous_devices_ = old;
    had_previous_devices_ = true;
  }
  setenv("HALWICK_DEVICES", "kernel", 1);
  // Captures the state and not this, so the opener does not depend on the object's lifetime.
  platform::kernel_ipmi::set_opener([state = state_]() {
    platform::kernel_ipmi::Opened opened;
    opened.path = platform::kernel_ipmi::kDeviceNodes[0];
    std::lock_guard lock(state->mutex);
    // Counted before the error is looked at, so failed opens are included.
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
  // A response carries the request's NetFn plus one: 0x06 becomes 0x07.
  m.netfn = static_cast<uint8_t>(r.netfn | 1);
  m.cmd = r.cmd;
  m.data = std::move(data);
  return m;
}

}  // namespace testing_support
