#pragma once
// The knobs as words, for `bmcsim ctl` and the daemon's control device (docs/simulator.md).
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

class Simulator;

// The device through which `bmcsim ctl` reaches a running daemon.
inline constexpr const char* kControlDevice = "BMCSIMCTL";
inline constexpr uint32_t kControlCode = 1;

// Runs one control command; returns its output text. Throws std::invalid_argument with a
// message for a command that cannot be understood.
std::string run_control(Simulator& sim, const std::vector<std::string>& words);

// The words travel separated by line feeds.
std::string join_words(const std::vector<std::string>& words);
std::vector<std::string> split_words(const std::string& text);

}  // namespace sim
