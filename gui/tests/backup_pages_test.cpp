// The backup and restore pages from the tree to the simulated BMC and back: the folder and the
// targets a page offers, Execute's checks and questions, the files a backup leaves, a restore
// that brings changed settings back, and what a failed file looks like.
#include <sys/stat.h>

#include <QAbstractButton>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "common/monitoring_registry.h"
#include "common/watchdog_driver.h"
#include "engine/config_block.h"
#include "engine/initialize.h"
#include "gui/backup_restore_workers.h"
#include "gui/desktop_facts.h"
#include "gui/tests/program_fixture.h"
#include "platform/testing/full_disk.h"
#include "platform/ui/constants.h"
#include "platform/ui/shell_hooks.h"
#include "sim/wmi_provider.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

const char* const kAskBackup =
    "The setup value of the selected target will be saved. Do you really execute it?";
const char* const kAskRestore =
    "The setup value of the selected target will be restored. Do you really execute it?";
const char* const kInvalidFolder = "The folder is invalid. Please select a valid folder.";
const char* const kNoPermission =
    "You have no permission to write backup file to selected folder. Please select other folder.";
const char* const kAskOverwrite = "The backup file already exists. Overwrite it?";
const char* const kCreateFailed = "Failed to create the folder.";
const char* const kAskCreate = "The folder does not exist. Create it?";

// Rows top to bottom: user management, network, alert, system operation, miscellaneous, ECO,
// battery, monitoring.
const int kBackupBoxes[] = {1148, 1149, 1150, 1151, 1153, 1152, 1154, 1155};
const int kBackupPaths[] = {1122, 1124, 1127, 1129, 1133, 1131, 1139, 1135};
// The ids of the restore boxes rise with the rows. The backup ids do not: 1153 (miscellaneous)
// stands above 1152 (ECO), so an index into one list means the same row in the other, but an
// offset between ids does not.
const int kRestoreBoxes[] = {1140, 1141, 1142, 1143, 1144, 1145, 1146, 1147};
const int kRestorePaths[] = {1126, 1130, 1128, 1132, 1136, 1134, 1138, 1137};

// Gives the tests a simulated machine, known monitoring settings and a folder dialog that is
// answered by the test. The standard machine is started before each test; a test that needs
// another one calls Start again.
class BackupPagesTest : public ProgramTest {
 protected:
  // The base class comes first because Start works on what it sets up. The hook notes each request
  // and answers with whatever picked_ holds at that moment.
  void SetUp() override {
    ProgramTest::SetUp();
    Start("standard");
    previousHook_ = set_folder_hook([this](const FolderRequest& request) {
      requests_.push_back(request);
      return picked_;
    });
  }
  // The hook captures this, so the previous one has to be back before the fixture is destroyed.
  void TearDown() override {
    set_folder_hook(previousHook_);
    ProgramTest::TearDown();
  }

  // Can be called again within a test. The WMI service is bound to machine(), so the old one is
  // dropped before Become and a new one is built on the machine that Become leaves. A failed
  // ASSERT here ends Start only; the test goes on.
  void Start(const std::string& profile) {
    wmi_.reset();
    Become(profile);
    wmi_ = std::make_unique<sim::WmiService>(machine());  // the monitoring file's system section
    Install(true);
    NoteDesktopFacts();
    getTargetMachine();
    ASSERT_EQ(initializeBmcConfig(), 0);
    // Known starting values: watchdog on, 300 seconds, polling 45, action 0x21, then shutdown
    // monitoring on, 900 and action 0x02. The round trip test looks for the 300 in the backup file
    // and compares all seven after the restore.
    SetMonitoring({1, 300, 45, 0x21, 1, 900, 0x02});
  }

