// The Miscellaneous section of the configuration report: SEL, power and management switches.
#include "settings/engine_calls.h"
#include "settings/report_section_text.h"
#include "settings/report_sections.h"
#include "settings/settings_exchange.h"

namespace {

using report_sections::switch_word;
using report_sections::word;

// The position in the list is the stored value, so 2 reads as overwriting the oldest entries.
constexpr const char* kSelFullWords[] = {"Stop logging SEL", "Clear all SEL",
                                         "Overwrite oldest SEL"};
constexpr const char* kAcLinkWords[] = {"Stay Off", "Last State", "Power On"};
// In randomDelay this value means that the machine has no such setting, next to the usual 0 for
// on.
constexpr int32_t kRandomDelayUnsupported = -2;

}  // namespace

extern "C" int get_bmcOutputDataMisc(FILE* out) {
  report_sections::SectionWriter section(out, "Miscellaneous");
  BmcMiscRec rec{};
  if (get_bmcMisc(&rec) != 0) return section.fail("get_bmcOutputDataMisc", "Miscellaneous error.");

  section.heading("Miscellaneous");
  section.line("Behavior when SEL repository is full", word(kSelFullWords, rec.fullBehavior));
  // With standby power saving on the machine always powers on when AC comes back.
  section.line("AC-Link", rec.standbyPwSv != 0 ? word(kAcLinkWords, rec.acLink) : "Power On");
  // Blades get neither of the two delay lines. On other machines an unsupported random delay drops
  // its own line, but the delay time is still printed.
  if (settings::engine().is_Blade() == 0) {
    if (rec.randomDelay != kRandomDelayUnsupported)
      section.line("Random Delay Time", switch_word(rec.randomDelay));
    section.line("Delay Time (seconds)", report_sections::field(rec.delay));
  }
  section.line("Platfrom Event Filter", switch_word(rec.pefOff));
  section.line("CORVANE Management", switch_word(rec.valid));
  section.line("Redirection", switch_word(rec.redirValid));
  return section.finish();
}
