#pragma once
// Settings pages end to end: the program on a simulated machine, its main dialog created,
// nodes of the tree selected (which loads their page from the BMC), buttons clicked, and what
// the simulated BMC holds afterwards.
#include <json-c/json.h>

#include <QAbstractButton>
#include <sstream>
#include <string>

#include "engine/initialize.h"
#include "gui/desktop_facts.h"
#include "gui/tests/program_fixture.h"
#include "sim/state_store.h"

namespace gui_testing {

class PageTest : public ProgramTest {
 protected:
  // The program installed on a machine of PROFILE, its BMC configuration initialised.
  void Start(const std::string& profile) {
    Become(profile);
    Install(true);
    NoteDesktopFacts();
    getTargetMachine();
    ASSERT_EQ(initializeBmcConfig(), 0);
  }
  void Select(CHalwickDlg& dlg, int node) {
    QTreeWidgetItem* item = FindNode(dlg, node);
    ASSERT_NE(item, nullptr) << "no tree node " << node;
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

  // A member of the document that the simulated BMC of PROFILE holds in its configuration
  // block KIND, by dotted path below its top key (array elements by index), as JSON text.
  static std::string Held(const std::string& profile, int kind, const std::string& path) {
    const auto text = sim::StateStore(profile).text("config_block." + std::to_string(kind));
    if (!text) return "<no document>";
    json_object* root = json_tokener_parse(text->c_str());
    json_object* node = nullptr;
    if (root != nullptr) {
      json_object_object_foreach(root, key, value) {
        (void)key;
        node = value;
        break;
      }
    }
    std::stringstream parts(path);
    std::string part;
    while (node != nullptr && std::getline(parts, part, '.')) {
      json_object* next = nullptr;
      if (json_object_is_type(node, json_type_array)) {
        next = json_object_array_get_idx(node, std::stoul(part));
      } else {
        json_object_object_get_ex(node, part.c_str(), &next);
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
};

}  // namespace gui_testing