  // The watchdog and shutdown settings in the registry, in the order of kMonitoringValues.
  void SetMonitoring(const std::vector<uint32_t>& values) {
    platform::registry::Key key;
    // The limits key is only created and gets no values here. The same handle is then moved to the
    // parameters key, which takes the values written below.
    ASSERT_EQ(platform::registry::Key::create(kMonitoringLimitsKey, key),
              platform::registry::Status::Ok);
    ASSERT_EQ(platform::registry::Key::create(kMonitoringParametersKey, key),
              platform::registry::Status::Ok);
    // The list may hold at most the seven entries of kMonitoringValues, or the index runs past the
    // names. A shorter list leaves the remaining values as they were.
    for (size_t i = 0; i < values.size(); ++i) key.set_dword(kMonitoringValues[i], values[i]);
  }
  // Reads the seven values back in the order SetMonitoring writes them, so that a test can compare
  // both lists directly.
  std::vector<uint32_t> Monitoring() {
    platform::registry::Key key;
    EXPECT_EQ(platform::registry::Key::open(kMonitoringParametersKey, key),
              platform::registry::Status::Ok);
    std::vector<uint32_t> values;
    for (const char* name : kMonitoringValues) {
      // A start value that no test writes: a setting that could not be read then shows up in the
      // comparison instead of passing for a 0.
      uint32_t value = 0xFFFFFFFF;
      key.get_dword(name, value);
      values.push_back(value);
    }
    return values;
  }

  // Shows a page by its tree node: 141 is the backup page, 142 the restore page. A missing node
  // ends only this helper, so the test continues with the page it had.
  void Select(CHalwickDlg& dlg, int node) {
    QTreeWidgetItem* item = FindNode(dlg, node);
    ASSERT_NE(item, nullptr);
    dlg.tree_select(IDC_SETTINGS_TREE, item);
  }
  // The id must belong to a button, as the cast is not checked. Qt ignores click() on a disabled
  // button, and a click on a check box toggles it, so the result depends on its state before.
  static void Click(Dialog& dialog, int id) {
    static_cast<QAbstractButton*>(dialog.control(id))->click();
  }
  // Sends the command to the dialog directly instead of clicking the button, so whether the button
  // is enabled has to be checked separately. Tests that want only a page's questions and its
  // verdict send WM_PAGE_STORE to the page instead.
  static void Execute(CHalwickDlg& dlg) {
    dlg.send_message(WM_COMMAND, make_wparam(IDC_APPLY, BN_CLICKED), 0);
  }
  // Picks FOLDER with Browse on the page.
  void Pick(Dialog& page, int browse, const std::string& folder) {
    // The hook runs inside the click, so the answer has to be set before it. It is cleared
    // afterwards so that a later Browse does not pick the same folder again.
    picked_ = folder;
    Click(page, browse);
    picked_.reset();
  }

  // Reads one group straight from the BMC, past the pages: kind 0 is what basic.json holds, 1 the
  // accounts, 2 the network. The text belongs to the caller and is copied before it is freed; an
  // error or a null text gives "(failed)".
  static std::string Block(uint8_t kind) {
    char* text = nullptr;
    std::string out = getBmcBackupData(kind, &text) == 0 && text != nullptr ? text : "(failed)";
    std::free(text);
    return out;
  }
  // A file that cannot be read gives "(missing)" and not an empty text, so it differs from an
  // empty file. Two unreadable files still compare equal.
  static std::string Read(const std::string& path) {
    std::string text;
    return platform::files::read_file(path, text) ? text : "(missing)";
  }
  // The states come in row order, hidden rows included: a machine without a battery gives 0 at the
  // seventh place, not a shorter list.
  static std::vector<int> Checked(Dialog& page, const int (&boxes)[8]) {
    std::vector<int> out;
    for (int id : boxes) out.push_back(page.get_check(id));
    return out;
  }

  // The order ties SetMonitoring and Monitoring together. Moving a name here changes the meaning
  // of every list of seven numbers in the tests.
  static constexpr const char* kMonitoringValues[] = {
      kWDTEnable,       kWDTCountValue, kWDTPollingTime, kWDTTimeoutAction,
      kSDMonitorEnable, kSDCountValue,  kSDTimeoutAction};

  std::unique_ptr<sim::WmiService> wmi_;
  std::optional<std::string> picked_;
  // Grows over the whole test, so the first request is at [0] and the latest at back().
  std::vector<FolderRequest> requests_;
  FolderHook previousHook_;
};

