// The battery pages on a machine with a battery unit: the information page from the simulated
// BMC, and the controller settings loaded, edited, validated, confirmed and stored.
#include <cstring>

#include "common/message_list.h"
#include "common/validate_misc.h"
#include "engine/ipmi_request.h"
#include "gui/config_workers.h"
#include "gui/page_records.h"
#include "gui/tests/program_fixture.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

const char* const kConfirm = "Apply Configuration?";
const char* const kCompleted = "Set of configurations has been completed.";

// Starts each test on the simulated machine "nopilot3" and reads back what its BMC has stored, so
// the tests check bytes that really arrived and not just the state of the page.
class BatteryPagesTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // A fatal failure inside StartOn ends only that helper. The macro turns it into a fatal
    // failure of SetUp, and the test body then does not run on a half-started program.
    ASSERT_NO_FATAL_FAILURE(StartOn("nopilot3"));
  }
  // The controller settings the simulated BMC holds: flags, shutdown delay, turn-off delay
  // (2 bytes), 0, boot timeout (2 bytes).
  std::vector<uint8_t> Held() {
    // Opens the store anew on each call, so a call after Apply sees the new bytes. A missing entry
    // becomes an empty vector, which fails the comparison instead of throwing.
    return sim::StateStore("nopilot3").bytes("battery.settings").value_or(std::vector<uint8_t>{});
  }
};

TEST_F(BatteryPagesTest, InformationPageShowsThePackAndTheController) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CBatteryInfo& page = dlg.m_CBatteryInfo;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 135));
  EXPECT_FALSE(dlg.is_shown(IDC_APPLY));
  EXPECT_EQ(Texts(page, {2044, 2045, 2046, 2047, 2048, 2049, 2050, 2051, 2052}),
            "4400 mAh|12816 mV|-100 mA|BATTCO|PACK-A|LI-ION|1000 Hours|12 Times|3 Times");
  EXPECT_EQ(Texts(page, {2080, 2081, 2083, 2084, 2085, 2086}),
            "BATTCO|UPS-1|LI-ION|62:05|-|10000 mAh");

  // The page (428 dialog units, 749 pixels) scrolls 40 pixels beyond its designed height.
  ScrollInfo info;
  ASSERT_TRUE(page.get_scroll_info(info));
  EXPECT_EQ(info.max, 749 - page.client_rect().height() + 40);
  EXPECT_EQ(info.page, info.max / 10);

  // The words of the pack's states.
  struct Case {
    uint32_t status, chargeStatus, replacement;
    const char* expected;
  };
  // Replacement reads the opposite way to what one might expect: 1 shows "No Need" and 0 shows
  // "Need". Charge status 3 stands for a value without a word of its own and shows "Unknown".
  const Case cases[] = {
      {0, 0, 1, "Normal|Charging|No Need"},
      {1, 1, 0, "Warning|Fully Charged|Need"},
      {2, 2, 1, "Error|Discharging(85%)|No Need"},
      {0, 3, 1, "Normal|Unknown|No Need"},
  };
  // Set once for all cases, yet it may appear only with charge status 2, where it gives
  // "Discharging(85%)"; the other rows prove that it stays out of their texts.
  std::strcpy(g_batteryPackInfoRec.pack[0].chargePercent, "85");
  for (const Case& c : cases) {
    g_batteryPackInfoRec.pack[0].status = c.status;
    g_batteryPackInfoRec.pack[0].chargeStatus = c.chargeStatus;
    g_batteryPackInfoRec.pack[0].replacement = c.replacement;
    // Fills the controls again from the global record just edited. A new load would replace these
    // values with the BMC's.
    page.send_message(WM_PAGE_SHOW);
    EXPECT_EQ(Texts(page, {2039, 2040, 2041}), c.expected);
  }
}

// The machine of device ID 0x20 asks its battery unit in the group form; both records load.
TEST_F(ProgramTest, InformationPageLoadsOnTheGroupFormMachine) {
  // The test uses ProgramTest directly because the battery fixture would already have started
  // "nopilot3".
  ASSERT_NO_FATAL_FAILURE(StartOn("nopilot3-id20"));
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CBatteryInfo& page = dlg.m_CBatteryInfo;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 135));
  EXPECT_EQ(Texts(page, {2039, 2040, 2041, 2042, 2043, 2044, 2045, 2046}),
            "Normal|Fully Charged|No Need|1200 mAh|1200 mAh|1200 mAh|12000 mV|50 mA");
  EXPECT_EQ(Texts(page, {2047, 2048, 2049, 2050, 2051, 2052}),
            "UPSCO|PACK-B|NI-MH|500 Hours|5 Times|2 Times");
  EXPECT_EQ(Texts(page, {2080, 2081, 2082, 2083, 2084, 2085, 2086, 2087, 2088, 2089}),
            "UPSCO|UPS-2|02.01|NI-MH|5:00|1:00|3000 mAh|1200 W|2000 W|200 W");
}

