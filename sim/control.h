#pragma once
// The knobs as words, for `bmcsim ctl` and the daemon's control device (docs/simulator.md).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

class Simulator;

// The device through which `bmcsim ctl` reaches a running daemon.
inline constexpr const char* kControlDevice = "BMCSIMCTL";
inline constexpr uint32_t kControlCode = 1;

// The largest answer of the control device: a status byte and the output text.
inline constexpr uint32_t kControlReplySize = 1u << 20;
inline constexpr size_t kControlTextLimit = kControlReplySize - 1;

// Runs one control command; returns its output text. Throws std::invalid_argument with a
// message for a command that cannot be understood.
std::string run_control(Simulator& sim, const std::vector<std::string>& words);

// `journal` through the control device: the journal may be larger than one answer, so it is read
// in parts with "journal-from NUMBER", whose answer is the number to ask for next on a line of its
// own, then the lines of the entries from NUMBER on that fit kControlTextLimit (at least one;
// none when none is left).
std::string read_journal(const std::function<std::string(const std::vector<std::string>&)>& ask);

// The words travel separated by line feeds.
std::string join_words(const std::vector<std::string>& words);
std::vector<std::string> split_words(const std::string& text);

}  // namespace sim
