#include "gui/common_dlg.h"

#include <gtest/gtest.h>

#include "gui/config_workers.h"
#include "gui/page_protocol.h"
#include "gui/settings_pages.h"
#include "platform/module.h"
#include "platform/testing/temp_sysroot.h"
#include "platform/ui/testing/message_box_responder.h"
#include "platform/ui/testing/ui_test_app.h"

namespace {

using namespace platform::ui;

// Owns a real dialog whose handler collects the results reported to it, and takes the replaced
// workers out after each test.
class CommonDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ui_test_app();
    platform::force_ui_language(platform::resources::Language::English);
    owner.on_message(WM_GET_RESULT, [this](uintptr_t wparam, intptr_t) -> intptr_t {
      // The result travels in an unsigned parameter. Going through intptr_t first brings negative
      // values back, so that -1 arrives as -1.
      reported.push_back(static_cast<int>(static_cast<intptr_t>(wparam)));
      return 0;
    });
    owner.create(nullptr);
  }
  // The workers installed by the tests capture local variables by reference. They must not stay in
  // place once those variables are gone.
  void TearDown() override {
    ReplaceGetWorker(PK_MISC, {});
    ReplaceSetWorker(PK_MISC, {});
  }

  testing_support::TempSysroot root;
  CNetwork owner;  // any dialog can own the status dialog
  std::vector<int> reported;
};

TEST_F(CommonDlgTest, ALoadReportsItsResultToTheOwnerWithTheMessageOfTheResult) {
  struct Case {
    int result;
    const char* text;  // nullptr: no box
    uint32_t icon;
  };
  // Results 0 and 2 are both silent on a load, but only 0 counts as success on a store.
  const Case cases[] = {
      {0, nullptr, 0},
      {2, nullptr, 0},
      {-1, "Failed to get configuration.", MB_ICONERROR},
      {1, "The component is accessing by other software. Wait for a while, please reexecute.",
       MB_ICONWARNING},
      {3, "WDT driver is not working.", MB_ICONWARNING},
      {4, "Failed to initialize BIOS. Please reboot this server to initialize again.",
       MB_ICONWARNING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    reported.clear();
    ReplaceGetWorker(PK_MISC, [&] { return c.result; });
    // A new responder for each case, so the count of boxes starts from zero.
    testing_support::MessageBoxResponder boxes;
    if (c.text != nullptr) boxes.expect(c.text);
    CGetSetCommonDlg dlg(&owner, COMMON_GET, PK_MISC);
    // The dialog returns IDOK even when the worker failed. The real result reaches the owner only
    // through WM_GET_RESULT.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(reported, std::vector<int>{c.result});
    if (c.text != nullptr) {
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | c.icon | MB_TOPMOST);
      EXPECT_EQ(boxes.boxes()[0].caption, "QYX Halwick");
      // The box belongs to the status dialog, not to the page's dialog behind it.
      EXPECT_EQ(boxes.boxes()[0].owner, &dlg);
    }
  }
}

// A result the table does not name is a failure, never "completed".
TEST_F(CommonDlgTest, AStoreAlwaysReportsAndOnlyZeroIsCompleted) {
  struct Case {
    int result;
    const char* text;
    uint32_t icon;
  };
  // The table has no message of its own for 2, which therefore falls back to the general failure,
  // the same text as -1.
  const Case cases[] = {
      {0, "Set of configurations has been completed.", MB_ICONINFORMATION},
      {-1, "Failed to apply configuration.", MB_ICONERROR},
      {2, "Failed to apply configuration.", MB_ICONERROR},
      {1, "The component is accessing by other software. Wait for a while, please reexecute.",
       MB_ICONWARNING},
      {4, "Failed to initialize BIOS. Please reboot this server to initialize again.",
       MB_ICONWARNING},
      {5, "Other software is changing System BIOS Configuration. Please wait a minute.",
       MB_ICONWARNING},
      {-3,
       "Failed to apply configuration. A power capping policy that was enabled could not be "
       "enabled again and is now disabled.",
       MB_ICONERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    ReplaceSetWorker(PK_MISC, [&] { return c.result; });
    testing_support::MessageBoxResponder boxes;
    boxes.expect(c.text);
    CGetSetCommonDlg dlg(&owner, COMMON_SET, PK_MISC);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | c.icon | MB_TOPMOST);
  }
  // A store tells the user through its box alone; the owner receives no WM_GET_RESULT for any of
  // the cases.
  EXPECT_TRUE(reported.empty());
}

TEST_F(CommonDlgTest, AKindWithoutAWorkerFailsBothWays) {
  // A kind without a worker gives the ordinary failure result, so callers need no separate check
  // for it.
  EXPECT_EQ(GetConfigFunc(PK_NONE), -1);
  EXPECT_EQ(SetConfigFunc(PK_ECO_INFO), -1);
}

TEST_F(CommonDlgTest, BackupAndRestoreShowOneBoxWithTheirListsInOrder) {
  struct Case {
    int mode;
    BackupRestoreLists lists;
    std::string text;
    uint32_t icon;
  };
  // Each list brings its own leading line break, so heading and list are parted by an empty line.
  // A heading is left out when its list is empty, and a filled second or third list turns the icon
  // into a warning even if other files succeeded.
  const Case cases[] = {
      {COMMON_BACKUP, {"\nA", "", ""}, "Backup was finished.\n\nA", MB_ICONINFORMATION},
      {COMMON_BACKUP,
       {"\nA", "\nB", ""},
       "Backup was finished.\n\nA\n\nFailed to save to file as follows.\n\nB",
       MB_ICONWARNING},
      {COMMON_BACKUP, {"", "\nB", ""}, "Failed to save to file as follows.\n\nB", MB_ICONWARNING},
      {COMMON_RESTORE,
       {"\nA", "", "\nC"},
       "Restore was finished.\n\nA\n\nCan not restore, because invalid file as follows.\n\nC",
       MB_ICONWARNING},
      {COMMON_RESTORE, {"\nA", "", ""}, "Restore was finished.\n\nA", MB_ICONINFORMATION},
      {COMMON_RESTORE, {"", "", ""}, "", MB_ICONINFORMATION},
  };
  for (const Case& c : cases) {
    // Starts at 0, which is none of the expected icons, so a call that failed to set it would be
    // noticed.
    uint32_t icon = 0;
    EXPECT_EQ(BackupRestoreText(c.mode, c.lists, icon), c.text);
    EXPECT_EQ(icon, c.icon);
  }
}

}  // namespace
