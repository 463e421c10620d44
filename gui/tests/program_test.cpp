// The program started on each simulated machine class: identification and the tree of that
// class (every node's load is walked in node_walk_test.cpp).
#include <QTreeWidget>
#include <fstream>

#include "gui/desktop_facts.h"
#include "gui/gui_log.h"
#include "gui/tests/program_fixture.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "platform/ui/constants.h"
#include "platform/ui/shell_hooks.h"

namespace gui_testing {
namespace {

using namespace platform::ui;
using Tree = std::vector<std::string>;

const Tree kStandardTree = {
    "110",       "  111",   "    112",   "    113",   "  114", "    115", "    116", "      117",
    "      118", "    119", "      120", "      121", "  122", "    123", "    124", "    125",
    "    126",   "  127",   "  128",     "  129",     "130",   "131",     "  132",   "  133",
    "137",       "  138",   "  139",     "140",       "  141", "  142",   "143"};

Tree Without(Tree tree, const Tree& lines) {
  for (const std::string& line : lines) std::erase(tree, line);
  return tree;
}

struct ProfileCase {
  const char* profile;
  Tree tree;
  int selectedAtStart;  // the node selected while the dialog was built
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.profile; }

const ProfileCase kCases[] = {
    {"standard", kStandardTree, 110},
    {"blade", Without(kStandardTree, {"131", "  132", "  133"}), 110},
    // No mail alerts on this class: neither mail node.
    {"manycore", Without(kStandardTree, {"    123", "    124", "131", "  132", "  133"}), 110},
    {"zvx", {"137", "  138", "  139"}, 137},
    {"highend",
     {"110",       "  111",    "    1012",  "    1013",  "    1014", "  114",
      "    115",   "    116",  "      117", "      118", "    119",  "      120",
      "      121", "  122",    "    125",   "    126",   "  127",    "  129",
      "  1015",    "    1016", "    1017",  "    1018",  "130",      "131",
      "  132",     "  133",    "137",       "  138",     "  139",    "143"},
     110},
    {"nopilot3",
     {"110", "  111", "    112", "  122", "    125", "134", "  135", "  136", "137", "  138",
      "  139"},
     110},
    {"nopilot3-id20",
     {"110", "  111", "    112", "  122", "    125", "131", "134", "  135", "  136", "137", "  138",
      "  139"},
     110},
    {"highdensity", {"137", "  138", "  139"}, 137},
};

class ProfileTest : public ProgramTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfileTest, StartsAndShowsTheTreeOfItsClass) {
  const ProfileCase& c = GetParam();
  Become(c.profile);
  Install(true);
  testing_support::MessageBoxResponder boxes;  // any box fails the test
  InspectingApp app;
  app.inspect = [&](CHalwickDlg& dlg) {
    EXPECT_EQ(TreeNodes(dlg), c.tree);
    auto* tree = static_cast<QTreeWidget*>(dlg.control(IDC_SETTINGS_TREE));
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(Dialog::tree_item_data(tree->currentItem()), c.selectedAtStart);
    EXPECT_TRUE(tree->currentItem()->isExpanded() || tree->currentItem()->childCount() == 0);
    EXPECT_FALSE(dlg.is_shown(IDC_DEFAULT));
    EXPECT_FALSE(dlg.is_shown(IDC_APPLY));
  };
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(app.mainDialogShown);
  EXPECT_EQ(app.ExitInstance(), kExitNormal);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.profile;
  std::erase(name, '-');
  return name;
});

// The title is the vendor's when its marker file is installed, the plain one otherwise.
TEST_F(ProgramTest, ANonTargetMachineIsReportedUnderTheVendorTitleAndTheProgramEnds) {
  Become("nontarget");
  Install(true);
  testing_support::MessageBoxResponder boxes;
  boxes.expect("Not a target device.");
  InspectingApp app;
  EXPECT_FALSE(app.InitInstance());
  EXPECT_FALSE(app.mainDialogShown);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "QYX Halwick");
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONERROR | MB_TOPMOST);
  EXPECT_EQ(app.ExitInstance(), kExitNotTarget);
}

TEST_F(ProgramTest, AMachineThatCannotBeIdentifiedIsReported) {
  Become("standard");
  machine().fail_open("IPMIDEV");
  testing_support::MessageBoxResponder boxes;
  boxes.expect("Failed to get information.");
  InspectingApp app;
  EXPECT_FALSE(app.InitInstance());
  EXPECT_FALSE(app.mainDialogShown);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "Halwick");
  EXPECT_EQ(app.ExitInstance(), kExitNoInformation);
}

TEST_F(ProgramTest, ASecondInstanceEndsSilentlyBeforeAnyLogLine) {
  Become("standard");
  platform::NamedMutex first;
  ASSERT_EQ(first.create("Orrin.exe"), platform::NamedMutex::Status::Ok);
  Install(true);
  testing_support::MessageBoxResponder boxes;  // any box fails the test
  InspectingApp app;
  EXPECT_FALSE(app.InitInstance());
  EXPECT_FALSE(app.mainDialogShown);
  std::string log;
  EXPECT_FALSE(platform::files::read_file(root.file("logs/OrrinUtil.txt"), log));
  EXPECT_EQ(app.ExitInstance(), kExitAlreadyRunning);
}

