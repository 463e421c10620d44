#pragma once
// The program under test on a simulated machine: its own sysroot, the test clock, the
// simulator with a profile, the application object and the message-box responder; the main
// dialog is created modeless so the test can look at it and drive it.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <QAbstractButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/message_list.h"
#include "engine/initialize.h"
#include "engine/machine_info.h"
#include "gui/desktop_facts.h"
#include "gui/halwick_app.h"
#include "gui/halwick_dlg.h"
#include "gui/page_worker.h"
#include "gui/resources/orrin_ids.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/locale.h"
#include "platform/module.h"
#include "platform/process_list.h"
#include "platform/testing/temp_sysroot.h"
#include "platform/ui/constants.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/testing/message_box_responder.h"
#include "platform/ui/testing/ui_test_app.h"
#include "platform/ui/toolkit_language.h"
#include "sim/simulator.h"
#include "sim/state_store.h"

namespace gui_testing {

class InspectingApp : public CHalwickApp {
 public:
  std::function<void(CHalwickDlg&)> inspect;
  bool mainDialogShown = false;

 protected:
  intptr_t RunMainDialog(CHalwickDlg& dlg) override {
    mainDialogShown = true;
    dlg.create(nullptr);
    if (inspect) inspect(dlg);
    return 1;
  }
};

// A tree item and everything below it, as "id" lines indented by depth.
// The controls of a program template in the language in force, as (id, style) pairs.
inline std::vector<std::pair<int, uint32_t>> TemplateControls(int id) {
  std::vector<std::pair<int, uint32_t>> out;
  const auto* tmpl = platform::find_dialog(platform::program_module(), id);
  if (tmpl == nullptr) return out;
  for (size_t i = 0; i < tmpl->control_count; ++i) {
    out.emplace_back(tmpl->controls[i].id, tmpl->controls[i].style);
  }
  return out;
}

// The program's language and the user's locale with it, as a Japanese user's machine has them
// (pages that lay out by the locale look it up when they are made).
inline void UseLanguage(platform::resources::Language language) {
  platform::force_ui_language(language);
  platform::ui::use_toolkit_language(language);
  platform::locale::force_user_default_locale(language == platform::resources::Language::Japanese
                                                  ? platform::locale::kJapanese
                                                  : platform::locale::kEnglishUs);
  NoteDesktopFacts();
}

// Runs `each` in English, then in Japanese (its argument says which), after checking that
// every one of `templates` holds the same controls in both languages.
inline void ForBothLanguages(const std::vector<int>& templates,
                             const std::function<void(bool japanese)>& each) {
  std::vector<std::vector<std::pair<int, uint32_t>>> english(templates.size());
  for (auto language :
       {platform::resources::Language::English, platform::resources::Language::Japanese}) {
    UseLanguage(language);
    const bool japanese = language == platform::resources::Language::Japanese;
    for (size_t i = 0; i < templates.size(); ++i) {
      const auto controls = TemplateControls(templates[i]);
      EXPECT_FALSE(controls.empty()) << templates[i];
      if (japanese) {
        EXPECT_EQ(controls, english[i]) << templates[i];
      } else {
        english[i] = controls;
      }
    }
    each(japanese);
  }
}

inline void Walk(QTreeWidgetItem* item, int depth, std::vector<std::string>& out) {
  out.push_back(std::string(depth * 2, ' ') +
                std::to_string(platform::ui::Dialog::tree_item_data(item)));
  for (int i = 0; i < item->childCount(); ++i) Walk(item->child(i), depth + 1, out);
}

inline std::vector<std::string> TreeNodes(CHalwickDlg& dlg) {
  auto* tree = static_cast<QTreeWidget*>(dlg.control(IDC_SETTINGS_TREE));
  std::vector<std::string> out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) Walk(tree->topLevelItem(i), 0, out);
  return out;
}