TEST_F(BatteryPagesTest, APackThatIsNotMountedLoadsAndShowsDashesBesideTheController) {
  testing_support::MessageBoxResponder boxes;
  // Every attempt of the request layer gets "not mounted".
  const std::vector<uint8_t> notMounted(engine::kIpmiAttempts, 0xCE);
  // Scripted before the load, and only for the request with data 0x00, 0x51. The controller's
  // request is still answered normally, which is why "UPS-1" appears below.
  machine().script_completion_codes(0x3E, 0xAA, {0x00, 0x51}, notMounted);
  CHalwickDlg dlg;
  CBatteryInfo& page = dlg.m_CBatteryInfo;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 135));
  EXPECT_EQ(page.get_text(2039), "Not Mounted");
  EXPECT_EQ(
      Texts(page, {2040, 2041, 2042, 2043, 2044, 2045, 2046, 2047, 2048, 2049, 2050, 2051, 2052}),
      "-|-|-|-|-|-|-|-|-|-|-|-|-");
  EXPECT_EQ(page.get_text(2081), "UPS-1");
  EXPECT_TRUE(page.is_enabled(2039));

  // Any other failure of the pack stays a failure.
  machine().script_completion_codes(0x3E, 0xAA, {0x00, 0x51},
                                    std::vector<uint8_t>(engine::kIpmiAttempts, 0xC1));
  // Calls the worker without a dialog, so there is only a result to check and no message box to
  // expect.
  EXPECT_EQ(GetConfigFunc(PK_BATTERY_INFO), -1);
}

TEST_F(BatteryPagesTest, ControllerPageAppliesEditedSettings) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CBatteryController& page = dlg.m_CBatteryController;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 136));
  EXPECT_EQ(page.get_radio(2004), 0);
  EXPECT_EQ(page.get_radio(2013), 0);
  // These are the held bytes as decimal text: 30, then 0x2C 0x01 as 300 and 0x58 0x02 as 600, low
  // byte first.
  EXPECT_EQ(Texts(page, {2007, 2009, 2016}), "30|300|600");

  page.set_text(2007, "60");
  Click(page, 2014);
  // Boxes are expected in the order they appear: the question first, and the completion message
  // once the store has succeeded.
  boxes.expect(kConfirm, IDOK).expect(kCompleted);
  Apply(dlg);
  // Bit 0 of the flags is the shutdown switch and bit 1 the switch of 2013 and 2014. Clicking 2014
  // clears bit 1 and leaves 0x01; only the delay changes besides.
  EXPECT_EQ(Held(), (std::vector<uint8_t>{0x01, 60, 0x2C, 0x01, 0, 0x58, 0x02}));

  // Default, then Apply: both switches on, 30, 3600 and 0 seconds.
  Click(page, 2005);
  dlg.send_message(WM_COMMAND, make_wparam(IDC_DEFAULT, BN_CLICKED), 0);
  // The click on 2005 had greyed this field, so Default must restore the enabling as well as the
  // values.
  EXPECT_TRUE(page.is_enabled(2007));
  boxes.expect(kConfirm, IDOK).expect(kCompleted);
  Apply(dlg);
  // 3600 is 0x0E10, stored as 0x10 and then 0x0E.
  EXPECT_EQ(Held(), (std::vector<uint8_t>{0x03, 30, 0x10, 0x0E, 0, 0, 0}));
}

TEST_F(BatteryPagesTest, WithShutdownDisabledOnlyTheSwitchIsStored) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CBatteryController& page = dlg.m_CBatteryController;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 136));

  Click(page, 2005);
  for (int id : {2006, 2007, 2009, 2013, 2014, 2016, 2090, 2091}) {
    EXPECT_FALSE(page.is_enabled(id)) << id;
  }
  // The enabling choice has to stay usable, or shutdown could not be switched on again.
  EXPECT_TRUE(page.is_enabled(2004));
  // Both texts would be refused if they were checked. As their controls are greyed, Apply must
  // neither validate nor store them, nor the changed radio choice.
  page.set_text(2007, "999");
  page.set_text(2016, "x");
  page.set_radio(2013, 1);
  boxes.expect(kConfirm, IDOK).expect(kCompleted);
  Apply(dlg);
  // Only bit 0 is cleared. Bit 1 stays set in spite of the radio change, and the other six bytes
  // are those that were loaded.
  EXPECT_EQ(Held(), (std::vector<uint8_t>{0x02, 0x1E, 0x2C, 0x01, 0, 0x58, 0x02}));
}

TEST_F(BatteryPagesTest, AnOutOfRangeDelayIsRefusedAndNothingIsSent) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CBatteryController& page = dlg.m_CBatteryController;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 136));

  // Works on a copy, so that the bad value reaches the page only through its own edit field below.
  // 256 is the first value that does not fit the single delay byte.
  BatteryControllerSettingRec rec = g_batteryControllerSettingRec;
  std::strcpy(rec.shutdownDelay, "256");
  MessageList expected = nullptr;
  ASSERT_EQ(check_BatteryControllerInput(&rec, &expected), 1);
  EXPECT_STREQ(expected, "Shutdown delay time must be specified with digit.(0-255)");
  boxes.expect(expected);
  free_MessageList(&expected);

  page.set_text(2007, "256");
  // Drops the requests made by the load, so that whatever is in the journal afterwards comes from
  // Apply.
  machine().clear_journal();
  Apply(dlg);
  // A single box means that the refusal came before the confirmation question, which was never
  // asked.
  EXPECT_EQ(boxes.boxes().size(), 1u);
  EXPECT_TRUE(machine().journal().empty());
}

}  // namespace
}  // namespace gui_testing