// An instance lock that cannot be made is no second copy: a box and a line on standard error say
// where and why, and the program ends with a status of its own before any log line. A plain file
// in the locks folder's place stops root as well as any user.
TEST_F(ProgramTest, AnInstanceLockThatCannotBeMadeIsExplainedInBothLanguages) {
  Install(true);
  std::filesystem::remove_all(root.file("locks"));
  std::ofstream(root.file("locks")).put('x');
  struct Case {
    platform::resources::Language language;
    std::string text;
  };
  const Case cases[] = {
      {platform::resources::Language::English,
       "Orrin cannot start: in the folder " + root.file("locks") +
           " it cannot make the lock that keeps a second copy from running. A file that is not a "
           "folder stands in that path."},
      {platform::resources::Language::Japanese,
       "Orrin を起動できません。フォルダ " + root.file("locks") +
           " に、二重起動を防ぐためのロックを作成できません。このパスの途中に、フォルダではないファ"
           "イルがあります。"},
  };
  for (const Case& c : cases) {
    UseLanguage(c.language);
    testing_support::MessageBoxResponder boxes;
    boxes.expect(c.text);
    InspectingApp app;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.text + "\n");
    EXPECT_FALSE(app.mainDialogShown);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "QYX Halwick");
    EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONERROR | MB_TOPMOST);
    EXPECT_EQ(app.ExitInstance(), kExitLockUnavailable);
  }
  std::string log;
  EXPECT_FALSE(platform::files::read_file(root.file("logs/OrrinUtil.txt"), log));
}

TEST_F(ProgramTest, OnAHighEndServerTheStandbyNodeSwitchesTheNetworkGroup) {
  Become("highend");
  testing_support::MessageBoxResponder boxes;
  InspectingApp app;
  app.inspect = [&](CHalwickDlg& dlg) {
    dlg.tree_select(IDC_SETTINGS_TREE, FindNode(dlg, 1013));
    EXPECT_EQ(getNetworkKind(), 81);
    EXPECT_EQ(dlg.CurrentPage(), &dlg.m_CNetworkPropertyStandby);
    dlg.tree_select(IDC_SETTINGS_TREE, FindNode(dlg, 1012));
    EXPECT_EQ(getNetworkKind(), 2);
    dlg.tree_select(IDC_SETTINGS_TREE, FindNode(dlg, 130));  // no basic BIOS settings here
    EXPECT_EQ(dlg.Kind(), PK_SYSTEM_BIOS_NOBASIC);
    EXPECT_EQ(dlg.LastGetResult(), 0);
  };
  app.InitInstance();
  EXPECT_TRUE(app.mainDialogShown);
}

// The BMC's network configuration switched off in the BIOS setup leaves the page read only.
TEST_F(ProgramTest, WithoutThePilotDeviceADisabledNetworkKeepsThePropertyPageDisabled) {
  Become("nopilot3");  // its BIOS setup keeps the BMC's network off
  testing_support::MessageBoxResponder boxes;
  InspectingApp app;
  app.inspect = [&](CHalwickDlg& dlg) {
    int pageEnable = -1;
    dlg.m_CNetworkPropertyNoPilotDevice.on_message(
        WM_PAGE_ENABLE, [&](uintptr_t w, intptr_t) -> intptr_t { return pageEnable = int(w), 0; });
    // The page says why it stays disabled.
    boxes.expect("BMC network configuration is disabled. Please enable in BIOS Setup.");
    dlg.tree_select(IDC_SETTINGS_TREE, FindNode(dlg, 112));
    EXPECT_EQ(dlg.CurrentPage(), &dlg.m_CNetworkPropertyNoPilotDevice);
    EXPECT_EQ(dlg.Kind(), PK_NET_PROP_NOPILOT);
    EXPECT_EQ(dlg.LastGetResult(), 0);
    EXPECT_FALSE(dlg.is_enabled(IDC_APPLY));
    EXPECT_FALSE(dlg.is_enabled(IDC_DEFAULT));
    EXPECT_EQ(pageEnable, 0);
  };
  app.InitInstance();
  EXPECT_TRUE(app.mainDialogShown);
}

TEST_F(ProgramTest, TheInstallationFolderHoldsBothLogs) {
  Become("standard");
  Install(true);
  testing_support::MessageBoxResponder boxes;
  InspectingApp app;
  app.inspect = [&](CHalwickDlg& dlg) { EXPECT_EQ(dlg.window_text(), "QYX Halwick Version 1.12"); };
  app.InitInstance();
  std::string text;
  ASSERT_TRUE(platform::files::read_file(root.file("logs/OrrinUtil.txt"), text));
  EXPECT_NE(text.find("CHalwickDlg::SelectedTree(338) : tree select id : [110]"),
            std::string::npos);
  ASSERT_TRUE(platform::files::read_file(root.file("logs/BMC_Access.txt"), text));
  EXPECT_NE(text.find("initializeBmcConfig"), std::string::npos);
}

