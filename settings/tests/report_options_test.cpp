/*
 * These tests drive the command-line analysis of the report options and the support check that
 * runs before it. A case picks a machine, lets check_SupportData mark the sections that machine
 * lacks, then passes an argument list to check_ArgumentAnalysis and compares the result code and
 * the eight section flags. The machine information is global to the engine, so it is set up afresh
 * for each case.
 */
#include "settings/report_options.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/machine_info.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/tests/report_test_support.h"

namespace {

// Section flags in the order u n a s e c m t.
using Flags = std::array<int32_t, 8>;

// Follows the letter order of Flags, not a severity or print order, so a row such as {1, 1, 0,
// ...} reads as u and n chosen.
Flags flags(const ReportOptionRec& rec) {
  return {rec.sectionUser, rec.sectionNetwork, rec.sectionAlert, rec.sectionSystemOperation,
          rec.sectionEco,  rec.sectionControl, rec.sectionMisc,  rec.sectionBattery};
}

enum class Machine { AllSupported, NoBattery, Blade };

// Clears the shared record first, so that a mark left by an earlier case cannot reach the next
// one. It must run before check_SupportData.
void make_machine(Machine machine) {
  engine::clearMachineInfo();
  engine::MachineInfo& info = engine::machineInfo();
  info.deviceId = machine == Machine::Blade ? 0x89 : 0x88;
  info.unsupported.Battery = machine == Machine::NoBattery ? 1 : 0;
}

// The argv entries point into the by-value `args`, so they live only for this call. The list has
// no null entry at its end; the count passed is its only bound.
int analyse(ReportOptionRec& rec, std::vector<std::string> args) {
  args.insert(args.begin(), "bmcreport");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return check_ArgumentAnalysis(&rec, static_cast<int>(argv.size()), argv.data());
}

class ReportOptionsTest : public testing::Test {
 protected:
  ReportOptionsTest() { report_test::use_engine_log(sysroot_.file("BMC_Access.txt")); }
  testing_support::TempSysroot sysroot_;
};

TEST_F(ReportOptionsTest, CommandLines) {
  constexpr int32_t X = -1;  // not supported
  struct Case {
    std::vector<std::string> args;
    Machine machine;
    int result;
    Flags expected;
  };
  // Results are 0 for chosen sections, 1 for -mon, 6 for help, 7 for version and -1 for a rejected
  // line. When help and version both appear, the first one wins: "-v -h" gives 7.
  const Case cases[] = {
      {{}, Machine::AllSupported, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
      {{}, Machine::NoBattery, 0, {1, 1, 1, 1, 1, 1, 1, X}},
      {{}, Machine::Blade, 0, {1, 1, 1, 1, X, 1, 1, 1}},
      {{"-bmc"}, Machine::AllSupported, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
      {{"-bmc", "-o"}, Machine::NoBattery, 0, {1, 1, 1, 1, 1, 1, 1, X}},
      {{"-o", "-bmc", "un"}, Machine::AllSupported, 0, {1, 1, 0, 0, 0, 0, 0, 0}},
      {{"-bmc", "acemnstu"}, Machine::AllSupported, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
      {{"-bmc", "un", "-bmc"}, Machine::AllSupported, 0, {1, 1, 0, 0, 0, 0, 0, 0}},
      // A letter of an unsupported section fails; the letters before it stay set.
      {{"-bmc", "ut"}, Machine::NoBattery, -1, {1, 0, 0, 0, 0, 0, 0, X}},
      {{"-bmc", "e"}, Machine::Blade, -1, {0, 0, 0, 0, X, 0, 0, 0}},
      {{"-bmc", "x"}, Machine::AllSupported, -1, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{"-bmc", "U"}, Machine::AllSupported, -1, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{"-bmc", ""}, Machine::AllSupported, -1, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{"-mon"}, Machine::AllSupported, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{"-mon", "-o"}, Machine::NoBattery, 1, {0, 0, 0, 0, 0, 0, 0, X}},
      {{"-mon", "-bmc"}, Machine::AllSupported, -1, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{"-bmc", "un", "-mon"}, Machine::AllSupported, -1, {0, 0, 0, 0, 0, 0, 0, 0}},
      // "-o" takes no value: a file name after it is an unknown argument.
      {{"-o", "report.txt"}, Machine::AllSupported, -1, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{"-x"}, Machine::AllSupported, -1, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{"-BMC"}, Machine::AllSupported, -1, {0, 0, 0, 0, 0, 0, 0, 0}},
      // Help and version are found before anything is checked.
      {{"bogus", "-h"}, Machine::AllSupported, 6, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{"-mon", "-bmc", "-v"}, Machine::AllSupported, 7, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{"-v", "-h"}, Machine::AllSupported, 7, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{"-bmc", "-h", "-v"}, Machine::AllSupported, 6, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " '" + a + "'";
    SCOPED_TRACE(line);
    make_machine(c.machine);
    ReportOptionRec rec;
    std::memset(&rec, 0, sizeof rec);
    // A pattern other than zero shows both a write and a clearing of the field.
    std::memset(rec.toolData, 0x5A, sizeof rec.toolData);
    check_SupportData(&rec);
    EXPECT_EQ(analyse(rec, c.args), c.result);
    EXPECT_EQ(flags(rec), c.expected);
    for (char byte : rec.toolData) ASSERT_EQ(byte, 0x5A) << "the tool's own field is untouched";
  }
}

TEST_F(ReportOptionsTest, SupportMarksOnlyTheEcoAndBatterySections) {
  struct Case {
    Machine machine;
    uint32_t nodeManagerUnsupported;
    int32_t eco;
    int32_t battery;
  };
  const Case cases[] = {
      {Machine::AllSupported, 0, 0, 0},
      {Machine::AllSupported, 1, -1, 0},
      {Machine::Blade, 0, -1, 0},
      {Machine::NoBattery, 0, 0, -1},
  };
  for (const Case& c : cases) {
    make_machine(c.machine);
    engine::machineInfo().unsupported.NodeManager = c.nodeManagerUnsupported;
    ReportOptionRec rec;
    std::memset(&rec, 0, sizeof rec);
    // Starting values are the opposite of what a supported machine gets: eco goes from 1 to 0 and
    // battery from -1 to 0, while the user flag must keep its 1.
    rec.sectionEco = 1;
    rec.sectionBattery = -1;
    rec.sectionUser = 1;
    check_SupportData(&rec);
    EXPECT_EQ(flags(rec), (Flags{1, 0, 0, 0, c.eco, 0, 0, c.battery}));
  }
}

TEST_F(ReportOptionsTest, EveryArgumentIsLogged) {
  ReportOptionRec rec = {};
  analyse(rec, {"-bmc", "un"});
  EXPECT_EQ(report_test::engine_log_messages(sysroot_.file("BMC_Access.txt")),
            "argv[0]:bmcreport\nargv[1]:-bmc\nargv[2]:un\n");
}

}  // namespace
