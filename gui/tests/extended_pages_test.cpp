// The extended function pages of a high-end machine against the simulated BMC's extended
// configuration document.
#include <json-c/json.h>

#include "gui/page_records.h"
#include "gui/tests/program_fixture.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

const char* const kConfirm = "Apply Configuration?";
const char* const kCompleted = "Set of configurations has been completed.";

class ExtendedPagesTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartOn("highend"));
  }
  // The after-reboot set the simulated BMC holds, as "NAME=value" in the order asked.
  std::string Next(std::initializer_list<const char*> names) {
    // If nothing has been stored for the block, the marker text comes back instead of a parse, so
    // a failed comparison shows at once that no write reached the BMC.
    const auto text = sim::StateStore("highend").text("config_block.80");
    if (!text) return "<not written>";
    json_object* root = json_tokener_parse(text->c_str());
    json_object* next = nullptr;
    // next and the values below are borrowed from root. The put at the end releases the whole
    // tree, so their text has to be copied into out before it.
    json_object_object_get_ex(root, "EXTENDEDCONFIG_NEXT", &next);
    std::string out;
    for (const char* name : names) {
      json_object* value = nullptr;
      json_object_object_get_ex(next, name, &value);
      // Gives for example "A=1 B=?", where B is missing from the document. A JSON string would
      // keep its quotes, while numbers appear bare.
      out += std::string(out.empty() ? "" : " ") + name + "=" +
             (value != nullptr ? json_object_to_json_string(value) : "?");
    }
    json_object_put(root);
    return out;
  }
};

TEST_F(ExtendedPagesTest, FaultHandlingShowsCurrentWordsAndAppliesTheAfterRebootSwitches) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  auto& page = dlg.m_CExtended_Functionality_Fault_Handling;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 1016));
  // Joining the three texts lets one comparison show all of them when one differs.
  EXPECT_EQ(page.get_text(10012) + "|" + page.get_text(10016) + "|" + page.get_text(10020),
            "Not-Boot|Enable|Enable");
  EXPECT_EQ(page.get_radio(10013), 1);
  EXPECT_EQ(page.get_radio(10017), 0);

  // The first button of this group is position 0 but is sent as 1, and 10018, the second of its
  // group, is sent as 0. FRB2MONITORING is not clicked, so it goes out as loaded.
  Click(page, 10013);
  Click(page, 10018);
  boxes.expect(kConfirm, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(Next({"DEGRADEDSERVERBOOTPOLICY", "FAILINGUNITREMOVALMODE", "FRB2MONITORING"}),
            "DEGRADEDSERVERBOOTPOLICY=1 FAILINGUNITREMOVALMODE=0 FRB2MONITORING=1");

  // A value that is neither switch position shows neither word nor radio and is kept.
  g_bmcExtFaultRec[0].frb2 = 2;
  // Both entries get 2, so neither the current word nor the after-reboot radio has a matching
  // switch position.
  g_bmcExtFaultRec[1].frb2 = 2;
  page.send_message(WM_PAGE_SHOW);
  EXPECT_EQ(page.get_text(10020), "");
  EXPECT_EQ(page.get_radio(10021), -1);
  // With no button checked the group reads -1. The store must still succeed and leave the 2 in the
  // record, not write the -1 over it.
  ASSERT_EQ(page.send_message(WM_PAGE_STORE), 0);
  EXPECT_EQ(g_bmcExtFaultRec[1].frb2, 2u);
}

TEST_F(ExtendedPagesTest, DefaultThenApplySendsTheDefaultsAsTheAfterRebootValues) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  auto& page = dlg.m_CExtended_Functionality_Configuration;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 1018));
  EXPECT_EQ(page.get_text(10036) + "|" + page.get_text(10040), "Clock2|Static");
  EXPECT_EQ(page.get_radio(10037), 1);
  EXPECT_EQ(page.get_radio(10041), 1);

  // Default moves the radios on the page, 10037 from 1 to 0. The BMC gets the values at the Apply
  // below.
  dlg.send_message(WM_COMMAND, make_wparam(IDC_DEFAULT, BN_CLICKED), 0);
  EXPECT_EQ(page.get_radio(10037), 0);
  EXPECT_EQ(page.get_text(10036), "Clock2") << "current values stay";
  boxes.expect(kConfirm, IDOK).expect(kCompleted);
  Apply(dlg);
  // Here radio position 0 is sent as 0, unlike the fault handling switches, whose first button is
  // sent as 1.
  EXPECT_EQ(Next({"MASTERCLKSELLECTION", "SPAREPCIECONFIGMODE"}),
            "MASTERCLKSELLECTION=0 SPAREPCIECONFIGMODE=0");

  // Diagnostics: its one switch, and the group node, which loads nothing.
  Select(dlg, 1017);
  auto& diagnostics = dlg.m_CExtended_Functionality_Diagnostics;
  EXPECT_EQ(diagnostics.get_text(10028), "Enable");
  EXPECT_EQ(diagnostics.get_radio(10029), 1);
  // Cleared after the diagnostics page has loaded, so an entry found below could come only from
  // selecting 1015.
  machine().clear_journal();
  Select(dlg, 1015);
  EXPECT_TRUE(machine().journal().empty());
  EXPECT_FALSE(dlg.is_shown(IDC_APPLY));
  EXPECT_TRUE(dlg.m_CExtended_Functionality.is_window_visible());
}

// A Japanese user reads the current values in the words of the page's own radios.
TEST_F(ExtendedPagesTest, JapaneseCurrentValuesReadAsTheRadios) {
  UseLanguage(platform::resources::Language::Japanese);
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 1016));
  auto& fault = dlg.m_CExtended_Functionality_Fault_Handling;
  EXPECT_EQ(fault.get_text(10012) + "|" + fault.get_text(10016), "起動しない|有効");
  Select(dlg, 1018);
  auto& config = dlg.m_CExtended_Functionality_Configuration;
  // Clock2 reads the same in both languages, so the second word is the one that proves the
  // translation.
  EXPECT_EQ(config.get_text(10036) + "|" + config.get_text(10040), "Clock2|静的");
}

}  // namespace
}  // namespace gui_testing
