#pragma once
// Knobs that make every failure path reachable: scripted answers per request, devices that
// cannot be opened or whose control requests fail, BMC paths that do not answer, and a reset
// window during which the BMC is silent (timed on platform::clock), and what a silence costs.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/dispatch.h"

namespace sim {

// Who answers a scripted request: the BMC, or the management engine behind it (bridged).
enum class Target { Bmc, Me };

// One scripted answer.
struct Answer {
  enum class Kind { Normal, Completion, Short, Drop, Data, Late, CompletionFor };
  Kind kind = Kind::Normal;
  uint8_t code = 0;           // Completion, CompletionFor: the completion code
  size_t length = 0;          // Short: the reply is cut to this many bytes
  std::vector<uint8_t> data;  // Data: completion code 0 with these data bytes
  int64_t delayMs = 0;        // Late: how long after its Send Message the answer arrives;
                              // CompletionFor: how long it answers

  static Answer normal() { return {}; }
  static Answer completion(uint8_t code) { return {Kind::Completion, code, 0, {}}; }
  static Answer cut(size_t length) { return {Kind::Short, 0, length, {}}; }
  static Answer drop() { return {Kind::Drop, 0, 0, {}}; }
  static Answer reply(std::vector<uint8_t> data) { return {Kind::Data, 0, 0, std::move(data)}; }
  // The management engine carries the request out and answers as usual, its answer reaching the
  // receive queue this many ms of platform::clock after the Send Message.
  static Answer late(int64_t ms) { return {Kind::Late, 0, 0, {}, ms}; }
  // The completion code to this request and to every one after it that the script matches, for
  // this many ms of platform::clock from this request on; then the script goes on.
  static Answer completionFor(uint8_t code, int64_t ms) {
    return {Kind::CompletionFor, code, 0, {}, ms};
  }
  bool operator==(const Answer&) const = default;
};

// Which requests a script answers: NetFn, command and the leading data bytes.
struct Match {
  uint8_t netfn = 0;
  uint8_t cmd = 0;
  std::vector<uint8_t> lead;
  bool matches(const IpmiRequest& r) const;
};

class Knobs {
 public:
  // Queues answers for matching requests, used up one per request in order; scripts are tried
  // in the order they were added.
  void script(Target target, Match match, std::vector<Answer> answers);
  std::optional<Answer> next_answer(Target target, const IpmiRequest& request);

  // times < 0: until cleared.
  void fail_open(const std::string& device, int times) { open_failures_[device] = times; }
  void fail_ioctl(const std::string& device, int times) { ioctl_failures_[device] = times; }
  bool take_open_failure(const std::string& device) { return take(open_failures_, device); }
  bool take_ioctl_failure(const std::string& device) { return take(ioctl_failures_, device); }

  // Overrides the profile on whether a control code (default, module 0, module 1) is answered.
  void set_path_answers(uint32_t code, bool answers) { paths_[code] = answers; }
  std::optional<bool> path_answers(uint32_t code) const;

  // How long the management engine takes to answer a bridged request (overrides the
  // profile's me.latency_ms): one latency per Send Message, taken from the list in turn and
  // from its start again after its end.
  void set_me_latencies(std::vector<int64_t> ms) {
    me_latencies_ms_ = std::move(ms);
    next_me_latency_ = 0;
  }
  std::optional<int64_t> next_me_latency() {
    if (me_latencies_ms_.empty()) return std::nullopt;
    return me_latencies_ms_[next_me_latency_++ % me_latencies_ms_.size()];
  }

  // After `after` reservations granted as usual, another host reserves the SDR repository right
  // after each of the next n, so each is cancelled before its holder uses it.
  void cancel_sdr_reservations(int n, int after) {
    sdr_cancels_ = n;
    sdr_cancels_after_ = after;
  }
  bool take_sdr_cancel();

  // Another session waits for the set in progress of a parameter group ("pef", "lan.CH",
  // "boot"): it takes it as the host's set is released, the next n times.
  void claim_set_in_progress(const std::string& group, int n) { set_claims_[group] = n; }
  bool take_set_in_progress_claim(const std::string& group) { return take(set_claims_, group); }

  // The BMC answers nothing until the clock reaches this time.
  void silent_until(int64_t monotonic_ms) { silent_until_ = monotonic_ms; }
  bool silent(int64_t now_ms) const { return now_ms < silent_until_; }

  // Until the clock reaches `until` (monotonic ms), the BMC answers every request with this
  // completion code, as a BMC just restarted answers "initialising".
  void not_now_until(int64_t until, uint8_t code) {
    not_now_until_ = until;
    not_now_code_ = code;
  }
  std::optional<uint8_t> not_now(int64_t now_ms) const {
    if (now_ms < not_now_until_) return not_now_code_;
    return std::nullopt;
  }

  // How long a request that the BMC leaves unanswered takes to fail, as a driver gives it up
  // only after its timeout (0: at once).
  void set_silence_cost(int64_t ms) { silence_cost_ms_ = std::max<int64_t>(ms, 0); }
  int64_t silence_cost() const { return silence_cost_ms_; }

  void clear();

 private:
  struct Script {
    Target target;
    Match match;
    std::deque<Answer> answers;
    std::optional<int64_t> answersUntil;  // while the first answer is a CompletionFor
  };
  static bool take(std::map<std::string, int>& counts, const std::string& device);

  std::vector<Script> scripts_;
  std::map<std::string, int> open_failures_;
  std::map<std::string, int> ioctl_failures_;
  std::map<uint32_t, bool> paths_;
  int64_t silent_until_ = INT64_MIN;
  int64_t not_now_until_ = INT64_MIN;
  uint8_t not_now_code_ = 0;
  int64_t silence_cost_ms_ = 0;
  std::vector<int64_t> me_latencies_ms_;
  size_t next_me_latency_ = 0;
  int sdr_cancels_ = 0;
  int sdr_cancels_after_ = 0;
  std::map<std::string, int> set_claims_;
};

}  // namespace sim