// The ids of every node of the tree, in display order.
inline std::vector<int> TreeNodeIds(CHalwickDlg& dlg) {
  auto* tree = static_cast<QTreeWidget*>(dlg.control(IDC_SETTINGS_TREE));
  std::vector<int> out;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    out.push_back(static_cast<int>(platform::ui::Dialog::tree_item_data(*it)));
  }
  return out;
}

// Every machine class of the simulator that the program runs on (the non-target machine ends
// the program at start).
inline const std::vector<std::string>& ProgramProfiles() {
  static const std::vector<std::string> profiles = {"standard",      "blade",      "manycore",
                                                    "zvx",           "highend",    "nopilot3",
                                                    "nopilot3-id20", "highdensity"};
  return profiles;
}

inline QTreeWidgetItem* FindNode(CHalwickDlg& dlg, int id) {
  auto* tree = static_cast<QTreeWidget*>(dlg.control(IDC_SETTINGS_TREE));
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    if (platform::ui::Dialog::tree_item_data(*it) == id) return *it;
  }
  return nullptr;
}

// The profiles of the machines the program runs on (those that are no target are left out),
// for walks over every machine.
inline std::vector<std::string> TargetProfiles() {
  std::vector<std::string> names;
  const std::string dir = sim::Simulator::default_profiles_dir();
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    const std::string name = entry.path().stem().string();
    if (sim::Profile::load(name, dir).flag("target").value_or(false)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ui_test_app();
    platform::process_list::force_process_names(std::vector<std::string>{"init", "gnome-shell"});
    UseLanguage(platform::resources::Language::English);
    // The library keeps the network kind of the last page chosen for the rest of the process.
    setNetworkKind(engine::kNetworkKindDefault);
  }
  void TearDown() override {
    // A page's library call outlives its page, never the machine and the clock it uses.
    platform::ui::wait_serving_calls([] { return !PageWorker::AnyJobRunning(); });
    PageWorker::JoinReturnedJobs();
    platform::process_list::force_process_names(std::nullopt);
    platform::locale::force_user_default_locale(std::nullopt);
    platform::force_ui_language(std::nullopt);
    platform::ui::use_toolkit_language(platform::resources::Language::English);
  }

  void Become(const std::string& profile, const sim::Simulator::Options& options = {}) {
    machine_.reset();
    machine_ = std::make_unique<sim::Simulator>(profile, options);
  }
  // Serving PROFILE from a profiles folder of the sysroot, changed there by EDIT.
  sim::Simulator::Options EditedProfile(const std::string& profile,
                                        const std::function<void(json_object*)>& edit) {
    sim::Simulator::Options options;
    options.profiles_dir = root.file("profiles");
    platform::files::make_dirs(options.profiles_dir, 0755);
    json_object* json = json_object_from_file(
        (sim::Simulator::default_profiles_dir() + "/" + profile + ".json").c_str());
    EXPECT_NE(json, nullptr) << profile;
    if (json == nullptr) return options;
    edit(json);
    EXPECT_EQ(json_object_to_file((options.profiles_dir + "/" + profile + ".json").c_str(), json),
              0);
    json_object_put(json);
    return options;
  }
  sim::Simulator& machine() { return *machine_; }

  // An installation folder in the sysroot with its logs folder; the marker file of the
  // vendor's own title when `vendorTitle`.
  void Install(bool vendorTitle) {
    platform::registry::Key key;
    ASSERT_EQ(platform::registry::Key::create("SOFTWARE\\QYX\\HALWICK", key),
              platform::registry::Status::Ok);
    key.set_string("PathName", root.path());
    platform::files::make_dirs(root.file("logs"), 0755);
    if (vendorTitle) platform::files::write_file_atomically(root.file("Q.DAT"), "", 0644);
  }

  // The program installed on a simulated machine of PROFILE (served as OPTIONS say), the
  // library initialised.
  void StartOn(const std::string& profile, const sim::Simulator::Options& options = {}) {
    profile_ = profile;
    Become(profile, options);
    Install(true);
    NoteDesktopFacts();
    getTargetMachine();
    ASSERT_EQ(initializeBmcConfig(), 0);
  }
  // Selects the tree node ID of the main dialog, as a click on it does.
  static void Select(CHalwickDlg& dlg, int id) {
    QTreeWidgetItem* item = FindNode(dlg, id);
    ASSERT_NE(item, nullptr) << "node " << id;
    dlg.tree_select(IDC_SETTINGS_TREE, item);
  }
  // Creates the main dialog and loads the page of NODE; the load must succeed.
  static void Load(CHalwickDlg& dlg, int node) {
    dlg.create(nullptr);
    Select(dlg, node);
    ASSERT_EQ(dlg.LastGetResult(), 0);
  }
  static void Click(platform::ui::Dialog& dialog, int id) {
    static_cast<QAbstractButton*>(dialog.control(id))->click();
  }
  // The texts of the controls, joined by "|".
  static std::string Texts(platform::ui::Dialog& page, std::initializer_list<int> ids) {
    std::string out;
    for (int id : ids) out += (out.empty() ? "" : "|") + page.get_text(id);
    return out;
  }
  static void Apply(CHalwickDlg& dlg) {
    dlg.send_message(platform::ui::WM_COMMAND,
                     platform::ui::make_wparam(IDC_APPLY, platform::ui::BN_CLICKED), 0);
  }

  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  std::unique_ptr<sim::Simulator> machine_;
  // The profile StartOn installed the program on.
  std::string profile_ = "standard";
};

