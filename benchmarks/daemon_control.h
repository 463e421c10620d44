#pragma once
// The control device of the simulator daemon bmcsim (docs/simulator.md), as the benchmarks that
// run the daemon use it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "sim/control.h"

namespace bench {

// The daemon's output for a control command it took; nothing for one it refused or never got.
inline std::optional<std::string> ask_daemon(const std::vector<std::string>& words) {
  const std::string command = sim::join_words(words);
  platform::device::Handle h = platform::device::open(sim::kControlDevice);
  std::vector<uint8_t> reply(sim::kControlReplySize);
  uint32_t got = 0;
  if (!h.ioctl(sim::kControlCode, command.data(), static_cast<uint32_t>(command.size()),
               reply.data(), static_cast<uint32_t>(reply.size()), &got) ||
      got == 0 || reply[0] != 1) {
    return std::nullopt;
  }
  return std::string(reply.begin() + 1, reply.begin() + got);
}

// Whether the daemon took a control command.
inline bool control(const std::vector<std::string>& words) { return ask_daemon(words).has_value(); }

// The machine as its profile describes it, answering again: no silence, no knob.
inline void machine_as_profiled() {
  control({"reset", "0"});
  control({"clear"});
}

}  // namespace bench
