// The ECO section of the configuration report: the node manager's power policies.
#include "engine/machine_info.h"
#include "engine/node_manager.h"
#include "settings/report_section_text.h"
#include "settings/report_sections.h"

namespace {

// Not inverted: 1 = the machine shuts down.
constexpr const char* kShutdownWords[] = {"Disable", "Enable"};
// Indexed by coresMode: 0 is performance, 1 is power.
constexpr const char* kPerformanceWords[] = {"Performance Optimized", "Power Optimized"};

}  // namespace

extern "C" int get_bmcOutputDataEco(FILE* out) {
  using report_sections::field;
  using report_sections::switch_word;
  using report_sections::word;
  report_sections::SectionWriter section(out, "ECO");
  NodeManagerPowerRec rec{};
  // The power data is requested only after the support check has answered 0; if either call fails,
  // the section consists of the error line.
  if (get_EcoSupportInfo() != 0 || get_NodeManagerPowerInfo(&rec) != 0)
    return section.fail("get_bmcOutputDataEco", "Eco error.");

  section.heading("ECO");
  // A policy the node manager does not hold shows as disabled, with no values.
  const bool pa = rec.paMissing == 0;
  // Missing and off are different states: a missing policy shows "Disable" and empty values, while
  // one that is held but switched off still shows its threshold and times.
  section.line("Aggressive Mode", pa ? switch_word(rec.paOff) : "Disable");
  section.line("Power Threshold(Pa) (watts)", pa ? field(rec.paPower) : "");
  section.line("Correction time limit(Pa) (seconds)", pa ? field(rec.paTime) : "");
  // Uses the word list instead of switch_word because this value is not inverted; switch_word
  // would turn the answer round.
  section.line("Shutdown System", pa ? word(kShutdownWords, rec.paShutdown) : "");
  const bool pn = rec.pnMissing == 0;
  section.line("Non-Aggressive Mode", pn ? switch_word(rec.pnOff) : "Disable");
  section.line("Power Threshold(Pn) (watts)", pn ? field(rec.pnPower) : "");
  section.line("Correction time limit(Pn) (seconds)", pn ? field(rec.pnTime) : "");
  if (is_SafePowerCapping() == 1)
    section.line("Safe Power Capping",
                 rec.safeCapMissing != 0 ? "Disable" : switch_word(rec.safeCapOff));
  // The boot lines appear only on machines that have the feature. If the policy is missing there,
  // the lines stay, with "Disable" and empty values.
  if (is_BootTime() == 1) {
    const bool cores = rec.coresMissing == 0;
    section.line("Boot Time Configuration", cores ? switch_word(rec.coresOff) : "Disable");
    section.line("Performance Mode", cores ? word(kPerformanceWords, rec.coresMode) : "");
    section.line("Disable CPU Cores", cores ? field(rec.cores) : "");
  }
  return section.finish();
}