// A page test: the program installed on the standard machine, its engine initialised; the
// main dialog is driven through the tree and its buttons.
class PageTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    StartOn("standard");
  }

  // A member of a configuration document that the simulated BMC holds (block `kind`, top key
  // `top`), by dotted path below the top key (array members as NAME[i]), as JSON text.
  std::string HeldIn(int kind, const char* top, const std::string& path) {
    const auto text = sim::StateStore(profile_).text("config_block." + std::to_string(kind));
    if (!text) return "<no document>";
    json_object* root = json_tokener_parse(text->c_str());
    json_object* node = nullptr;
    json_object_object_get_ex(root, top, &node);
    std::stringstream parts(path);
    std::string part;
    while (node != nullptr && std::getline(parts, part, '.')) {
      const size_t bracket = part.find('[');
      json_object* next = nullptr;
      json_object_object_get_ex(node, part.substr(0, bracket).c_str(), &next);
      if (next != nullptr && bracket != std::string::npos) {
        next = json_object_array_get_idx(next, std::stoul(part.substr(bracket + 1)));
      }
      node = next;
    }
    std::string value = node != nullptr
                            ? json_object_to_json_string_ext(
                                  node, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE)
                            : "<missing>";
    json_object_put(root);
    return value;
  }

  // Apply on a page whose store the validators refuse: their words in one box over the page,
  // no confirmation, nothing sent.
  void ExpectRefusedApply(CHalwickDlg& dlg, testing_support::MessageBoxResponder& boxes,
                          const std::string& text) {
    using namespace platform::ui;
    machine().clear_journal();
    const size_t before = boxes.boxes().size();
    boxes.expect(text);
    Apply(dlg);
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), before + 1) << "no confirmation after a refused store";
    EXPECT_EQ(shown.back().flags, MB_OK | MB_ICONERROR | MB_TOPMOST);
    EXPECT_EQ(shown.back().owner, dlg.CurrentPage());
    EXPECT_TRUE(machine().journal().empty());
  }

  // What a validator says of a record it refuses.
  template <typename Rec>
  static std::string Refusal(int (*check)(Rec, MessageList*), const Rec& rec) {
    MessageList list = nullptr;
    EXPECT_EQ(check(rec, &list), 1);
    std::string text = list != nullptr ? list : "";
    free_MessageList(&list);
    return text;
  }
};

}  // namespace gui_testing