// With a desktop session's shell running, Help asks the desktop to open the help file of the
// interface's language, installed or not; without an installation there is nothing to open.
TEST_F(ProgramTest, HelpOpensTheHelpFileOfTheLanguageThroughTheDesktop) {
  struct Case {
    bool installed;
    platform::resources::Language language;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {true, platform::resources::Language::English, {root.file("help/en/ORRIN.html")}},
      {true, platform::resources::Language::Japanese, {root.file("help/ja/ORRIN.html")}},
      {false, platform::resources::Language::English, {}},
  };
  platform::process_list::force_process_names(std::vector<std::string>{"init", "plasmashell"});
  StartOn("standard");
  for (const Case& c : cases) {
    platform::registry::delete_key("SOFTWARE\\QYX\\HALWICK");
    if (c.installed) Install(true);
    platform::force_ui_language(c.language);
    std::vector<std::string> opened;
    const HelpHook previous = set_help_hook([&](const std::string& path) {
      opened.push_back(path);
      return true;
    });
    testing_support::MessageBoxResponder boxes;
    CHalwickDlg dlg;
    dlg.create(nullptr);
    EXPECT_TRUE(dlg.is_shown(IDC_HELP_BUTTON));
    Click(dlg, IDC_HELP_BUTTON);
    set_help_hook(previous);
    EXPECT_EQ(opened, c.opened);
  }
}

// A desktop without a program that opens the help page would show nothing: the user is told,
// with the place of the page.
TEST_F(ProgramTest, HelpWithoutAProgramToOpenItTellsTheUser) {
  struct Case {
    platform::resources::Language language;
    std::string text;
  };
  const Case cases[] = {
      {platform::resources::Language::English,
       "The help cannot be shown because no program that opens it was found.\nOpen this file "
       "with a web browser:\n" +
           root.file("help/en/ORRIN.html")},
      {platform::resources::Language::Japanese,
       "ヘルプを開くプログラムが見つからないため、ヘルプを表示できません。\n次のファイルをWebブラ"
       "ウザで開いてください:\n" +
           root.file("help/ja/ORRIN.html")},
  };
  platform::process_list::force_process_names(std::vector<std::string>{"init", "plasmashell"});
  StartOn("standard");
  Install(true);
  const HelpHook previous = set_help_hook([](const std::string&) { return false; });
  for (const Case& c : cases) {
    platform::force_ui_language(c.language);
    testing_support::MessageBoxResponder boxes;
    boxes.expect(c.text);
    CHalwickDlg dlg;
    dlg.create(nullptr);
    Click(dlg, IDC_HELP_BUTTON);
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, TitleText());
    EXPECT_EQ(shown[0].flags, static_cast<uint32_t>(MB_OK | MB_ICONERROR | MB_TOPMOST));
  }
  set_help_hook(previous);
}

// The help installed with the program: in each language a table of contents at the top, then
// one topic per settings page, with the fields the page's template shows.
TEST_F(ProgramTest, TheHelpHasATopicForEveryPageInBothLanguages) {
  struct Case {
    const char* file;
    const char* contents;
    const char* wdtField;
  };
  const Case cases[] = {
      {HALWICK_HELP_DIR "/en/ORRIN.html", "<h2>Contents</h2>",
       "<tr><td>Timeout (required)</td><td>entry / (the installation's limits: 60 - 600 as "
       "installed)"},
      {HALWICK_HELP_DIR "/ja/ORRIN.html", "<h2>目次</h2>",
       "<tr><td>タイムアウト (必須)</td><td>入力 / (インストール時の制限値: 60 - 600)"},
  };
  CHalwickDlg dlg;
  for (const Case& c : cases) {
    std::string html;
    ASSERT_TRUE(platform::files::read_file(c.file, html)) << c.file;
    const size_t contents = html.find(c.contents);
    EXPECT_LT(contents, html.find("<section")) << "the table of contents comes first";
    for (CSettingsPage* page : dlg.Pages()) {
      const std::string id = "page" + std::to_string(page->template_id());
      EXPECT_NE(html.find("<a href=\"#" + id + "\">"), std::string::npos) << c.file << " " << id;
      EXPECT_NE(html.find("<section id=\"" + id + "\">"), std::string::npos) << c.file << " " << id;
    }
    EXPECT_NE(html.find(c.wdtField), std::string::npos) << c.file;
  }
}

TEST_F(ProgramTest, WithoutADesktopShellThereIsNoHelpButton) {
  // The Windows shell, another spelling and a helper of a shell are no desktop session's shell.
  platform::process_list::force_process_names(std::vector<std::string>{
      "init", "explorer.exe", "Plasmashell", "gnome-shell-calendar-server"});
  Become("standard");
  Install(true);
  testing_support::MessageBoxResponder boxes;
  InspectingApp app;
  app.inspect = [&](CHalwickDlg& dlg) { EXPECT_FALSE(dlg.is_shown(IDC_HELP_BUTTON)); };
  app.InitInstance();
  EXPECT_TRUE(app.mainDialogShown);
}

}  // namespace
}  // namespace gui_testing
