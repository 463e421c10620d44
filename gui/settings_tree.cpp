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

// One id does several jobs: it names the text resource of the label, it is stored with the tree
// item, and it is the key by which a node is hidden.
struct Node {
  int id;
  std::vector<Node> children;
};

// Below the root, in display order.
const std::vector<Node>& RootChildren() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<Node> nodes = {
      {IDS_TREE_NETWORK,
       {{IDS_TREE_NETWORK_PROPERTY, {}},
        {IDS_TREE_NETWORK_PROPERTY_MASTER, {}},
        {IDS_TREE_NETWORK_PROPERTY_STANDBY, {}},
        {IDS_TREE_NETWORK_SERVICE, {}},
        {IDS_TREE_NETWORK_SERVICE_MASTER, {}}}},
      {IDS_TREE_USER_MANAGEMENT,
       {{IDS_TREE_USER_ACCOUNT, {}},
        {IDS_TREE_ACTIVE_DIRECTORY, {{IDS_TREE_AD_PROPERTY, {}}, {IDS_TREE_AD_GROUP, {}}}},
        {IDS_TREE_LDAP, {{IDS_TREE_LDAP_PROPERTY, {}}, {IDS_TREE_LDAP_GROUP, {}}}}}},
      {IDS_TREE_ALERT,
       {{IDS_TREE_MAIL_ALERT, {}},
        {IDS_TREE_MAIL_ALERT_TEST, {}},
        {IDS_TREE_SNMP_ALERT, {}},
        {IDS_TREE_SNMP_ALERT_TEST, {}}}},
      {IDS_TREE_SYSTEM_OPERATION, {}},
      {IDS_TREE_CONTROL, {}},
      {IDS_TREE_MISCELLANEOUS, {}},
      {IDS_TREE_EXTENDED_FUNCTIONALITY,
       {{IDS_TREE_EXTENDED_FAULT_HANDLING, {}},
        {IDS_TREE_EXTENDED_DIAGNOSTICS, {}},
        {IDS_TREE_EXTENDED_CONFIGURATION, {}}}},
  };
  return nodes;
}

// Siblings of the root, inserted without a parent; they can therefore show on a machine whose root
// is hidden.
const std::vector<Node>& TopLevelNodes() {
  static const std::vector<Node> nodes = {
      {IDS_TREE_SYSTEM_BIOS, {}},
      {IDS_TREE_ECO, {{IDS_TREE_ECO_INFORMATION, {}}, {IDS_TREE_ECO_CONFIGURATION, {}}}},
      {IDS_TREE_BATTERY,
       {{IDS_TREE_BATTERY_INFORMATION, {}}, {IDS_TREE_BATTERY_CONTROLLER_CONFIGURATION, {}}}},
      {IDS_TREE_MONITORING, {{IDS_TREE_WDT, {}}, {IDS_TREE_SHUTDOWN, {}}}},
      {IDS_TREE_BACKUP_RESTORE, {{IDS_TREE_BACKUP, {}}, {IDS_TREE_RESTORE, {}}}},
      {IDS_TREE_SYSTEM_INFORMATION, {}},
  };
  return nodes;
}

// Exactly one of three root ids applies to a machine, and the display flag is asked before the
// high-end one. SetHiddenNodes and BuildTree both call this, so the id that is hidden is the id
// that would be inserted.
int RootId() {
  if (isMdx3Disp() == 0) return IDS_TREE_ROOT_BMC;
  return is_HighendServer() == 1 ? IDS_TREE_ROOT_MERIDEX_SP3 : IDS_TREE_ROOT_MERIDEX;
}

}  // namespace