// Each name brings its own line break in front, in the order of the rows. After "Backup was
// finished.\n" this leaves one blank line before the list.
const std::string kAllStandardFiles =
    "\nuseraccount.json\nnetwork.json\nalert.json\noperation.json\nbasic.json\neco.json"
    "\nmonitoring.bak";

TEST_F(BackupPagesTest, BackupWritesTheSelectedGroupsAndRestoreBringsChangedSettingsBack) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);
  CBackup& backup = dlg.m_CBackup;

  // Without a recorded folder the page offers the program's "backup" folder, every row of the
  // machine selected; this machine has no battery.
  Select(dlg, 141);
  const std::string folder = root.file("backup");
  EXPECT_EQ(backup.get_text(1114), folder);
  EXPECT_EQ(backup.get_text(1124), folder + "/network.json");
  EXPECT_EQ(backup.get_text(1135), folder + "/monitoring.bak");
  EXPECT_EQ(Checked(backup, kBackupBoxes), (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 1}));
  EXPECT_FALSE(backup.is_shown(1154));
  EXPECT_EQ(dlg.get_text(IDC_APPLY), "Execute");
  EXPECT_TRUE(dlg.is_enabled(IDC_APPLY));

  // The boxes are queued before Execute, in the order they must appear: the confirmation, the
  // question about the folder, which does not exist yet, and the result.
  boxes.expect(kAskBackup, IDOK)
      .expect(kAskCreate, IDOK)
      .expect("Backup was finished.\n" + kAllStandardFiles);
  Execute(dlg);
  EXPECT_EQ(boxes.boxes().back().flags, MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  EXPECT_EQ(Read(root.file("backup_config.ini")), "BACKUP_PATH=" + folder + "\n");
  EXPECT_EQ(Read(folder + "/basic.json"), Block(0)) << "the group as the BMC gave it";
  EXPECT_NE(Read(folder + "/network.json").find("\"HOSTNAME\":\"bmc-standard\""),
            std::string::npos);
  EXPECT_NE(Read(folder + "/monitoring.bak").find("Timeout (seconds) (WDT)              :300\n"),
            std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat((folder + "/useraccount.json").c_str(), &info), 0);
  // The mask drops the file type from st_mode and leaves the permission bits: read and write for
  // the owner, nothing for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file holds the accounts' passwords";

  // The machine changes; a restore of the backup gives its settings back.
  ASSERT_EQ(setBmcBackupData(
                2, "{\"NETWORKCONFIG\":{\"NETWORK\":{\"BASIC\":{\"HOSTNAME\":\"changed\"}}}}"),
            0);
  // All seven values differ from the starting ones, so the comparison after the restore fails if
  // even one is not written back.
  SetMonitoring({0, 60, 30, 0, 0, 300, 0});
  // Proves that the change reached the BMC. Otherwise the check after the restore would pass even
  // if nothing had been restored.
  ASSERT_EQ(Block(2).find("bmc-standard"), std::string::npos);

  CRestore& restore = dlg.m_CRestore;
  Select(dlg, 142);
  EXPECT_EQ(restore.get_text(1105), folder) << "no restore folder yet: the program's folder";
  EXPECT_EQ(Checked(restore, kRestoreBoxes), (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 1}));
  // Clears all boxes, which also disables Execute. The next two clicks then turn on just the
  // network and monitoring rows.
  Click(restore, 1104);
  EXPECT_FALSE(dlg.is_enabled(IDC_APPLY)) << "nothing selected";
  Click(restore, 1141);
  Click(restore, 1147);
  EXPECT_TRUE(dlg.is_enabled(IDC_APPLY));

  boxes.expect(kAskRestore, IDOK).expect("Restore was finished.\n\nnetwork.json\nmonitoring.bak");
  Execute(dlg);
  EXPECT_NE(Block(2).find("\"HOSTNAME\":\"bmc-standard\""), std::string::npos);
  EXPECT_EQ(Monitoring(), (std::vector<uint32_t>{1, 300, 45, 0x21, 1, 900, 0x02}));
  // The restore adds its own line on top and keeps the one the backup wrote.
  EXPECT_EQ(Read(root.file("backup_config.ini")),
            "RESTORE_PATH=" + folder + "\nBACKUP_PATH=" + folder + "\n");
}

