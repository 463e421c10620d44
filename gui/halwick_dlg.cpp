#include "gui/halwick_dlg.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

#include "engine/machine_info.h"
#include "gui/common_dlg.h"
#include "gui/desktop_facts.h"
#include "gui/gui_log.h"
#include "gui/page_records.h"
#include "gui/program_images.h"
#include "gui/program_templates.h"
#include "gui/resources/orrin_ids.h"
#include "platform/module.h"
#include "platform/ui/constants.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_hooks.h"

using namespace platform::ui;

namespace {

constexpr int kPathChars = 260;
// The help file of the interface's language, an HTML page that opens at its table of contents.
std::string HelpFile() {
  return platform::ui_language() == platform::resources::Language::Japanese
             ? "help\\ja\\ORRIN.html"
             : "help\\en\\ORRIN.html";
}
constexpr size_t kHelpFileChars = 18;
// Right of the settings tree, which is wide enough for its longest item in its bold font.
const QRect kPageArea(303, 45, 485, 430);

}  // namespace

CHalwickDlg::CHalwickDlg() : Dialog((InstallProgramImages(), ProgramTemplate(IDD_HALWICK_DIALOG))) {
  m_dlgInfo = MakeDlgInfo(*this);
  m_dlgInfoOverrides = MakeDlgInfoOverrides(*this);
  on_command(IDC_SETTINGS_TREE, TVN_SELCHANGED, [this] { SelectedTree(); });
  on_command(IDC_DEFAULT, BN_CLICKED, [this] { OnDefault(); });
  on_command(IDC_APPLY, BN_CLICKED, [this] { OnApply(); });
  on_command(IDC_HELP_BUTTON, BN_CLICKED, [this] { OnHelp(); });
  on_command(IDC_EXIT, BN_CLICKED, [this] { end_dialog(IDOK); });
  on_message(WM_CLOSE, [this](uintptr_t, intptr_t) -> intptr_t {
    end_dialog(IDCANCEL);
    return 0;
  });
  on_message(WM_GET_RESULT, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    m_lastGetResult = static_cast<int>(static_cast<intptr_t>(wparam));
    return 0;
  });
}

CHalwickDlg::~CHalwickDlg() = default;

intptr_t CHalwickDlg::DoModal() { return do_modal(nullptr); }

std::vector<CSettingsPage*> CHalwickDlg::Pages() {
  std::vector<CSettingsPage*> pages;
#define HALWICK_PAGE_POINTER(Class) pages.push_back(&m_##Class);
  HALWICK_SETTINGS_PAGES(HALWICK_PAGE_POINTER)
#undef HALWICK_PAGE_POINTER
  return pages;
}

std::string CHalwickDlg::Caption() const {
  std::string caption = TitleText();
  // The version of the program that runs, not of a file that may be another build.
  const std::string version =
      platform::module_version_string(platform::program_module(), "FileVersion");
  if (!version.empty()) caption += " " + version;
  return caption;
}

bool CHalwickDlg::on_init_dialog() {
  const QPixmap icon = ProgramIcon(IDI_ORRIN);
  if (!icon.isNull()) window()->setWindowIcon(QIcon(icon));

  std::string folder;
  // The folder, a separator, the help file and the NUL fit the path buffers.
  if (ReadInstallFolder(folder, kPathChars - kHelpFileChars - 1)) {
    m_helpPath = JoinInstallPath(folder, HelpFile());
  }
  if (isOEM() != 0) {
    show(IDC_LOGO, false);
    show(IDC_BANNER, false);
  }
  set_window_text(Caption());
  if (IsNoExplorer() == 1) show(IDC_HELP_BUTTON, false);

  for (CSettingsPage* page : Pages()) page->create(this);
  for (CSettingsPage* page : Pages()) page->move_window(kPageArea);
  for (CSettingsPage* page : Pages()) page->update_data(false);

  SetHiddenNodes();
  BuildTree();
  return false;
}

bool CHalwickDlg::IsMachine(MachineVariant machine) {
  switch (machine) {
    case MachineVariant::Highend:
      return is_HighendServer() == 1;
    case MachineVariant::NoBiosBasic:
      return is_BiosBasic() == 0;
    case MachineVariant::NoPilot:
      return is_NoPilot3Server() == 1;
  }
  return false;
}

void CHalwickDlg::ApplyMachineClassOverrides(int node) {
  BmcConfigKind networkKind = KindNetwork;
  for (const DlgInfoOverride& entry : m_dlgInfoOverrides) {
    if (entry.stringId != node || !IsMachine(entry.machine)) continue;
    if (entry.page != nullptr) m_currentPage = entry.page;
    if (entry.kind) m_kind = *entry.kind;
    if (entry.networkKind) networkKind = *entry.networkKind;
  }
  // A high-end server's network pages follow the selected node's group, set on every selection.
  if (IsMachine(MachineVariant::Highend)) setNetworkKind(networkKind);
}

