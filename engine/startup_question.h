#pragma once
// The questions the initialisation asks the BMC about the machine. Only the BMC's own word
// decides one (engine/reply_length.h). The request layer asks a lost answer again at once, so a
// BMC silent for a moment (restarting its IPMI service, or dropping requests under load) would
// leave a question unanswered within no measurable time: such a question is asked again after a
// pause, and what it decides holds for the life of the process only once the BMC has spoken.
#include <cstdint>

#include "engine/reply_length.h"

namespace engine {

// Times a question is asked, and the pause before each new asking: together they ride out a
// silence of a few seconds.
inline constexpr int kStartupAsks = 5;
inline constexpr uint32_t kStartupPauseMs = 1000;

// One asking: sends the question's requests and decides from the BMC's word (Answered or
// Refused); on Nothing it decides nothing. `question` names it in the lines it logs.
using StartupAsk = Heard (*)(const char* question);

// Logs the question's entry line and asks, until the BMC gives its word or kStartupAsks askings
// went unanswered; what was heard last. `question` is the export that asks it.
Heard askUntilHeard(const char* question, StartupAsk ask);

// An export's result for a question: 0 when the BMC answered, -1 when it refused or never
// answered.
constexpr int answeredResult(Heard heard) { return heard == Heard::Answered ? 0 : -1; }

}  // namespace engine
