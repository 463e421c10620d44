// The installation: `cmake --install` into a temporary folder, the install script run twice
// against a temporary sysroot, and the program started on what they made: its banner, the
// monitoring pages with the installed values, and a backup and restore of every group.
#include <sys/stat.h>

#include <QAbstractButton>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "common/monitoring_registry.h"
#include "gui/tests/program_fixture.h"
#include "platform/process.h"
#include "platform/ui/shell_hooks.h"
#include "sim/wmi_provider.h"

namespace gui_testing {
namespace {

using namespace platform::ui;
using platform::registry::Key;
using platform::registry::Status;
using platform::registry::Value;

// The key under which the setup script records the installation folder as PathName. The registry
// tool test writes its own values, Level and Mode, here too.
const char* const kInstallKey = "SOFTWARE\\QYX\\HALWICK";

// One DWORD that a fresh installation must hold. The name doubles as the failure message when the
// loop over the table finds another value.
struct Expected {
  const char* key;
  const char* name;
  uint32_t value;
};

// What a new installation holds besides "PathName".
const Expected kMonitoringValues[] = {
    {kMonitoringParametersKey, kWDTEnable, 0},
    {kMonitoringParametersKey, kWDTCountValue, 600},
    {kMonitoringParametersKey, kWDTPollingTime, 30},
    {kMonitoringParametersKey, kWDTTimeoutAction, 1},
    {kMonitoringParametersKey, kWDTPreTimeoutInterval, 10},
    {kMonitoringParametersKey, kSDMonitorEnable, 0},
    {kMonitoringParametersKey, kSDCountValue, 1800},
    {kMonitoringParametersKey, kSDTimeoutAction, 2},
    {kMonitoringLimitsKey, kWDTCountValueMax, 600},
    {kMonitoringLimitsKey, kWDTCountValueMin, 60},
    {kMonitoringLimitsKey, kWDTPollingTimeMax, 60},
    {kMonitoringLimitsKey, kWDTPollingTimeMin, 30},
    {kMonitoringLimitsKey, kSDCountValueMax, 6000},
    {kMonitoringLimitsKey, kSDCountValueMin, 300},
};

// Each test calls InstallAndSetUp first, because the script, the registry tool and the expected
// paths all lie in folder_.
class InstallTest : public ProgramTest {
 protected:
  // The build installed into the folder "opt/halwick" of the sysroot, its script run once.
  void InstallAndSetUp() {
    // A failed ASSERT returns from this helper, so the script is not run over an installation that
    // did not succeed.
    const auto installed = platform::process::run(
        HALWICK_CMAKE, {"--install", HALWICK_BUILD_DIR, "--prefix", folder_});
    ASSERT_EQ(installed.status, platform::process::Status::Ok);
    ASSERT_EQ(installed.exit_code, 0);
    RunSetup();
  }
  void RunSetup() {
    // The status tells whether the process ran, the exit code how it ended: a script that runs and
    // then fails gives Ok with a nonzero code, so both are checked.
    const auto result = platform::process::run(folder_ + "/halwick-setup", {});
    ASSERT_EQ(result.status, platform::process::Status::Ok);
    ASSERT_EQ(result.exit_code, 0);
  }
  // The raw text of the store file, so that two states can be compared whole, including the order
  // of entries and values no table lists.
  static std::string Store(const testing_support::TempSysroot& root) {
    std::string text;
    return platform::files::read_file(root.file("registry/HKLM"), text) ? text : "(no store)";
  }
  // A key that cannot be opened gives 0xFFFFFFFF, which no expected value here equals, so a
  // missing key fails the comparison instead of passing as 0.
  static uint32_t Dword(const char* key, const char* name) {
    Key k;
    uint32_t value = 0xFFFFFFFF;
    if (Key::open(key, k) == Status::Ok) k.get_dword(name, value);
    return value;
  }
  // The type must match as well: a folder named like an expected file does not count. stat follows
  // links, so a link counts as what it points to.
  static bool Exists(const std::string& path, mode_t type) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
  }