TEST_F(BackupPagesTest, FailedAndInvalidFilesAreListedAsSuchUnderTheWarningIcon) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);
  const std::string folder = root.file("saved");
  // This also creates the folder itself, so Execute does not ask to create it. The directory
  // counts as an existing backup file, which is why the overwrite question comes.
  platform::files::make_dirs(folder + "/monitoring.bak", 0755);  // cannot be created as a file

  Select(dlg, 141);
  Pick(dlg.m_CBackup, 1116, folder);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].title, "Please select a folder.");
  EXPECT_EQ(requests_[0].flags, 0x40u);
  // The BMC refuses to hand over the alert group.
  machine().script_completion_codes(0x3E, 0x35, {0x00, 0x03}, std::vector<uint8_t>(32, 0xCC));
  // A group that fails does not stop the run: the alert group is refused, yet the operation, basic
  // and ECO files after it are saved. The failed names go into a second list, and the icon turns
  // into a warning.
  boxes.expect(kAskBackup, IDOK)
      .expect(kAskOverwrite, IDOK)
      .expect(
          "Backup was finished.\n\nuseraccount.json\nnetwork.json\noperation.json\nbasic.json"
          "\neco.json\n\nFailed to save to file as follows.\n\nalert.json\nmonitoring.bak");
  Execute(dlg);
  EXPECT_EQ(boxes.boxes().back().flags, MB_OK | MB_ICONWARNING | MB_TOPMOST);

  // A file of another group and an unknown word are invalid; a file removed after the page
  // selected it failed.
  std::filesystem::remove(folder + "/monitoring.bak");
  // The empty directory of this name was removed just above, so a real file can take its place.
  // Its line is a known setting with a word that is neither on nor off.
  ASSERT_TRUE(platform::files::write_file_atomically(
      folder + "/monitoring.bak", "Monitor System Hangs                 :Maybe\n"));
  // Ends the scripted refusal, so that the restore below fails because of its files and not
  // because of the BMC.
  machine().clear_knobs();
  ASSERT_TRUE(
      platform::files::write_file_atomically(folder + "/alert.json", Read(folder + "/basic.json")));
  CRestore& restore = dlg.m_CRestore;
  Select(dlg, 142);
  Pick(restore, 1106, folder);
  EXPECT_EQ(requests_.back().flags, 0x1u);
  // Without clearing first, the clicks in the next line would turn the four rows off instead of
  // on.
  Click(restore, 1104);
  for (int id : {1140, 1142, 1143, 1147}) Click(restore, id);
  // Has to come after the selection: had the file been gone when the folder was picked, the page
  // would not have offered it.
  std::filesystem::remove(folder + "/operation.json");
  // Taken before the restore. The accounts file is this machine's own backup, so applying it must
  // leave the accounts exactly as they are.
  const std::string accounts = Block(1);
  boxes.expect(kAskRestore, IDOK)
      .expect(
          "Restore was finished.\n\nuseraccount.json\n\nCan not restore, because failed to "
          "apply from the file as follows.\n\noperation.json\n\nCan not restore, because "
          "invalid file as follows.\n\nalert.json\nmonitoring.bak");
  Execute(dlg);
  EXPECT_EQ(Block(1), accounts);
  EXPECT_EQ(boxes.boxes().back().flags, MB_OK | MB_ICONWARNING | MB_TOPMOST);
}

