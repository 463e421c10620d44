#pragma once
// The simulated machine as one object: a profile, its BMC with the management engine, the
// drivers, the knobs and the request journal. Constructed, it serves its devices (in process
// by default, so every test of the system can use it); destroyed, it stops serving them.
//
//   sim::Simulator machine("standard");
//   machine.script_completion_codes(0x06, 0x01, {}, {0xC0, 0xC0});
//   ... code under test opens "IPMIDEV" ...
//   EXPECT_EQ(machine.journal().size(), 3u);
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device.h"
#include "sim/bmc.h"
#include "sim/drivers.h"
#include "sim/journal.h"
#include "sim/knobs.h"
#include "sim/profile.h"
#include "sim/state_store.h"

namespace sim {

class Simulator {
 public:
  struct Options {
    std::string profiles_dir;  // empty: default_profiles_dir()
    bool in_process = true;    // serve through the in-process device table
    bool sockets = false;      // serve the sockets $HALWICK_SYSROOT/devices/NAME
  };

  // Throws std::runtime_error when the profile cannot be loaded.
  explicit Simulator(const std::string& profile);
  Simulator(const std::string& profile, const Options& options);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // $BMCSIM_PROFILES when set, else the profiles folder of the source tree.
  static std::string default_profiles_dir();
  // The devices a simulated machine serves (those its profile lacks refuse to open).
  static const std::vector<std::string>& device_names();

  const Profile& profile() const { return profile_; }
  // False when a socket could not be served (another server holds it).
  bool serving() const { return serving_; }

  std::vector<JournalEntry> journal() const;
  // The entries numbered from `from` on (Journal::entries_from).
  std::vector<JournalEntry> journal_from(uint64_t from, uint64_t& first) const;
  void clear_journal();

  // Knobs (docs/simulator.md).
  void script(Target target, const Match& match, std::vector<Answer> answers);
  // The next requests matching NetFn, command and leading data bytes get these completion
  // codes, one per request; 0 lets the BMC answer as usual.
  void script_completion_codes(uint8_t netfn, uint8_t cmd, std::vector<uint8_t> lead,
                               const std::vector<uint8_t>& codes, Target target = Target::Bmc);
  void fail_open(const std::string& device, int times = -1);
  void fail_ioctl(const std::string& device, int times = -1);
  void set_path_answers(uint32_t code, bool answers);
  void begin_reset(int64_t duration_ms);
  // For duration_ms of platform::clock every request to the BMC is answered `code` ("not now":
  // 0xD2, 0xCE, 0xC0), as a BMC just restarted answers; 0 ms ends it at once.
  void answer_not_now(int64_t duration_ms, uint8_t code);
  // A request that the BMC leaves unanswered (a dropped reply, the reset window) fails only after
  // this many milliseconds of platform::clock, as a driver gives it up after its timeout; 0, the
  // default, fails it at once. The wait holds no lock: other requests are answered meanwhile.
  void set_silence_cost(int64_t ms);
  // Milliseconds of platform::clock before a bridged answer reaches the receive queue; with a
  // list, each Send Message takes the next latency, the list starting over after its end.
  void set_me_latency(int64_t ms);
  // A latency no exchange waits out: the engine is silent until the latency is set again.
  static constexpr int64_t kSilentEngineMs = 24LL * 60 * 60 * 1000;
  // After `after` reservations granted as usual, the next n SDR reservations are cancelled at
  // once by another host's reservation.
  void cancel_sdr_reservations(int n, int after = 0);
  void set_me_latencies(std::vector<int64_t> ms);
  // Another session waits for the set in progress of a parameter group ("pef", "lan.CH",
  // "boot") and takes it as the host's set is released (set complete, or abandoned), the next
  // n times (n < 0: every time, until cleared); it holds it until it is abandoned in turn.
  void claim_set_in_progress(const std::string& group, int n = 1);
  void clear_knobs();

  WatchdogRecord watchdog() const;
  // The configuration block of a kind as the BMC holds it (empty when the machine has none).
  std::string held_document(uint8_t kind) const;

  // What both transports call: one control request, and one open.
  platform::device::IoctlReply control(const std::string& device, uint32_t code,
                                       const std::vector<uint8_t>& input, uint32_t output_size);
  bool open(const std::string& device);
  // Requests waiting out a silence fail now, and later ones at once: for a simulator that stops
  // serving, whose servers wait for the requests they are answering (the destructor calls it).
  void end_silence_waits() { waits_ended_ = true; }

 private:
  // silent: the BMC took the request and answered nothing.
  platform::device::IoctlReply answer(const std::string& device, uint32_t code,
                                      const std::vector<uint8_t>& input, uint32_t output_size,
                                      bool& silent);
  void wait_out_silence(int64_t ms) const;
  static platform::device::IoctlReply refused(const std::string& device,
                                              const platform::device::IoctlReply& reply);

  mutable std::mutex mutex_;
  Profile profile_;
  StateStore state_;
  Knobs knobs_;
  Journal journal_;
  Bmc bmc_;
  bool in_process_ = false;
  bool serving_ = true;
  std::atomic<bool> waits_ended_{false};
  std::vector<std::unique_ptr<platform::device::SocketServer>> servers_;
};

}  // namespace sim
