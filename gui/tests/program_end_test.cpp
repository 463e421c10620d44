// The program ends while the ECO information page's refresh is inside a bridged exchange: the
// window goes and the process ends at once, without waiting for the refresh and without tearing
// down, under it, what it uses. The program runs in a child process, forked before any toolkit
// object exists; the test reads how it ended.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "gui/tests/program_fixture.h"
#include "platform/device.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/timers.h"

namespace gui_testing {
namespace {

constexpr int kInfoNode = 132;

// How the child ended, when the program did not end it at once.
constexpr int kSetUpFailed = 3;
constexpr int kCloseWaitedForTheRefresh = 4;
constexpr int kExitInstanceReturned = 5;

bool IsSendMessage(const std::vector<uint8_t>& in) {
  return in.size() >= 2 && in[0] == 0x06 << 2 && in[1] == 0x34;
}

// The program on the standard machine: the information page is loaded and its refresh started;
// the refresh's first Send Message is held until the main thread serves a call, which a main
// thread that waits for the refresh does and one that has ended the process never does. Then
// the main dialog closes and the program ends as main() ends it.
[[noreturn]] void RunProgramClosingDuringARefresh(const testing_support::TempSysroot& root) {
  const int fd = ::open(root.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) ::dup2(fd, STDERR_FILENO);
  testing_support::ui_test_app();
  platform::process_list::force_process_names(std::vector<std::string>{"init", "gnome-shell"});
  UseLanguage(platform::resources::Language::English);
  platform::clock::TestClock clock;
  sim::Simulator machine("standard");
  platform::registry::Key key;
  if (platform::registry::Key::create("SOFTWARE\\QYX\\HALWICK", key) !=
      platform::registry::Status::Ok) {
    _exit(kSetUpFailed);
  }
  key.set_string("PathName", root.path());
  platform::files::make_dirs(root.file("logs"), 0755);

  std::mutex mutex;
  std::condition_variable changed;
  bool armed = false, held = false, closed = false, servedBeforeClose = false;
  platform::device::serve_in_process(
      "IPMIDEV",
      [&](uint32_t code, const std::vector<uint8_t>& in, uint32_t size) {
        bool hold = false;
        {
          std::lock_guard lock(mutex);
          hold = armed && IsSendMessage(in);
          if (hold) armed = false, held = true;
        }
        if (hold) {
          changed.notify_all();
          platform::ui::call_on_gui_thread([&]() -> intptr_t {
            std::lock_guard lock(mutex);
            servedBeforeClose = !closed;
            return 0;
          });
        }
        return machine.control("IPMIDEV", code, in, size);
      },
      [&] { return machine.open("IPMIDEV"); });

  InspectingApp app;
  app.inspect = [&](CHalwickDlg& dlg) {
    dlg.tree_select(IDC_SETTINGS_TREE, FindNode(dlg, kInfoNode));
    if (dlg.LastGetResult() != 0) _exit(kSetUpFailed);
    {
      std::lock_guard lock(mutex);
      armed = true;
    }
    clock.advance_ms(30000);
    platform::ui::pump_timers();
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return held; });
  };
  app.InitInstance();
  {
    std::lock_guard lock(mutex);
    closed = true;
  }
  app.ExitInstance();
  std::lock_guard lock(mutex);
  _exit(!app.mainDialogShown ? kSetUpFailed
        : servedBeforeClose  ? kCloseWaitedForTheRefresh
                             : kExitInstanceReturned);
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ProgramEndTest, ClosingDuringARefreshEndsTheProcessWithoutWaitingForIt) {
  testing_support::TempSysroot root;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) RunProgramClosingDuringARefresh(root);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string errorText = FileText(root.file("stderr.txt"));
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status) << "\n" << errorText;
  EXPECT_NE(WEXITSTATUS(status), kSetUpFailed) << errorText;
  EXPECT_NE(WEXITSTATUS(status), kCloseWaitedForTheRefresh)
      << "closing the main dialog waited for the refresh";
  EXPECT_NE(WEXITSTATUS(status), kExitInstanceReturned)
      << "the program went on to tear itself down under the refresh";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(errorText.find("Sanitizer"), std::string::npos) << errorText;
  EXPECT_EQ(errorText.find("runtime error"), std::string::npos) << errorText;

  // The library's log up to the refresh, each line whole.
  const std::string log = FileText(root.file("logs/BMC_Access.txt"));
  EXPECT_NE(log.find("initializeBmcConfig() result : 0"), std::string::npos) << log;
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
}

}  // namespace
}  // namespace gui_testing
