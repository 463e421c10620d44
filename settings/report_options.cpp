/*
 * Turns the command line into a report choice and a set of section flags, kept in one record that
 * the three entry points share. check_SupportData has to run before the parser, because it
 * overwrites the ECO and battery flags with 0 or -1 and would wipe a choice already made. The
 * parser hands the letters after -bmc to check_OptionArg, which refuses a flag at -1.
 */
#include "settings/report_options.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "engine/engine_log.h"
#include "engine/machine_info.h"

namespace {

constexpr std::string_view kLetters = "acemnstu";

// The flag of each letter of kLetters, in order.
int32_t* flag_of_letter(ReportOptionRec* rec, size_t index) {
  // Entries pair with kLetters by position. The assertion checks only the count, so reorder both
  // together.
  int32_t* flags[] = {&rec->sectionAlert,   &rec->sectionControl, &rec->sectionEco,
                      &rec->sectionMisc,    &rec->sectionNetwork, &rec->sectionSystemOperation,
                      &rec->sectionBattery, &rec->sectionUser};
  static_assert(std::size(flags) == kLetters.size());
  return flags[index];
}

bool is(const char* arg, const char* option) {
  return arg != nullptr && std::strcmp(arg, option) == 0;
}

bool appears(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; ++i) {
    if (is(argv[i], option)) return true;
  }
  return false;
}

}  // namespace

extern "C" {

int check_OptionArg(ReportOptionRec* rec, const char* letters) {
  if (rec == nullptr || letters == nullptr) return -1;
  // Starting at -1 refuses an empty text. The results 0 and -1 equal kReportArgsBmc and
  // kReportArgsInvalid, so the parser can use them directly.
  int result = -1;
  for (const char* c = letters; *c != '\0'; ++c) {
    const size_t index = kLetters.find(*c);
    if (index == std::string_view::npos || *flag_of_letter(rec, index) == -1) return -1;
    *flag_of_letter(rec, index) = 1;
    result = 0;
  }
  return result;
}

int check_ArgumentAnalysis(ReportOptionRec* rec, int argc, char** argv) {
  if (argv == nullptr) argc = 0;
  for (int i = 0; i < argc; ++i) ENGINE_LOG("argv[%d]:%s", i, argv[i] ? argv[i] : "");

  // Runs before the null check on rec, so help and version work without a record.
  for (int i = 1; i < argc; ++i) {
    if (is(argv[i], "-h")) return kReportArgsHelp;
    if (is(argv[i], "-v")) return kReportArgsVersion;
  }
  if (rec == nullptr) return kReportArgsInvalid;
  if (appears(argc, argv, "-bmc") && appears(argc, argv, "-mon")) return kReportArgsInvalid;

  int result = kReportArgsBmc;
  for (int i = 1; i < argc; ++i) {
    if (is(argv[i], "-o")) continue;  // carries no value: the next argument is examined itself
    if (is(argv[i], "-bmc")) {
      // An argument starting with a dash is not taken as letters: in "-bmc -o" the -o is left for
      // the next round. An empty argument is taken and makes the command line invalid.
      if (i + 1 < argc && argv[i + 1] != nullptr && argv[i + 1][0] != '-') {
        result = check_OptionArg(rec, argv[++i]);
      }
    } else if (is(argv[i], "-mon")) {
      result = kReportArgsMonitoring;
    } else {
      result = kReportArgsInvalid;
    }
    if (result == kReportArgsInvalid) return kReportArgsInvalid;
  }
  if (result == kReportArgsMonitoring) return kReportArgsMonitoring;

  bool any = false;
  for (size_t i = 0; i < kLetters.size(); ++i) any = any || *flag_of_letter(rec, i) == 1;
  // A flag already at 1 on entry counts as a choice, so the caller must clear the flags first.
  if (!any) {
    for (size_t i = 0; i < kLetters.size(); ++i) {
      int32_t* flag = flag_of_letter(rec, i);
      if (*flag != -1) *flag = 1;
    }
  }
  return kReportArgsBmc;
}

void check_SupportData(ReportOptionRec* rec) {
  if (rec == nullptr) return;
  rec->sectionEco = (is_Blade() == 1 || is_NodeManager() == 0) ? -1 : 0;
  rec->sectionBattery = is_Battery() == 1 ? 0 : -1;
}

}  // extern "C"
