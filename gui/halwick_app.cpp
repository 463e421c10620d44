#include "gui/halwick_app.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
#include "platform/ui/display_check.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

CHalwickApp theApp;

namespace {

constexpr size_t kAccessLogPathBytes = 256;

platform::NamedMutex& InstanceMutex() {
  static platform::NamedMutex mutex;
  return mutex;
}

// The program's text `id` with its placeholders filled in by `args`, which add at most
// `argBytes` bytes.
template <typename... Args>
std::string FormatProgramString(uint32_t id, size_t argBytes, Args... args) {
  const std::string format = LoadProgramString(id);
  std::vector<char> text(format.size() + argBytes + 64);
  std::snprintf(text.data(), text.size(), format.c_str(), args...);
  return text.data();
}

// What the user reads when the instance lock cannot be made: the folder, and what to do.
std::string LockUnavailableText(const std::string& folder, int error) {
  std::string cause;
  if (error == EACCES || error == EPERM) {
    cause = LoadProgramString(IDS_LOCK_DENIED);
  } else if (error == ENOTDIR) {
    cause = LoadProgramString(IDS_LOCK_NOT_FOLDER);
  } else {
    const char* system = std::strerror(error);
    cause = FormatProgramString(IDS_LOCK_ERROR, std::strlen(system) + 16, system, error);
  }
  return FormatProgramString(IDS_LOCK_UNAVAILABLE, folder.size() + cause.size(), folder.c_str(),
                             cause.c_str());
}

}  // namespace

int CheckSingleInstance(const char* name, int* error) {
  platform::NamedMutex mutex;
  const platform::NamedMutex::Status status = mutex.create(name);
  if (error != nullptr) *error = status == platform::NamedMutex::Status::Ok ? 0 : mutex.error();
  if (status != platform::NamedMutex::Status::Ok) return 0;
  if (mutex.already_existed()) return 0;
  InstanceMutex() = std::move(mutex);
  return 1;
}

bool CheckDisplay(int argc, char** argv) {
  const DisplayCheck check = check_display(argc, argv);
  if (check.usable) return true;
  const std::string line = check.display.empty()
                               ? LoadProgramString(IDS_NO_DISPLAY)
                               : FormatProgramString(IDS_DISPLAY_UNREACHABLE,
                                                     check.display.size() + check.named_by.size(),
                                                     check.display.c_str(), check.named_by.c_str());
  std::fprintf(stderr, "%s\n", line.c_str());
  return false;
}

intptr_t CHalwickApp::RunMainDialog(CHalwickDlg& dlg) { return dlg.DoModal(); }

bool CHalwickApp::InitInstance() {
  int lockError = 0;
  if (CheckSingleInstance("Orrin.exe", &lockError) == 0) {
    if (lockError == 0) {
      m_exit = kExitAlreadyRunning;
      return false;
    }
    // Nothing else of the program can run either; the user is told why, and a script too. The
    // installation decides the title, as for the other boxes.
    const std::string text = LockUnavailableText(platform::named_mutex_folder(), lockError);
    std::fprintf(stderr, "%s\n", text.c_str());
    getTargetMachine();
    message_box(nullptr, text, TitleText(), MB_OK | MB_ICONERROR | MB_TOPMOST);
    m_exit = kExitLockUnavailable;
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