TEST_F(BackupPagesTest, AMonitoringBackupThatFailsLeavesTheEarlierFileAsItWas) {
  const std::string folder = root.file("kept");
  ASSERT_TRUE(platform::files::make_dirs(folder, 0755));
  // Fills the request directly, without a page. Zeroing it leaves skipMonitoring at 0, so with the
  // other seven flags set to 1 below, monitoring is the one group that runs.
  g_backupTargetBlock = {};
  platform::files::copy_bounded(g_backupTargetBlock.folder, sizeof g_backupTargetBlock.folder,
                                folder);
  g_backupTargetBlock.skipUserAccount = g_backupTargetBlock.skipNetwork =
      g_backupTargetBlock.skipAlert = g_backupTargetBlock.skipOperation =
          g_backupTargetBlock.skipEco = g_backupTargetBlock.skipBasic =
              g_backupTargetBlock.skipBattery = 1;
  BackupRestoreLists lists;
  BackupFunc(lists);
  ASSERT_EQ(lists.succeeded, "\nmonitoring.bak");
  // The file of a good run, against which the file is compared after each failed run.
  const std::string good = Read(folder + "/monitoring.bak");

  struct Case {
    const char* label;
    std::function<void()> breakIt;
    std::function<void()> mend;
  };
  // Each case breaks a different stage: reading the registry, the WMI section in the middle of the
  // text, and the final write to disk.
  const Case cases[] = {
      {"the settings cannot be read",
       [&] {
         platform::registry::Key key;
         ASSERT_EQ(platform::registry::Key::open(kMonitoringParametersKey, key),
                   platform::registry::Status::Ok);
         key.delete_value(kSDTimeoutAction);
       },
       [&] {
         // Writes all seven values again, which brings back the deleted one.
         SetMonitoring({1, 300, 45, 0x21, 1, 900, 0x02});
       }},
      {"the system section fails after its first line",
       [&] {
         wmi_->provider().fail(platform::wmi::Step::ConnectServer,
                               platform::wmi::hr::kInvalidNamespace);
       },
       [&] { wmi_->provider().fail(platform::wmi::Step::ConnectServer, platform::wmi::hr::kOk); }},
      {"the disk is full when the file is put in place",
       [] { testing_support::fail_flushes(ENOSPC); },
       [] { testing_support::fail_flushes(std::nullopt); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.breakIt();
    // Empties the lists so that names from the run before cannot satisfy the check.
    lists = {};
    BackupFunc(lists);
    // Mended before the checks, so a failed check does not carry the fault into the next case.
    c.mend();
    EXPECT_EQ(lists.failed, "\nmonitoring.bak");
    EXPECT_EQ(Read(folder + "/monitoring.bak"), good);
    // Counts the entries of the folder: monitoring.bak is the one that may be there, so a leftover
    // temporary file would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";
  }
}

TEST_F(BackupPagesTest, ExecuteRefusesAFolderItCannotUseAndLeavesEverythingAsItWas) {
  const std::string file = root.file("plain-file");
  ASSERT_TRUE(platform::files::write_file_atomically(file, "x"));
  // 242 characters, below a folder that does not exist.
  std::string longest = root.file("missing") + "/";
  // Fills the path up to 242 characters: a prefix of 40 would get 202 letters. The prefix itself
  // must not be longer than 242, or the unsigned subtraction wraps around.
  longest += std::string(242 - longest.size(), 'a');
  struct Case {
    std::string folder;
    std::vector<std::pair<std::string, int>> boxes;
    bool runs;
  };
  // The confirmation comes first, even for an empty folder. 243 characters are refused as invalid,
  // while 242 get as far as the question and then fail because the parent folder is missing, just
  // as "a/b" does.
  const Case cases[] = {
      {"", {{kAskBackup, IDOK}, {kInvalidFolder, IDOK}}, false},
      {"relative/folder", {{kAskBackup, IDOK}, {kInvalidFolder, IDOK}}, false},
      {longest + "a", {{kAskBackup, IDOK}, {kInvalidFolder, IDOK}}, false},
      {longest, {{kAskBackup, IDOK}, {kAskCreate, IDOK}, {kCreateFailed, IDOK}}, false},
      {file, {{kAskBackup, IDOK}, {kNoPermission, IDOK}}, false},
      {root.file("a/b"), {{kAskBackup, IDOK}, {kAskCreate, IDOK}, {kCreateFailed, IDOK}}, false},
      {root.file("new"), {{kAskBackup, IDOK}, {kAskCreate, IDCANCEL}}, false},
      {root.file("new"), {{kAskBackup, IDCANCEL}}, false},
  };
  CHalwickDlg dlg;
  dlg.create(nullptr);
  CBackup& page = dlg.m_CBackup;
  Select(dlg, 141);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // A new responder for each case, so the expected boxes of one case do not mix with those of
    // the next.
    testing_support::MessageBoxResponder boxes;
    for (const auto& [text, answer] : c.boxes) boxes.expect(text, answer);
    // A marker that stands for neither selected (0) nor skipped (1). If it is still 7 afterwards,
    // the page did not fill in the request.
    g_backupTargetBlock.skipBasic = 7;
    page.set_text(1114, c.folder);
    // The page answers 1 when it refuses and 0 when the request is ready to run.
    EXPECT_EQ(page.send_message(WM_PAGE_STORE), 1);
    EXPECT_EQ(g_backupTargetBlock.skipBasic, 7u) << "the request is untouched";
    EXPECT_FALSE(std::filesystem::exists(root.file("backup_config.ini")));
    EXPECT_FALSE(std::filesystem::exists(root.file("new")));
  }

  // The restore page refuses the same folders.
  Select(dlg, 142);
  testing_support::MessageBoxResponder boxes;
  boxes.expect(kAskRestore, IDOK).expect(kInvalidFolder);
  dlg.m_CRestore.set_text(1105, "");
  EXPECT_EQ(dlg.m_CRestore.send_message(WM_PAGE_STORE), 1);
}

TEST_F(BackupPagesTest, ABackupIntoAFolderWithFilesAsksOnceAndFillsTheRequest) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);
  CBackup& page = dlg.m_CBackup;
  const std::string folder = root.file("kept");
  platform::files::make_dirs(folder, 0755);
  // Two files exist, but the overwrite question is expected once for the folder, not once for each
  // file.
  for (const char* name : {"basic.json", "alert.json"}) {
    ASSERT_TRUE(platform::files::write_file_atomically(folder + "/" + name, "{}"));
  }
  Select(dlg, 141);
  Pick(page, 1116, folder);
  Click(page, 1152);  // ECO off
  boxes.expect(kAskBackup, IDOK).expect(kAskOverwrite, IDOK);
  ASSERT_EQ(page.send_message(WM_PAGE_STORE), 0);
  EXPECT_EQ(std::string(g_backupTargetBlock.folder), folder);
  EXPECT_EQ(g_backupTargetBlock.iniPath[0], '\0');
  const BackupTargetBlock& r = g_backupTargetBlock;
  // The order here is that of the vector, not of the rows: ECO stands before basic. The two ones
  // are ECO, which was clicked off, and the battery, which this machine does not have.
  EXPECT_EQ((std::vector<uint32_t>{r.skipUserAccount, r.skipNetwork, r.skipAlert, r.skipOperation,
                                   r.skipEco, r.skipBasic, r.skipBattery, r.skipMonitoring}),
            (std::vector<uint32_t>{0, 0, 0, 0, 1, 0, 1, 0}));

  boxes.expect(kAskBackup, IDOK).expect(kAskOverwrite, IDCANCEL);
  EXPECT_EQ(page.send_message(WM_PAGE_STORE), 1);
}

