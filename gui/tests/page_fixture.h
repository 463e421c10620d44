#pragma once
// Settings pages under test: the program on a simulated machine that has been probed and
// initialised, with helpers to select a tree node, load its page, press its buttons, apply,
// and read what the simulated BMC holds.
#include <json-c/json.h>

#include <QAbstractButton>
#include <sstream>
#include <string>

#include "engine/initialize.h"
#include "gui/desktop_facts.h"
#include "gui/tests/program_fixture.h"
#include "platform/ui/constants.h"
#include "sim/state_store.h"

namespace gui_testing {

class PageTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Start("standard");
  }
  // The machine of PROFILE, probed and initialised as at the program's start.
  void Start(const std::string& profile) {
    Become(profile);
    Install(true);
    NoteDesktopFacts();
    getTargetMachine();
    ASSERT_EQ(initializeBmcConfig(), 0);
  }
  void Select(CHalwickDlg& dlg, int node) {
    QTreeWidgetItem* item = FindNode(dlg, node);
    ASSERT_NE(item, nullptr);
    dlg.tree_select(IDC_SETTINGS_TREE, item);
  }
  // Creates the main dialog and loads the page of NODE from the BMC.
  void Load(CHalwickDlg& dlg, int node) {
    dlg.create(nullptr);
    Select(dlg, node);
    ASSERT_EQ(dlg.LastGetResult(), 0);
  }
  static void Click(platform::ui::Dialog& dialog, int id) {
    static_cast<QAbstractButton*>(dialog.control(id))->click();
  }
  static void Apply(CHalwickDlg& dlg) {
    dlg.send_message(platform::ui::WM_COMMAND,
                     platform::ui::make_wparam(IDC_APPLY, platform::ui::BN_CLICKED), 0);
  }

  // A member of the configuration document of KIND that the simulated BMC holds, by dotted
  // path below its top key TOP, as JSON text.
  static std::string HeldMember(const std::string& profile, int kind, const std::string& top,
                                const std::string& path) {
    const auto text = sim::StateStore(profile).text("config_block." + std::to_string(kind));
    if (!text) return "<no document>";
    json_object* root = json_tokener_parse(text->c_str());
    json_object* node = nullptr;
    json_object_object_get_ex(root, top.c_str(), &node);
    std::stringstream parts(path);
    std::string part;
    while (node != nullptr && std::getline(parts, part, '.')) {
      json_object* next = nullptr;
      json_object_object_get_ex(node, part.c_str(), &next);
      node = next;
    }
    std::string value = node != nullptr ? json_object_to_json_string_ext(node, JSON_C_TO_STRING_PLAIN)
                                        : "<missing>";
    json_object_put(root);
    return value;
  }
};

}  // namespace gui_testing
