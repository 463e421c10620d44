#include "engine/startup_question.h"

#include "engine/engine_log.h"
#include "platform/clock.h"

namespace engine {

Heard askUntilHeard(const char* question, StartupAsk ask) {
  for (int asked = 1;; ++asked) {
    putLogf(question, __LINE__, "***** %s() *****", question);
    const Heard heard = ask(question);
    if (heard != Heard::Nothing) return heard;
    if (asked == kStartupAsks) {
      putLogf(question, __LINE__, "No answer from the BMC to %d askings: given up", asked);
      return heard;
    }
    putLogf(question, __LINE__, "No answer from the BMC: asked again in %u ms", kStartupPauseMs);
    platform::clock::sleep_ms(kStartupPauseMs);
  }
}

}  // namespace engine
