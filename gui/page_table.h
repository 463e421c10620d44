#pragma once
// The page table: for each tree node its page, what selecting it loads, what Apply does, the
// data set, and which buttons it shows.
#include <vector>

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
