// The Battery Controller Configuration section of the configuration report.
#include "engine/battery.h"
#include "settings/report_section_text.h"
#include "settings/report_sections.h"

// Reads the controller's settings into a zeroed record and prints them in one go. A failed read
// ends the section with an error line before the heading is written.
extern "C" int get_bmcOutputDataBattery(FILE* out) {
  using report_sections::field;
  using report_sections::switch_word;
  report_sections::SectionWriter section(out, "Battery Controller Configuration");
  BatteryControllerSettingRec rec{};
  if (get_BatteryController(&rec) != 0)
    return section.fail("get_bmcOutputDataBattery", "Battery error.");
  section.heading("Battery Controller Configuration");
  // This switch and the boot one are stored inverted, 0 for on, hence switch_word; the times are
  // plain numbers in seconds.
  section.line("Shutdown at power lost", switch_word(rec.shutdownOff));
  section.line("Shutdown delay time (seconds)", field(rec.shutdownDelay));
  section.line("Battery turn off delay time (seconds)", field(rec.turnOffDelay));
  section.line("Boot after power recovery", switch_word(rec.bootOff));
  section.line("Boot timeout after DC-ON (seconds)", field(rec.bootTimeout));
  return section.finish();
}
