// The monitoring pages from the tree to the registry and the watchdog driver and back: load,
// edit, validate, confirm, store.
#include <QtTest/QTest>
#include <cstring>
#include <optional>

#include "common/message_list.h"
#include "common/monitoring_registry.h"
#include "common/validate_misc.h"
#include "gui/page_records.h"
#include "gui/tests/program_fixture.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

const char* const kConfirm = "Apply Configuration?";
const char* const kCompleted = "Set of configurations has been completed.";
const char* const kNoDriver = "WDT driver is not working.";

class MonitoringPagesTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartOn("standard"));
    platform::registry::Key key;
    // The limits key is created without values, so a range that a test does not set comes from the
    // defaults, such as 300 to 6000 for the shutdown timeout.
    ASSERT_EQ(platform::registry::Key::create(kMonitoringLimitsKey, key),
              platform::registry::Status::Ok);
    Set(kWDTEnable, 1);
    Set(kWDTCountValue, 300);
    Set(kWDTPollingTime, 45);
    // One number holds both combo boxes of the page: 0x20 is NMI in the first, and the low digit 1
    // is Reset in the second.
    Set(kWDTTimeoutAction, 0x21);
    Set(kWDTPreTimeoutInterval, 10);
    Set(kSDMonitorEnable, 1);
    Set(kSDCountValue, 900);
    Set(kSDTimeoutAction, 0x02);
  }
  // Writes to the parameters key unless a path is given; the limits need kMonitoringLimitsKey as
  // the third argument.
  static void Set(const char* name, uint32_t value, const char* path = kMonitoringParametersKey) {
    platform::registry::Key key;
    ASSERT_EQ(platform::registry::Key::create(path, key), platform::registry::Status::Ok);
    key.set_dword(name, value);
  }
  // A missing key or value gives nullopt, which never equals a number, so a check for 0 cannot
  // pass just because nothing was written.
  static std::optional<uint32_t> Get(const char* name) {
    using platform::registry::Key;
    using platform::registry::Status;
    Key key;
    uint32_t value = 0;
    if (Key::open(kMonitoringParametersKey, key) != Status::Ok ||
        key.get_dword(name, value) != Status::Ok) {
      return std::nullopt;
    }
    return value;
  }
};

TEST_F(MonitoringPagesTest, WatchdogPageShowsTheRegistryAndAppliesToItAndTheDriver) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CMonitoringWdt& page = dlg.m_CMonitoringWdt;
  Set(kWDTCountValueMin, 60, kMonitoringLimitsKey);
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 138));

  EXPECT_EQ(page.get_check(9000), 1);
  EXPECT_EQ(page.get_text(9003), "300");
  EXPECT_EQ(page.get_text(9005), "45");
  EXPECT_EQ(page.combo_selection(9001), 1) << "NMI";
  EXPECT_EQ(page.combo_text(9002, page.combo_selection(9002)), "Reset");
  EXPECT_EQ(page.get_text(9015), "(60 - 600)");
  EXPECT_EQ(page.get_text(9017), "(30 - 60)");
  EXPECT_TRUE(page.is_enabled(9003));
  EXPECT_FALSE(dlg.is_shown(IDC_DEFAULT)) << "the monitoring pages have no defaults";

  // The timeout edit takes as many digits as the largest timeout has.
  page.set_text(9003, "");
  // The largest timeout is 600, three digits, so the last two keys are refused. Real key events
  // are sent because the limit is about typing.
  QTest::keyClicks(page.control(9003), "12345");
  EXPECT_EQ(page.get_text(9003), "123");

  page.set_text(9003, "120");
  page.set_text(9005, "50");
  page.combo_select(9001, 0);
  page.combo_select(9002, 3);
  boxes.expect(kConfirm, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(Get(kWDTEnable), 1u);
  // The 120 seconds reach the driver as 1200 steps of 100 ms. That is 0x04B0, which the last two
  // bytes below hold low byte first, as 0xB0, 0x04.
  EXPECT_EQ(Get(kWDTCountValue), 120u);
  EXPECT_EQ(Get(kWDTPollingTime), 50u);
  // First combo at 0 and second at 3 give 0x00 + 3, so the earlier 0x20 for NMI is gone.
  EXPECT_EQ(Get(kWDTTimeoutAction), 3u);
  // Set Watchdog Timer: the actions, the pre-timeout kept from the registry, 1200 x 100 ms.
  EXPECT_EQ(machine().watchdog().programmed,
            (std::vector<uint8_t>{0x04, 0x03, 10, 0x3E, 0xB0, 0x04}));
  EXPECT_TRUE(machine().watchdog().running);
}