TEST_F(BackupPagesTest, TheRestorePageOffersOnlyTheFilesTheFolderHolds) {
  CHalwickDlg dlg;
  dlg.create(nullptr);
  CRestore& page = dlg.m_CRestore;
  const std::string folder = root.file("partial");
  platform::files::make_dirs(folder, 0755);
  // The page goes by the files' presence, not their content: monitoring.bak holds "{}" here and is
  // still selected.
  for (const char* name : {"useraccount.json", "network.json", "monitoring.bak"}) {
    ASSERT_TRUE(platform::files::write_file_atomically(folder + "/" + name, "{}"));
  }
  Select(dlg, 142);
  // The folder box keeps the slash at the end, while the file paths are built with a single slash.
  Pick(page, 1106, folder + "/");
  EXPECT_EQ(page.get_text(1105), folder + "/") << "the folder as picked";
  EXPECT_EQ(page.get_text(1130), folder + "/network.json");
  EXPECT_EQ(page.get_text(1128), "alert.json(File not found)");
  EXPECT_FALSE(page.is_enabled(1142));
  EXPECT_EQ(Checked(page, kRestoreBoxes), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 1}));
  // Clearing all and then selecting all must bring back just the three rows whose files exist.
  Click(page, 1104);
  Click(page, 1103);
  EXPECT_EQ(Checked(page, kRestoreBoxes), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 1}));

  // A root folder keeps its separator in the folder box only.
  Pick(page, 1106, "/");
  EXPECT_EQ(page.get_text(1105), "/");
  EXPECT_EQ(page.get_text(1126), "useraccount.json(File not found)");
  // The separator must not be doubled for the root folder: the path is "/useraccount.json", not
  // "//useraccount.json".
  Pick(dlg.m_CBackup, 1116, "/");
  EXPECT_EQ(dlg.m_CBackup.get_text(1122), "/useraccount.json");
}