  // The inherited root is constructed before this member, so it can be used here. The same string
  // is the install prefix and the PathName the script must write.
  const std::string folder_ = root.file("opt/halwick");
};

TEST_F(InstallTest, TheFolderHoldsTheProgramAndTheScriptWritesTheInstallationOnce) {
  InstallAndSetUp();
  for (const char* file :
       {"Orrin", "libOrrin.so", "libBrastow.so", "libQuillon.so", "libsetup.so", "libhwplatform.so",
        "halwick-reg", "halwick-setup", "Q.DAT", "help/en/ORRIN.html", "help/ja/ORRIN.html"}) {
    EXPECT_TRUE(Exists(folder_ + "/" + file, S_IFREG)) << file;
  }
  EXPECT_TRUE(Exists(folder_ + "/logs", S_IFDIR));
  EXPECT_FALSE(Exists(folder_ + "/M.DAT", S_IFREG)) << "the plain root node text";

  Key key;
  std::string pathName;
  ASSERT_EQ(Key::open(kInstallKey, key), Status::Ok);
  EXPECT_EQ(key.get_string("PathName", pathName), Status::Ok);
  EXPECT_EQ(pathName, folder_);
  for (const Expected& e : kMonitoringValues) EXPECT_EQ(Dword(e.key, e.name), e.value) << e.name;

  // Again: not a byte changes.
  const std::string once = Store(root);
  RunSetup();
  EXPECT_EQ(Store(root), once);

  // What a user set, and values of a type the script would not write, are kept; a value the
  // user removed comes back.
  ASSERT_EQ(Key::open(kMonitoringParametersKey, key), Status::Ok);
  // Both numbers differ from the installed ones (0 and 600), so a script that wrote its defaults
  // again would be noticed.
  ASSERT_EQ(key.set_dword(kWDTEnable, 1), Status::Ok);
  ASSERT_EQ(key.set_dword(kWDTCountValue, 300), Status::Ok);
  ASSERT_EQ(key.set_string(kSDCountValue, "900"), Status::Ok);
  ASSERT_EQ(key.delete_value(kSDTimeoutAction), Status::Ok);
  RunSetup();
  EXPECT_EQ(Dword(kMonitoringParametersKey, kWDTEnable), 1u);
  EXPECT_EQ(Dword(kMonitoringParametersKey, kWDTCountValue), 300u);
  Value sd;
  // Read as a Value because the entry is now a string. The comparison below matches type and
  // content, so a DWORD 900 would fail it.
  EXPECT_EQ(key.get(kSDCountValue, sd), Status::Ok);
  EXPECT_EQ(sd, Value(std::string("900")));
  EXPECT_EQ(Dword(kMonitoringParametersKey, kSDTimeoutAction), 2u);
  EXPECT_EQ(Dword(kMonitoringLimitsKey, kSDCountValueMax), 6000u);
}

TEST_F(InstallTest, TheRegistryToolRefusesWhatItCannotWrite) {
  InstallAndSetUp();
  struct Case {
    std::vector<std::string> args;
    int exit_code;
  };
  // The cases run in order on one store: the first sets Level to 0x1F, and each refused write
  // after it would change that if it got through. 4294967296 is one above the largest DWORD. The
  // tool checks the digits before converting, since strtoull alone would take "-1", " 7" and the
  // second prefix in "0x0x5". A bad command line gives 2, while a missing value or a key path with
  // an empty part gets as far as the store and gives 1.
  const Case cases[] = {
      {{"set", kInstallKey, "Level", "dword", "0x1F"}, 0},
      {{"get", kInstallKey, "Level"}, 0},
      {{"set", kInstallKey, "Level", "dword", "4294967296"}, 2},
      {{"set", kInstallKey, "Level", "dword", "-1"}, 2},
      {{"set", kInstallKey, "Level", "dword", "12a"}, 2},
      {{"set", kInstallKey, "Level", "dword", "0x"}, 2},
      {{"set", kInstallKey, "Level", "dword", "0x0x5"}, 2},
      {{"set", kInstallKey, "Level", "dword", " 7"}, 2},
      {{"set", kInstallKey, "Mode", "dword", "0600"}, 0},  // decimal, not octal
      {{"set", kInstallKey, "Level", "qword", "1"}, 2},
      {{"get", kInstallKey, "Missing"}, 1},
      {{"set", "SOFTWARE\\\\QYX", "Level", "dword", "1"}, 1},
      {{"get"}, 2},
  };
  for (const Case& c : cases) {
    const auto result = platform::process::run(folder_ + "/halwick-reg", c.args);
    ASSERT_EQ(result.status, platform::process::Status::Ok);
    EXPECT_EQ(result.exit_code, c.exit_code) << testing::PrintToString(c.args);
  }
  EXPECT_EQ(Dword(kInstallKey, "Level"), 31u) << "no refused write reached the store";
  EXPECT_EQ(Dword(kInstallKey, "Mode"), 600u);
}

TEST_F(InstallTest, TheProgramOnTheInstallationShowsItsBannerAndBacksUpAndRestoresEveryGroup) {
  InstallAndSetUp();
  Become("standard");
  sim::WmiService wmi(machine());  // the system section of the monitoring file
  testing_support::MessageBoxResponder boxes;
  InspectingApp app;
  // Only stored here; it runs while InitInstance below shows the main dialog, so all it captures
  // by reference must still be alive then.
  app.inspect = [&](CHalwickDlg& dlg) {
    EXPECT_TRUE(dlg.is_shown(IDC_BANNER));
    EXPECT_TRUE(dlg.is_shown(IDC_LOGO));
    EXPECT_EQ(dlg.window_text(), "QYX Halwick Version 1.12");

    // The monitoring pages show the installed values and limits.
    Select(dlg, 138);
    EXPECT_EQ(dlg.LastGetResult(), 0);
    EXPECT_EQ(Texts(dlg.m_CMonitoringWdt, {9003, 9015, 9005, 9017}), "600|(60 - 600)|30|(30 - 60)");
    Select(dlg, 139);
    EXPECT_EQ(dlg.LastGetResult(), 0);
    EXPECT_EQ(Texts(dlg.m_CMonitoringShutdown, {9004, 9023}), "1800|(300 - 6000)");

    // Backup and restore end their closing message with the same list, so one string serves both.
    const std::string files =
        "\n\nuseraccount.json\nnetwork.json\nalert.json\noperation.json\nbasic.json\neco.json"
        "\nmonitoring.bak";
    Select(dlg, 141);
    EXPECT_EQ(dlg.m_CBackup.get_text(1114), folder_ + "/backup");
    // The answers are queued before Apply, which raises the boxes. The question about the folder
    // comes because nothing has created the backup folder yet; the restore, which needs the files
    // written here, is not asked it.
    boxes
        .expect("The setup value of the selected target will be saved. Do you really execute it?",
                IDOK)
        .expect("The folder does not exist. Create it?", IDOK)
        .expect("Backup was finished." + files);
    Apply(dlg);

    Select(dlg, 142);
    boxes
        .expect(
            "The setup value of the selected target will be restored. Do you really execute it?",
            IDOK)
        .expect("Restore was finished." + files);
    Apply(dlg);
  };
  // InitInstance returns false even after a full run, so mainDialogShown is what proves that the
  // dialog, and with it the checks above, was reached.
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(app.mainDialogShown);
  // Three boxes from the backup and two from the restore.
  EXPECT_EQ(boxes.boxes().size(), 5u);
  std::string text;
  EXPECT_TRUE(platform::files::read_file(folder_ + "/logs/OrrinUtil.txt", text));
  EXPECT_TRUE(platform::files::read_file(folder_ + "/logs/BMC_Access.txt", text));
}

}  // namespace
}  // namespace gui_testing