// Gathers the ids this machine must not show. The rules only add, so a node shows when no rule
// names it or a node above it. It has to run before BuildTree, which skips hidden nodes while
// inserting and removes nothing later.
void CHalwickDlg::SetHiddenNodes() {
  auto hide = [this](std::initializer_list<int> ids) { m_hidden.insert(ids); };
  const int root = RootId();
  // High-end servers skip the management engine's probe: their power capping is a settings
  // group of the BMC, so their ECO pages do not depend on it.
  if (is_NodeManager() == 0 && is_HighendServer() != 1) {
    hide({IDS_TREE_ECO, IDS_TREE_ECO_INFORMATION, IDS_TREE_ECO_CONFIGURATION});
  } else if (is_NoPilot3Server() == 1) {
    // Leaves the ECO node itself in the tree, without children.
    hide({IDS_TREE_ECO_INFORMATION, IDS_TREE_ECO_CONFIGURATION});
  }
  if (is_Battery() == 0)
    hide({IDS_TREE_BATTERY, IDS_TREE_BATTERY_INFORMATION,
          IDS_TREE_BATTERY_CONTROLLER_CONFIGURATION});
  if (is_ZVX() == 1) {
    // Hiding the root drops the whole branch below it, so of all nodes only Monitoring with its
    // two children can remain.
    hide({root, IDS_TREE_SYSTEM_BIOS, IDS_TREE_ECO, IDS_TREE_ECO_INFORMATION,
          IDS_TREE_ECO_CONFIGURATION, IDS_TREE_BATTERY, IDS_TREE_BATTERY_INFORMATION,
          IDS_TREE_BATTERY_CONTROLLER_CONFIGURATION, IDS_TREE_BACKUP_RESTORE, IDS_TREE_BACKUP,
          IDS_TREE_RESTORE, IDS_TREE_SYSTEM_INFORMATION});
  }
  if (is_NoPilot3Server() == 1) {
    // User Management is named without its children, because a hidden parent is enough to drop
    // them.
    hide({IDS_TREE_NETWORK_SERVICE, IDS_TREE_USER_MANAGEMENT, IDS_TREE_MAIL_ALERT,
          IDS_TREE_MAIL_ALERT_TEST, IDS_TREE_SNMP_ALERT_TEST, IDS_TREE_SYSTEM_OPERATION,
          IDS_TREE_CONTROL, IDS_TREE_MISCELLANEOUS, IDS_TREE_SYSTEM_BIOS, IDS_TREE_BACKUP_RESTORE,
          IDS_TREE_BACKUP, IDS_TREE_RESTORE, IDS_TREE_SYSTEM_INFORMATION});
    if (is_HighDensityServer() == 1)
      hide({root, IDS_TREE_NETWORK, IDS_TREE_NETWORK_PROPERTY, IDS_TREE_ALERT, IDS_TREE_SNMP_ALERT,
            IDS_TREE_ECO});
  }
  // Machines without mail alerts neither read nor write the mail settings: their pages would
  // apply nothing.
  if (is_MailAlert() == 0) hide({IDS_TREE_MAIL_ALERT, IDS_TREE_MAIL_ALERT_TEST});
  if (is_HighendServer() == 1) {
    // High-end machines get the master and standby network pages in place of the plain property
    // page; the other branch hides those two, so the two forms do not appear together.
    hide({IDS_TREE_NETWORK_PROPERTY, IDS_TREE_NETWORK_SERVICE, IDS_TREE_MAIL_ALERT,
          IDS_TREE_MAIL_ALERT_TEST, IDS_TREE_CONTROL, IDS_TREE_BACKUP_RESTORE, IDS_TREE_BACKUP,
          IDS_TREE_RESTORE});
    if (is_HighendSystemSize() == 0) hide({IDS_TREE_NETWORK_PROPERTY_STANDBY});
  } else {
    hide({IDS_TREE_NETWORK_PROPERTY_MASTER, IDS_TREE_NETWORK_PROPERTY_STANDBY,
          IDS_TREE_NETWORK_SERVICE_MASTER, IDS_TREE_EXTENDED_FUNCTIONALITY,
          IDS_TREE_EXTENDED_FAULT_HANDLING, IDS_TREE_EXTENDED_DIAGNOSTICS,
          IDS_TREE_EXTENDED_CONFIGURATION});
  }
}

TreeItem CHalwickDlg::InsertTreeItem(int id, TreeItem parent) {
  return tree_insert(IDC_SETTINGS_TREE, LoadProgramString(id), id, parent);
}

// Fills the tree and selects one item: the root if it shows, otherwise the first top-level node
// that does.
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
    // Returning before the children are visited is what drops a hidden node's whole subtree.
    if (IsHidden(node.id)) return TreeItem{nullptr};
    TreeItem item = InsertTreeItem(node.id, parent);
    for (const Node& child : node.children) insert(child, item);
    if (node.id == IDS_TREE_NETWORK) tree_expand(IDC_SETTINGS_TREE, item);
    return item;
  };

  bool selected = false;
  const int rootId = RootId();
  if (!IsHidden(rootId)) {
    TreeItem root = InsertTreeItem(rootId, nullptr);
    TreeItem firstGroup = nullptr;
    for (const Node& node : RootChildren()) {
      TreeItem item = insert(node, root);
      const bool group = node.id == IDS_TREE_NETWORK || node.id == IDS_TREE_USER_MANAGEMENT ||
                         node.id == IDS_TREE_ALERT || node.id == IDS_TREE_EXTENDED_FUNCTIONALITY;
      // Keeps the first group that was really inserted; with Network hidden, for instance, it
      // would be User Management.
      if (item != nullptr && group && firstGroup == nullptr) firstGroup = item;
    }
    tree_expand(IDC_SETTINGS_TREE, root);
    tree_select(IDC_SETTINGS_TREE, root);
    selected = true;
    if (firstGroup != nullptr) tree_expand(IDC_SETTINGS_TREE, firstGroup);
  }
  for (const Node& node : TopLevelNodes()) {
    TreeItem item = insert(node, nullptr);
    // Once something is selected, later nodes are inserted but neither expanded nor selected.
    if (item == nullptr || selected) continue;
    if (!node.children.empty()) tree_expand(IDC_SETTINGS_TREE, item);
    tree_select(IDC_SETTINGS_TREE, item);
    selected = true;
  }
  set_focus(IDC_SETTINGS_TREE);
}