TEST_F(BackupPagesTest, RowsFollowTheMachine) {
  // Without the power-management engine and batteries six rows, Monitoring moved up two rows.
  Start("blade");
  ASSERT_EQ(is_NodeManager(), 0);
  ASSERT_EQ(is_Battery(), 0);
  {
    CHalwickDlg dlg;
    dlg.create(nullptr);
    CBackup& page = dlg.m_CBackup;
    // Monitoring takes the place of the hidden ECO row, both its box and its path, so no gap is
    // left where ECO and battery would be.
    EXPECT_EQ(page.control_rect(1155).top(), page.control_rect(1152).top());
    EXPECT_EQ(page.control_rect(1135).top(), page.control_rect(1131).top());
    EXPECT_FALSE(page.is_shown(1152));
    EXPECT_FALSE(page.is_shown(1131));
    Select(dlg, 141);
    Click(page, 1102);
    Click(page, 1101);
    // Select all leaves the hidden ECO and battery rows at 0.
    EXPECT_EQ(Checked(page, kBackupBoxes), (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 1}));
    EXPECT_EQ(dlg.m_CBackupRestore.get_text(1157),
              "A set value of BMC and Monitoring is backed up.");
    EXPECT_EQ(dlg.m_CBackupRestore.get_text(1159),
              "A set value of BMC and Monitoring is restored.");
  }

  // Without the watchdog driver the restore page has no monitoring row and never selects it;
  // once the driver is there the next show brings the row back.
  Start("standard");
  machine().fail_open("WDTDEV");
  ASSERT_EQ(checkWDTDriver(), 1);
  CHalwickDlg dlg;
  dlg.create(nullptr);
  CRestore& page = dlg.m_CRestore;
  // Taken before the page is first shown, when the group box still has its full height. The show
  // then takes off 30, the height of one row.
  const int groupHeight = page.control_rect(1121).height();
  const std::string folder = root.file("all");
  platform::files::make_dirs(folder, 0755);
  // monitoring.bak is there on purpose, so the missing driver is the reason that its row stays
  // unselected.
  for (const char* name : {"useraccount.json", "monitoring.bak"}) {
    ASSERT_TRUE(platform::files::write_file_atomically(folder + "/" + name, "{}"));
  }
  Select(dlg, 142);
  EXPECT_FALSE(page.is_shown(1147));
  EXPECT_EQ(page.control_rect(1121).height(), groupHeight - 30);
  Pick(page, 1106, folder);
  Click(page, 1103);
  EXPECT_EQ(page.get_check(1147), 0);
  testing_support::MessageBoxResponder boxes;
  boxes.expect(kAskRestore, IDOK);
  ASSERT_EQ(page.send_message(WM_PAGE_STORE), 0);
  EXPECT_EQ(g_backupTargetBlock.skipMonitoring, 1u);
  EXPECT_EQ(g_backupTargetBlock.skipUserAccount, 0u);

  // Makes the driver available again. The rows are laid out when the page is shown, so the test
  // goes to the backup page and back.
  machine().clear_knobs();
  Select(dlg, 141);
  Select(dlg, 142);
  EXPECT_TRUE(page.is_shown(1147));
  // The full height again, which shows that the 30 is added back once and not taken off a second
  // time.
  EXPECT_EQ(page.control_rect(1121).height(), groupHeight);
}

