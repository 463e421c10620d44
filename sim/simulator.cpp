/*
 * Serves the simulated devices and puts each request through one path. The constructor gives every
 * device name a handler and an opener, which end in control() and open(). control() holds the
 * mutex while it applies the knobs, gets the answer, settles the state change and writes the
 * journal, then waits out a silence with the mutex free. The knob and journal methods take the
 * same mutex, so they fall between requests and never inside one.
 */
#include "sim/simulator.h"

#include <algorithm>
#include <cstdlib>

#include "platform/clock.h"
#include "sim/handlers.h"

namespace sim {

namespace dev = platform::device;

namespace {

std::string profiles_dir_of(const Simulator::Options& options) {
  return options.profiles_dir.empty() ? Simulator::default_profiles_dir() : options.profiles_dir;
}

}  // namespace

std::string Simulator::default_profiles_dir() {
  const char* env = std::getenv("BMCSIM_PROFILES");
  if (env != nullptr && env[0] != '\0') return env;
  return BMCSIM_PROFILE_DIR;
}

const std::vector<std::string>& Simulator::device_names() {
  static const std::vector<std::string> names = {"IPMIDEV", "SMBIOS", "KORCTRL", "WDTDEV"};
  return names;
}

Simulator::Simulator(const std::string& profile) : Simulator(profile, Options{}) {}

// Members are built in the order the class declares them, so the profile, state and knobs exist
// when bmc_ is given them. A profile that fails to load throws here, before any device is served.
Simulator::Simulator(const std::string& profile, const Options& options)
    : profile_(Profile::load(profile, profiles_dir_of(options))),
      state_(profile),
      bmc_(profile_, state_, knobs_) {
  for (const auto& name : device_names()) {
    // The handlers keep a pointer to this object, so it must not move, and the destructor has to
    // stop the serving before the members go.
    auto handler = [this, name](uint32_t code, const std::vector<uint8_t>& in, uint32_t size) {
      return control(name, code, in, size);
    };
    auto opener = [this, name] { return open(name); };
    if (options.in_process) dev::serve_in_process(name, handler, opener);
    if (options.sockets) {
      servers_.push_back(
          std::make_unique<dev::SocketServer>(name, handler, opener, dev::Calls::Concurrent));
      // One socket that does not listen makes this false for good, whatever the later ones do.
      serving_ = serving_ && servers_.back()->listening();
    }
  }
  in_process_ = options.in_process;
}

Simulator::~Simulator() {
  // Must come before the stops, which wait for requests still being answered; a long silence would
  // hold them up.
  end_silence_waits();
  for (auto& server : servers_) server->stop();
  if (in_process_) {
    for (const auto& name : device_names()) dev::stop_serving_in_process(name);
  }
}

std::vector<JournalEntry> Simulator::journal() const {
  std::lock_guard lock(mutex_);
  return journal_.entries();
}

std::vector<JournalEntry> Simulator::journal_from(uint64_t from, uint64_t& first) const {
  std::lock_guard lock(mutex_);
  return journal_.entries_from(from, first);
}

void Simulator::clear_journal() {
  std::lock_guard lock(mutex_);
  journal_.clear();
}

void Simulator::script(Target target, const Match& match, std::vector<Answer> answers) {
  std::lock_guard lock(mutex_);
  knobs_.script(target, match, std::move(answers));
}

// Codes {0xC0, 0} make the first matching request answer 0xC0 and the second answer normally. No
// lock is taken here because script() takes it, and a std::mutex cannot be locked twice by one
// thread.
void Simulator::script_completion_codes(uint8_t netfn, uint8_t cmd, std::vector<uint8_t> lead,
                                        const std::vector<uint8_t>& codes, Target target) {
  std::vector<Answer> answers;
  for (uint8_t c : codes) answers.push_back(c == 0 ? Answer::normal() : Answer::completion(c));
  script(target, Match{netfn, cmd, std::move(lead)}, std::move(answers));
}

void Simulator::fail_open(const std::string& device, int times) {
  std::lock_guard lock(mutex_);
  knobs_.fail_open(device, times);
}

void Simulator::fail_ioctl(const std::string& device, int times) {
  std::lock_guard lock(mutex_);
  knobs_.fail_ioctl(device, times);
}

void Simulator::set_path_answers(uint32_t code, bool answers) {
  std::lock_guard lock(mutex_);
  knobs_.set_path_answers(code, answers);
}

void Simulator::begin_reset(int64_t duration_ms) {
  std::lock_guard lock(mutex_);
  bmc_.begin_reset(duration_ms);
}

void Simulator::answer_not_now(int64_t duration_ms, uint8_t code) {
  std::lock_guard lock(mutex_);
  // The duration becomes a deadline on the monotonic clock, counted from this call.
  knobs_.not_now_until(platform::clock::monotonic_ms() + duration_ms, code);
}

void Simulator::set_silence_cost(int64_t ms) {
  std::lock_guard lock(mutex_);
  knobs_.set_silence_cost(ms);
}

void Simulator::set_me_latency(int64_t ms) { set_me_latencies({ms}); }

void Simulator::set_me_latencies(std::vector<int64_t> ms) {
  std::lock_guard lock(mutex_);
  knobs_.set_me_latencies(std::move(ms));
}

void Simulator::cancel_sdr_reservations(int n, int after) {
  std::lock_guard lock(mutex_);
  knobs_.cancel_sdr_reservations(n, after);
}

void Simulator::claim_set_in_progress(const std::string& group, int n) {
  std::lock_guard lock(mutex_);
  knobs_.claim_set_in_progress(group, n);
}

void Simulator::clear_knobs() {
  std::lock_guard lock(mutex_);
  knobs_.clear();
}

WatchdogRecord Simulator::watchdog() const {
  std::lock_guard lock(mutex_);
  return watchdog_record(state_);
}

std::string Simulator::held_document(uint8_t kind) const {
  std::lock_guard lock(mutex_);
  // The sim:: is needed: the bare name would find this method, not the free function.
  return sim::held_document(profile_, state_, kind);
}

bool Simulator::open(const std::string& device) {
  std::lock_guard lock(mutex_);
  // A device the profile lacks is refused first, without using up a scripted open failure.
  if (!driver_present(profile_, device)) return false;
  return !knobs_.take_open_failure(device);
}

dev::IoctlReply Simulator::control(const std::string& device, uint32_t code,
                                   const std::vector<uint8_t>& input, uint32_t output_size) {
  dev::IoctlReply reply;
  int64_t silence_ms = 0;
  {
    std::lock_guard lock(mutex_);
    output_size = std::min(output_size, reply_limit(device));
    // Everything the request writes to the state up to end_change() is kept or taken back as one.
    state_.begin_change();
    bool silent = false;
    if (!knobs_.take_ioctl_failure(device)) {
      reply = answer(device, code, input, output_size, silent);
    }
    // Comes after the answer, because only now is it known whether its writes were stored. A
    // failed one replaces an answer that may already report success.
    if (!state_.end_change()) reply = refused(device, reply);
    // As a driver does, an answer that does not fit the caller's buffer fails; none is cut.
    if (reply.output.size() > output_size) reply.ok = false;
    // Done before the journal entry, so that the journal shows what the caller receives.
    if (!reply.ok) reply.output.clear();
    journal_.add({device, code, input, reply.ok, reply.output});
    // The cost is read under the lock, but the wait happens after it.
    if (silent) silence_ms = knobs_.silence_cost();
  }
  // Outside the lock: other clients are answered while this one waits.
  wait_out_silence(silence_ms);
  return reply;
}

// In steps, so that a simulator that stops serving need not wait for the rest.
void Simulator::wait_out_silence(int64_t ms) const {
  constexpr int64_t kStepMs = 100;
  // A silence of 250 ms sleeps 100, 100 and 50; 0 does not sleep at all.
  for (int64_t left = ms; left > 0 && !waits_ended_; left -= kStepMs) {
    platform::clock::sleep_ms(static_cast<uint32_t>(std::min(left, kStepMs)));
  }
}

// A change that did not reach the state file is refused: an IPMI request answers "out of
// space" with no data, a driver's control request fails.
dev::IoctlReply Simulator::refused(const std::string& device, const dev::IoctlReply& reply) {
  // An answer needs its first two bytes to carry over in front of the completion code; a failed or
  // shorter one becomes a plain failure.
  if (device != "IPMIDEV" || !reply.ok || reply.output.size() < 2) return {};
  return {true, {reply.output[0], reply.output[1], cc::kOutOfSpace}};
}

dev::IoctlReply Simulator::answer(const std::string& device, uint32_t code,
                                  const std::vector<uint8_t>& input, uint32_t output_size,
                                  bool& silent) {
  if (device == "IPMIDEV") {
    auto out = bmc_.request(code, input);
    silent = out.silent;
    // The request fails for the caller, while silent, already set, tells control() whether to
    // wait.
    if (!out.reply) return {};
    return {true, std::move(*out.reply)};
  }
  if (device == "SMBIOS") return smbios_request(profile_, code, output_size);
  if (device == "KORCTRL") return led_status_request(profile_, code, output_size);
  if (device == "WDTDEV") return watchdog_request(state_, code, input);
  return {};
}

}  // namespace sim