TEST_F(MonitoringPagesTest, UncheckingStoresOnlyTheSwitchAndStopsTheDriver) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CMonitoringWdt& page = dlg.m_CMonitoringWdt;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 138));

  Click(page, 9000);
  for (int id : {9003, 9005, 9001, 9002, 9010, 9017}) EXPECT_FALSE(page.is_enabled(id)) << id;
  EXPECT_TRUE(page.is_enabled(9027));
  EXPECT_TRUE(page.is_enabled(9000));
  page.set_text(9003, "bad");  // disabled: never read
  boxes.expect(kConfirm, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(Get(kWDTEnable), 0u);
  // The three settings below still have the values from SetUp, so switching the monitoring on
  // again finds the earlier configuration.
  EXPECT_EQ(Get(kWDTCountValue), 300u);
  EXPECT_EQ(Get(kWDTPollingTime), 45u);
  EXPECT_EQ(Get(kWDTTimeoutAction), 0x21u);
  // When switched off, the driver gets zeros for the action, the pre-timeout and both count bytes,
  // although the registry still holds 0x21, 10 and 300.
  EXPECT_EQ(machine().watchdog().programmed, (std::vector<uint8_t>{0x04, 0, 0, 0x3E, 0, 0}));
  EXPECT_FALSE(machine().watchdog().running);

  Click(page, 9000);
  EXPECT_TRUE(page.is_enabled(9003));
}

TEST_F(MonitoringPagesTest, ShutdownPageAppliesAndRefusesATimeoutWithLetters) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CMonitoringShutdown& page = dlg.m_CMonitoringShutdown;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 139));
  EXPECT_EQ(page.get_text(9004), "900");
  EXPECT_EQ(page.combo_selection(9008), 0);
  EXPECT_EQ(page.combo_text(9009, page.combo_selection(9009)), "Power off");
  EXPECT_EQ(page.get_text(9023), "(300 - 6000)");

  // The expected text is taken from the validator itself, run on a copy of the record, so the
  // global record keeps its 900 for the check further down.
  SDMonitorSetting rec = g_sdMonitorSetting;
  std::strcpy(rec.timeoutText, "12a");
  MessageList expected = nullptr;
  ASSERT_EQ(check_MonitoringShutdownInput(rec, &expected), 1);
  // Copied into a string first, because the message list is released on the next line and the text
  // is needed for the box later.
  const std::string text = expected;
  free_MessageList(&expected);
  EXPECT_EQ(text, "Timeout must be specified with digit.(300-6000)");

  page.set_text(9004, "12a");
  boxes.expect(text);
  Apply(dlg);
  ASSERT_EQ(boxes.boxes().size(), 1u) << "no confirmation after a refused store";
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONERROR | MB_TOPMOST);
  EXPECT_EQ(Get(kSDCountValue), 900u);
  EXPECT_EQ(g_sdMonitorSetting.timeout, 900u) << "the numbers change only after validation";

  page.set_text(9004, "1200");
  page.combo_select(9008, 1);
  page.combo_select(9009, 1);
  boxes.expect(kConfirm, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(Get(kSDCountValue), 1200u);
  // Selection 1 in the first combo counts as 0x20 and selection 1 in the second as 1, the same
  // packing as on the watchdog page.
  EXPECT_EQ(Get(kSDTimeoutAction), 0x21u);
  EXPECT_TRUE(machine().watchdog().programmed.empty()) << "shutdown monitoring has no driver";
}

// The shutdown page programs no driver itself, yet both pages depend on the watchdog driver being
// there, at loading as well as at Apply.
TEST_F(MonitoringPagesTest, WithoutTheWatchdogDriverNeitherPageLoadsNorApplies) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CMonitoringShutdown& page = dlg.m_CMonitoringShutdown;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 139));

  // The driver goes away after the load: Apply warns and writes nothing.
  machine().fail_open("WDTDEV");
  page.set_text(9004, "1200");
  boxes.expect(kNoDriver);
  Apply(dlg);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONWARNING | MB_TOPMOST);
  // The edit held 1200, but the driver is checked before anything is written, so the registry
  // keeps 900.
  EXPECT_EQ(Get(kSDCountValue), 900u);

  // Loading reports it and leaves the page disabled.
  boxes.expect(kNoDriver);
  Select(dlg, 138);
  // The result 3 stands for the missing driver, apart from the -1 of a failed load. The dialog
  // disables the page and Apply for it as well.
  EXPECT_EQ(dlg.LastGetResult(), 3);
  EXPECT_FALSE(dlg.m_CMonitoringWdt.is_enabled(9000));
  EXPECT_FALSE(dlg.is_enabled(IDC_APPLY));
}

// Limits read from the registry set the range labels; the edits never take more characters
// than the record's field holds, however large the limit.
TEST_F(MonitoringPagesTest, RangeLabelsAndEditLimitsFollowTheRegistryLimits) {
  testing_support::MessageBoxResponder boxes;
  // Set before Load, so that the page finds the limits when it builds its label and sets up the
  // edit.
  Set(kSDCountValueMax, 100000, kMonitoringLimitsKey);
  Set(kSDCountValueMin, 10, kMonitoringLimitsKey);
  CHalwickDlg dlg;
  CMonitoringShutdown& page = dlg.m_CMonitoringShutdown;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 139));
  EXPECT_EQ(page.get_text(9023), "(10 - 100000)");
  page.set_text(9004, "");
  // The limit of 100000 would allow six digits, but the field of the record holds four, so the
  // smaller bound counts and typing stops at 1234.
  QTest::keyClicks(page.control(9004), "123456");
  EXPECT_EQ(page.get_text(9004), "1234");
}

}  // namespace
}  // namespace gui_testing