TEST_F(BackupPagesTest, AJapaneseUiShowsTheJapaneseTexts) {
  // The language is set before the dialog is created, as the texts are checked right after that.
  UseLanguage(platform::resources::Language::Japanese);
  CHalwickDlg dlg;
  dlg.create(nullptr);
  EXPECT_EQ(dlg.m_CBackupRestore.get_text(1157), "BMC、ECO、監視の設定値をバックアップします。");
  EXPECT_EQ(dlg.m_CBackup.get_text(1101), "すべて選択");
  const std::string folder = root.file("none");
  platform::files::make_dirs(folder, 0755);
  Select(dlg, 142);
  // An empty folder, so the row shows the note for a missing file. The note is translated, the
  // file name is not.
  Pick(dlg.m_CRestore, 1106, folder);
  EXPECT_EQ(dlg.m_CRestore.get_text(1128), "alert.json(ファイルが見つかりません)");
}

TEST_F(BackupPagesTest, TheFolderRecordKeepsTheOtherOperationsLine) {
  const std::string ini = root.file("backup_config.ini");
  // The first line holds BACKUP_PATH= in the middle of a restore path, so a plain search for the
  // key would find the wrong place. The last line belongs to no key.
  ASSERT_TRUE(platform::files::write_file_atomically(
      ini, "RESTORE_PATH=/r/BACKUP_PATH=x\nBACKUP_PATH=/old\nnoise\n"));
  LoadBackupPath("BACKUP_PATH=");
  EXPECT_STREQ(g_backupTargetBlock.folder, "/old") << "only a line that starts with the key";
  // The second argument chooses the line: 0 for backup, 1 for restore. The new line is put first,
  // the other operation's line is kept unchanged, and the noise line is dropped.
  SaveBackupPath("/new", 0);
  EXPECT_EQ(Read(ini), "BACKUP_PATH=/new\nRESTORE_PATH=/r/BACKUP_PATH=x\n");
  SaveBackupPath("/back", 1);
  EXPECT_EQ(Read(ini), "RESTORE_PATH=/back\nBACKUP_PATH=/new\n");
  LoadBackupPath("RESTORE_PATH=");
  EXPECT_STREQ(g_backupTargetBlock.folder, "/back");

  ASSERT_TRUE(platform::files::write_file_atomically(ini, "RESTORE_PATH=\n"));
  LoadBackupPath("RESTORE_PATH=");
  EXPECT_EQ(std::string(g_backupTargetBlock.folder), root.file("backup"))
      << "an empty value is none";

  // The rest of a line longer than one piece (511 bytes read, 272 kept) is no line of a key.
  ASSERT_TRUE(platform::files::write_file_atomically(
      ini, "BACKUP_PATH=" + std::string(499, 'a') + "RESTORE_PATH=/evil\n"));
  // The key takes 12 characters and the filler 499, together 511, so the second piece read begins
  // exactly with RESTORE_PATH=. Taken as a line of its own, it would give /evil; the default
  // folder shows that it was not.
  LoadBackupPath("RESTORE_PATH=");
  EXPECT_EQ(std::string(g_backupTargetBlock.folder), root.file("backup"));
  // Now 12 and 260 make 272, so the part that is kept ends right before RESTORE_PATH=. Saving must
  // not turn the rest into a restore line, and the file ends up with the new backup line alone.
  ASSERT_TRUE(platform::files::write_file_atomically(
      ini, "BACKUP_PATH=" + std::string(260, 'a') + "RESTORE_PATH=/evil\n"));
  SaveBackupPath("/back", 0);
  EXPECT_EQ(Read(ini), "BACKUP_PATH=/back\n");
}

}  // namespace
}  // namespace gui_testing
