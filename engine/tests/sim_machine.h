#pragma once
// A simulated machine under the engine for tests: the simulator with one of its profiles (or
// a profile changed for the test), reached through the request layer's transport, and its
// journal read as the requests that were sent.
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/tests/fake_transport.h"
#include "sim/simulator.h"

namespace engine_testing {

// Writes a profile into dir: the shipped profile base with patch (JSON text) merged over it,
// objects member by member. Returns dir, to pass as the profiles folder.
std::string writeProfile(const std::string& dir, const std::string& name, const std::string& base,
                         const std::string& patch);

class SimMachine {
 public:
  explicit SimMachine(const std::string& profile, const std::string& profilesDir = {});

  sim::Simulator& sim() { return *sim_; }
  // The IPMI requests that reached the BMC with this NetFn and command, in order.
  std::vector<std::vector<uint8_t>> requestsOf(uint8_t netfn, uint8_t cmd) const;
  size_t requestCount() const;
  // What the request layer has sent to the machine, in order (bridged Send Messages go around
  // it).
  const std::vector<Sent>& requestLayerSent() const { return transport_.sent(); }
  // The BMC falls silent (or answers busy to every request of the request layer) for ms of
  // platform::clock just before the request layer's request number n (0: its first) reaches it.
  void silenceBefore(size_t n, int64_t ms);
  void busyBefore(size_t n, int64_t ms);
  // When (monotonic ms) the silence or the busy spell began; none before it has.
  std::optional<int64_t> faultBegan() const { return faultBegan_; }
  // A request the BMC leaves unanswered is answered "timeout" (0xC3), as the WMI transport and
  // the kernel driver answer one, rather than failed by the transport.
  void answerSilenceAsTimeout() { silenceAsTimeout_ = true; }

 private:
  enum class Fault { Silent, Busy };
  struct Planned {
    size_t before;
    int64_t ms;
    Fault fault;
  };
  void plan(Planned planned);

  std::unique_ptr<sim::Simulator> sim_;
  FakeTransport transport_;
  std::optional<Planned> planned_;
  std::optional<int64_t> faultBegan_;
  int64_t busyUntil_ = INT64_MIN;
  bool silenceAsTimeout_ = false;
};

// A machine of a shipped profile or, with a patch (JSON members), of that profile with the patch
// merged over it, written into profilesDir under a name of its own.
std::unique_ptr<SimMachine> makeMachine(const std::string& profile, const std::string& patch = {},
                                        const std::string& profilesDir = {});

}  // namespace engine_testing
