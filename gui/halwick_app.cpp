#include "gui/halwick_app.h"

#include <cstdio>
#include <cstdlib>

#include "engine/engine_log.h"
#include "engine/machine_info.h"
#include "gui/common_dlg.h"
#include "gui/desktop_facts.h"
#include "gui/gui_log.h"
#include "gui/halwick_dlg.h"
#include "gui/page_protocol.h"
#include "gui/page_worker.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

CHalwickApp theApp;

namespace {

constexpr size_t kAccessLogPathBytes = 256;

platform::NamedMutex& InstanceMutex() {
  static platform::NamedMutex mutex;
  return mutex;
}

}  // namespace

int CheckSingleInstance(const char* name) {
  platform::NamedMutex mutex;
  if (mutex.create(name) != platform::NamedMutex::Status::Ok) return 0;
  if (mutex.already_existed()) return 0;
  InstanceMutex() = std::move(mutex);
  return 1;
}

intptr_t CHalwickApp::RunMainDialog(CHalwickDlg& dlg) { return dlg.DoModal(); }

bool CHalwickApp::InitInstance() {
  if (CheckSingleInstance("Orrin.exe") == 0) {
    m_exit = kExitAlreadyRunning;
    return false;
  }
  NoteDesktopFacts();
  InitGuiLog();

  // A folder too long for the path is treated as missing rather than cut.
  std::string folder;
  std::string accessLog;
  if (ReadInstallFolder(folder, kAccessLogPathBytes - std::string("/logs/BMC_Access.txt").size())) {
    accessLog = JoinInstallPath(folder, "logs\\BMC_Access.txt");
  }
  getTargetMachine();
  setLogFilePath(accessLog.c_str());

  intptr_t result = 0;
  {
    CGetSetCommonDlg status(nullptr, COMMON_INIT, PK_NONE);
    result = status.DoModal();
  }
  const std::string title = TitleText();
  if (result == PR_NOT_TARGET) {
    message_box(nullptr, LoadProgramString(IDS_NOT_TARGET), title,
                MB_OK | MB_ICONERROR | MB_TOPMOST);
    m_exit = kExitNotTarget;
  } else if (result == PR_FAILED) {
    message_box(nullptr, LoadProgramString(IDS_GET_INFO_FAILED), title,
                MB_OK | MB_ICONERROR | MB_TOPMOST);
    m_exit = kExitNoInformation;
  } else if (result == PR_DONE) {
    CHalwickDlg dlg;
    RunMainDialog(dlg);
    m_exit = kExitNormal;
  } else {
    m_exit = kExitNoInformation;  // the library gives no other result; nothing is shown for one
  }
  return false;
}

int CHalwickApp::ExitInstance() {
  if (PageWorker::AnyJobRunning()) {
    // No destructor runs, so the call's thread finds its state as it was until the process is
    // gone; the kernel releases the named mutexes and closes the devices. The logs are written
    // line by line; what the streams still hold goes out first.
    std::fflush(nullptr);
    std::_Exit(m_exit);
  }
  PageWorker::JoinReturnedJobs();
  return m_exit;
}
