#pragma once
// A simulated machine under the engine for tests: the simulator with one of its profiles (or
// a profile changed for the test), reached through the request layer's transport, and its
// journal read as the requests that were sent.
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
  // The BMC falls silent for ms of platform::clock just before the request layer's request
  // number n (0: its first) reaches it.
  void silenceBefore(size_t n, int64_t ms);

 private:
  std::unique_ptr<sim::Simulator> sim_;
  FakeTransport transport_;
  std::optional<std::pair<size_t, int64_t>> silence_;
};

// A machine of a shipped profile or, with a patch (JSON members), of that profile with the patch
// merged over it, written into profilesDir under a name of its own.
std::unique_ptr<SimMachine> makeMachine(const std::string& profile, const std::string& patch = {},
                                        const std::string& profilesDir = {});

}  // namespace engine_testing
