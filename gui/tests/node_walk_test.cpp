// Every node of the tree loads on every machine class with the program's real workers: each
// page's data set comes from the simulated machine, and where a machine's settings or drivers
// keep a page from working, the page or its load says so. Every node shows its whole name
// in the tree, in both languages.
#include <QCoreApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <gtest/gtest-spi.h>

#include "gui/tests/program_fixture.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

// What a node shows besides its page: the one message box its load or page shows, and the
// load's result.
struct Outcome {
  std::string box;
  int result = 0;
};

const Outcome kAdDisabled{
    "Active Directory Authentication is disabled. Please enable it in the property "
    "configuration page."};
const Outcome kLdapDisabled{
    "LDAP Authentication is disabled. Please enable it in the property configuration page."};
const Outcome kNoSnmpReceiver{
    "Cannot execute Alert Test.\nIt is necessary to set the alert receiver and Community Name."};
const Outcome kNetworkOff{"BMC network configuration is disabled. Please enable in BIOS Setup."};
const Outcome kNoWatchdog{"WDT driver is not working.", 3};

// The machines' own settings: directory logins off, no SNMP receiver, standby power save on the
// standard machine, the BMC's network off in the BIOS without the pilot device, and no watchdog
// driver on the ZVX server.
const std::map<std::string, std::map<int, Outcome>> kOutcomes = {
    {"standard",
     {{118, kAdDisabled},
      {121, kLdapDisabled},
      {126, kNoSnmpReceiver},
      {129,
       {"AC-LINK configuration is fixed to 'Power On' because the System BIOS's 'Standby Power "
        "Save' configuration is set to enable."}}}},
    {"blade", {{118, kAdDisabled}, {121, kLdapDisabled}, {126, kNoSnmpReceiver}}},
    {"manycore", {{118, kAdDisabled}, {121, kLdapDisabled}, {126, kNoSnmpReceiver}}},
    {"highend", {{118, kAdDisabled}, {121, kLdapDisabled}, {126, kNoSnmpReceiver}}},
    {"zvx", {{138, kNoWatchdog}, {139, kNoWatchdog}}},
    {"nopilot3", {{112, kNetworkOff}}},
    {"nopilot3-id20", {{112, kNetworkOff}}},
    {"highdensity", {}},
};

class NodeWalkTest : public ProgramTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void Walk() {
    ASSERT_NO_FATAL_FAILURE(StartOn(GetParam()));
    const std::map<int, Outcome>& outcomes = kOutcomes.at(GetParam());
    testing_support::MessageBoxResponder boxes;  // any other box fails the test
    CHalwickDlg dlg;
    dlg.create(nullptr);
    dlg.show_window(true);
    size_t seen = 0;
    for (int node : TreeNodeIds(dlg)) {
      SCOPED_TRACE(GetParam() + " node " + std::to_string(node));
      const auto expected = outcomes.find(node);
      const Outcome outcome = expected != outcomes.end() ? expected->second : Outcome{};
      seen += expected != outcomes.end();
      if (!outcome.box.empty()) boxes.expect(outcome.box);
      ASSERT_NO_FATAL_FAILURE(Select(dlg, node));
      ASSERT_NE(dlg.CurrentPage(), nullptr);
      EXPECT_TRUE(dlg.CurrentPage()->is_window_visible());
      if (dlg.LoadMode() == COMMON_GET) {
        EXPECT_EQ(dlg.LastGetResult(), outcome.result);
        // A page that loaded without a word is ready for Apply.
        if (outcome.box.empty() && dlg.is_shown(IDC_APPLY)) {
          EXPECT_TRUE(dlg.is_enabled(IDC_APPLY));
        }
      }
    }
    EXPECT_EQ(seen, outcomes.size()) << "every node the table names is in the tree";
    ExpectEveryItemFits(dlg, "English");
    UseLanguage(platform::resources::Language::Japanese);
    CHalwickDlg japanese;
    japanese.create(nullptr);
    japanese.show_window(true);
    ExpectEveryItemFits(japanese, "Japanese");
  }

  // Every item of the tree, all of it expanded, shows its whole text in the tree's width in the
  // tree's own font: the tree never has to scroll sideways to show a node's name.
  static void ExpectEveryItemFits(CHalwickDlg& dlg, const std::string& language) {
    auto* tree = static_cast<QTreeWidget*>(dlg.control(IDC_SETTINGS_TREE));
    tree->expandAll();
    QCoreApplication::processEvents();
    const QFontMetrics metrics(tree->font());
    const int scrolled = tree->horizontalScrollBar()->value();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      const int right =
          tree->visualItemRect(*it).left() + scrolled + metrics.horizontalAdvance((*it)->text(0));
      EXPECT_LE(right, tree->viewport()->width())
          << language << " tree item \"" << (*it)->text(0).toStdString() << "\" is cut off";
    }
    EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0) << language << " tree scrolls sideways";
  }
};

// The library keeps what it read of each settings group for the process, as one run of the
// program on one machine does; each machine is walked in a process of its own, so no machine
// shows what an earlier one held (a machine without mail settings would otherwise show the
// last machine's receivers).
TEST_P(NodeWalkTest, EveryNodeLoadsWithTheRealWorkers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The walk's failures, written where the test shows them.
        ::testing::TestPartResultArray failures;
        {
          ::testing::ScopedFakeTestPartResultReporter reporter(
              ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
          Walk();
        }
        for (int i = 0; i < failures.size(); ++i) {
          const ::testing::TestPartResult& f = failures.GetTestPartResult(i);
          std::fprintf(stderr, "%s:%d: %s\n", f.file_name() != nullptr ? f.file_name() : "",
                       f.line_number(), f.message());
        }
        std::_Exit(failures.size() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Profiles, NodeWalkTest, ::testing::ValuesIn(ProgramProfiles()),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace gui_testing
