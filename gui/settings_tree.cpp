// The settings tree of the main dialog: which nodes this machine shows, and building them.
#include <QFont>
#include <QPalette>
#include <QWidget>

#include "engine/machine_info.h"
#include "gui/desktop_facts.h"
#include "gui/halwick_dlg.h"
#include "gui/resources/orrin_ids.h"

using platform::ui::TreeItem;

namespace {

struct Node {
  int id;
  std::vector<Node> children;
};

// Below the root, in display order.
const std::vector<Node>& RootChildren() {
  static const std::vector<Node> nodes = {
      {111, {{112, {}}, {1012, {}}, {1013, {}}, {113, {}}, {1014, {}}}},
      {114, {{115, {}}, {116, {{117, {}}, {118, {}}}}, {119, {{120, {}}, {121, {}}}}}},
      {122, {{123, {}}, {124, {}}, {125, {}}, {126, {}}}},
      {127, {}},
      {128, {}},
      {129, {}},
      {1015, {{1016, {}}, {1017, {}}, {1018, {}}}},
  };
  return nodes;
}

const std::vector<Node>& TopLevelNodes() {
  static const std::vector<Node> nodes = {
      {130, {}},
      {131, {{132, {}}, {133, {}}}},
      {134, {{135, {}}, {136, {}}}},
      {137, {{138, {}}, {139, {}}}},
      {140, {{141, {}}, {142, {}}}},
      {143, {}},
  };
  return nodes;
}

int RootId() {
  if (isMdx3Disp() == 0) return 110;
  return is_HighendServer() == 1 ? 1019 : 109;
}

}  // namespace

void CHalwickDlg::SetHiddenNodes() {
  auto hide = [this](std::initializer_list<int> ids) { m_hidden.insert(ids); };
  const int root = RootId();
  // High-end servers skip the management engine's probe: their power capping is a settings
  // group of the BMC, so their ECO pages do not depend on it.
  if (is_NodeManager() == 0 && is_HighendServer() != 1) {
    hide({131, 132, 133});
  } else if (is_NoPilot3Server() == 1) {
    hide({132, 133});
  }
  if (is_Battery() == 0) hide({134, 135, 136});
  if (is_ZVX() == 1) {
    hide({root, 130, 131, 132, 133, 134, 135, 136, 140, 141, 142, 143});
  }
  if (is_NoPilot3Server() == 1) {
    hide({113, 114, 123, 124, 126, 127, 128, 129, 130, 140, 141, 142, 143});
    if (is_HighDensityServer() == 1) hide({root, 111, 112, 122, 125, 131});
  }
  if (is_HighendServer() == 1) {
    hide({112, 113, 123, 124, 128, 140, 141, 142});
    if (is_HighendSystemSize() == 0) hide({1013});
  } else {
    hide({1012, 1013, 1014, 1015, 1016, 1017, 1018});
  }
}

TreeItem CHalwickDlg::InsertTreeItem(int id, TreeItem parent) {
  return tree_insert(IDC_SETTINGS_TREE, LoadProgramString(id), id, parent);
}

void CHalwickDlg::BuildTree() {
  if (QWidget* tree = control(IDC_SETTINGS_TREE)) {
    QFont font = tree->font();
    font.setWeight(QFont::Bold);
    font.setPointSizeF(10.5);
    tree->setFont(font);
    // The selection stays visible while the focus is elsewhere.
    QPalette palette = tree->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    tree->setPalette(palette);
  }

  // Inserts a node with everything below it that is not hidden; the inserted item or null.
  std::function<TreeItem(const Node&, TreeItem)> insert = [&](const Node& node, TreeItem parent) {
    if (IsHidden(node.id)) return TreeItem{nullptr};
    TreeItem item = InsertTreeItem(node.id, parent);
    for (const Node& child : node.children) insert(child, item);
    if (node.id == 111) tree_expand(IDC_SETTINGS_TREE, item);
    return item;
  };

  bool selected = false;
  const int rootId = RootId();
  if (!IsHidden(rootId)) {
    TreeItem root = InsertTreeItem(rootId, nullptr);
    TreeItem firstGroup = nullptr;
    for (const Node& node : RootChildren()) {
      TreeItem item = insert(node, root);
      const bool group = node.id == 111 || node.id == 114 || node.id == 122 || node.id == 1015;
      if (item != nullptr && group && firstGroup == nullptr) firstGroup = item;
    }
    tree_expand(IDC_SETTINGS_TREE, root);
    tree_select(IDC_SETTINGS_TREE, root);
    selected = true;
    if (firstGroup != nullptr) tree_expand(IDC_SETTINGS_TREE, firstGroup);
  }
  for (const Node& node : TopLevelNodes()) {
    TreeItem item = insert(node, nullptr);
    if (item == nullptr || selected) continue;
    if (!node.children.empty()) tree_expand(IDC_SETTINGS_TREE, item);
    tree_select(IDC_SETTINGS_TREE, item);
    selected = true;
  }
  set_focus(IDC_SETTINGS_TREE);
}
