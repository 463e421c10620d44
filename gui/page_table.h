#pragma once
// The page table: for each tree node its page, what selecting it loads, what Apply does, the
// data set, and which buttons it shows.
#include <optional>
#include <vector>

#include "engine/config_block.h"
#include "gui/page_protocol.h"

class CSettingsPage;
class CHalwickDlg;

struct DlgInfoEntry {
  int stringId;
  CommonDlgMode getMode;
  CommonDlgMode setMode;
  PageKind kind;
  int btn_default_enable;
  int btn_execute_enable;
  int btn_execute_msg_id;
  CSettingsPage* page;
};

// The 43 rows, in order, pointing at the pages of DLG.
std::vector<DlgInfoEntry> MakeDlgInfo(CHalwickDlg& dlg);

// The machine classes whose nodes show another page or data set than their row says.
enum class MachineVariant {
  Highend,      // is_HighendServer() returns 1
  NoBiosBasic,  // is_BiosBasic() returns 0
  NoPilot,      // is_NoPilot3Server() returns 1
};

// One machine-class override of a page-table row: what replaces the row's page and kind on such
// a machine, and the network settings group the library is told to use for the node.
struct DlgInfoOverride {
  int stringId;
  MachineVariant machine;
  CSettingsPage* page;  // none: the row's page
  std::optional<PageKind> kind;
  std::optional<BmcConfigKind> networkKind;
};

// The overrides in the order they apply (high-end, then BIOS basic, then no-pilot, so a later
// one wins), pointing at the pages of DLG.
std::vector<DlgInfoOverride> MakeDlgInfoOverrides(CHalwickDlg& dlg);