void CHalwickDlg::SelectedTree() {
  for (CSettingsPage* page : Pages()) {
    page->show_window(false);
    page->CloseSubPages();
  }

  const TreeItem item = tree_selection(IDC_SETTINGS_TREE);
  if (item == nullptr) return;
  const int node = static_cast<int>(tree_item_data(item));
  const DlgInfoEntry* row = nullptr;
  for (const DlgInfoEntry& entry : m_dlgInfo) {
    if (entry.stringId == node) {
      row = &entry;
      break;
    }
  }
  if (row == nullptr) return;
  m_currentPage = row->page;
  m_getMode = row->getMode;
  m_setMode = row->setMode;
  m_kind = row->kind;
  m_btnDefault = row->btn_default_enable;
  m_btnExecute = row->btn_execute_enable;
  m_btnExecuteMsgId = row->btn_execute_msg_id;

  char line[64];
  std::snprintf(line, sizeof line, "tree select id : [%d]", node);
  WriteGuiLog("CHalwickDlg::SelectedTree", 338, line);

  ApplyMachineClassOverrides(node);

  m_lastGetResult = PR_DONE;
  if (m_getMode == COMMON_GET) {
    LoadPage();
  } else if (m_setMode == COMMON_BACKUP || m_setMode == COMMON_RESTORE) {
    // The backup and restore pages load nothing but refresh their choices on every selection.
    m_currentPage->send_message(WM_PAGE_SHOW);
  }

  set_text(IDC_APPLY, LoadProgramString(m_btnExecuteMsgId));
  show(IDC_DEFAULT, m_btnDefault != 0);
  show(IDC_APPLY, m_btnExecute != 0);
  m_currentPage->show_window(true);
}

void CHalwickDlg::LoadPage() {
  m_lastGetResult = PR_DONE;
  CGetSetCommonDlg status(this, COMMON_GET, m_kind);
  status.DoModal();
  if (m_lastGetResult != PR_DONE) {
    enable(IDC_DEFAULT, false);
    enable(IDC_APPLY, false);
    m_currentPage->send_message(WM_PAGE_ENABLE, 0);
    return;
  }
  // A no-pilot BMC whose network is disabled in BIOS setup shows its property read-only.
  const bool readOnly = m_kind == PK_NET_PROP_NOPILOT && g_bmcNetPropRec.networkEnable == 1;
  enable(IDC_DEFAULT, !readOnly);
  enable(IDC_APPLY, !readOnly);
  m_currentPage->send_message(WM_PAGE_ENABLE, readOnly ? 0 : 1);
  m_currentPage->send_message(WM_PAGE_SHOW);
}

void CHalwickDlg::OnDefault() {
  if (m_currentPage != nullptr) m_currentPage->send_message(WM_PAGE_DEFAULT);
}

void CHalwickDlg::OnApply() {
  if (m_currentPage == nullptr) return;
  switch (m_setMode) {
    case COMMON_SET: {
      if (m_currentPage->send_message(WM_PAGE_STORE) != 0) return;
      uint32_t text = (m_kind == PK_NET_PROP || m_kind == PK_NET_SERVICE) ? IDS_CONFIRM_NETWORK
                                                                          : IDS_CONFIRM_APPLY;
      if (m_kind == PK_ECO_CONFIG && g_nodeManagerPowerRec.paOff == 0 &&
          g_nodeManagerPowerRec.paShutdown == 1) {
        text = IDS_CONFIRM_POWER_THRESHOLD;
      }
      if (m_kind == PK_SYSTEM_BIOS && is_AdvancedFanCtrl() == 1 &&
          g_biosBasicRec[kNextBlock].advancedFanControl == 0) {
        text = IDS_CONFIRM_FAN_CONTROL;
      }
      const int answer = message_box(this, LoadProgramString(text), TitleText(),
                                     MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST);
      if (answer != IDOK) return;
      CGetSetCommonDlg status(this, COMMON_SET, m_kind);
      status.DoModal();
      // The power capping policies are written one by one: a write that failed part of the way
      // leaves those before it written, and one that completed has made the policies the BMC
      // lacked. Either way the page then shows what the BMC holds, so the next Apply starts from
      // the policies as they are.
      if (m_kind == PK_ECO_CONFIG) LoadPage();
      break;
    }
    case COMMON_BACKUP:
    case COMMON_RESTORE: {
      if (m_currentPage->send_message(WM_PAGE_STORE) != 0) return;
      CGetSetCommonDlg status(this, m_setMode, m_kind);
      status.DoModal();
      break;
    }
    case COMMON_TEST:
      m_currentPage->send_message(WM_PAGE_TEST);
      break;
    default:
      break;
  }
}

void CHalwickDlg::OnHelp() {
  // Without an installation there is nothing to open. A desktop without a program that opens
  // the page would show nothing at all: say so, and where the page is.
  if (m_helpPath.empty() || open_help(m_helpPath)) return;
  char text[kPathChars + 256];
  std::snprintf(text, sizeof text, LoadProgramString(IDS_HELP_NO_OPENER).c_str(),
                m_helpPath.c_str());
  message_box(this, text, TitleText(), MB_OK | MB_ICONERROR | MB_TOPMOST);
}
