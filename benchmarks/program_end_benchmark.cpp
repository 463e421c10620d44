// How long the program's process lives on after its main dialog has closed, when the ECO
// information page's refresh is inside a bridged exchange to a silent management engine. Each
// iteration forks a child that runs the program on the in-process simulator (real clock) as
// main() does, loads the page, starts the refresh and closes the dialog 200 ms later; the time
// is from the close, as the child notes it, to its end, as the parent sees it.
// Results: docs/performance.md.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "gui/halwick_app.h"
#include "gui/halwick_dlg.h"
#include "gui/resources/orrin_ids.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/testing/temp_sysroot.h"
#include "platform/ui/constants.h"
#include "sim/simulator.h"

namespace {

constexpr int kInfoNode = 132;
constexpr uint32_t kRefreshTimer = 1;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Closes the main dialog once the refresh has been inside the exchange for 200 ms; writes the
// time of the close to `fd`.
class ClosingApp : public CHalwickApp {
 public:
  ClosingApp(sim::Simulator& machine, int fd) : machine_(machine), fd_(fd) {}

 protected:
  intptr_t RunMainDialog(CHalwickDlg& dlg) override {
    dlg.create(nullptr);
    auto* tree = static_cast<QTreeWidget*>(dlg.control(IDC_SETTINGS_TREE));
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      if (platform::ui::Dialog::tree_item_data(*it) == kInfoNode)
        dlg.tree_select(IDC_SETTINGS_TREE, *it);
    }
    if (dlg.LastGetResult() != 0) _exit(3);
    machine_.set_me_latency(3600 * 1000);
    dlg.m_CEcoInfo.send_message(platform::ui::WM_TIMER, kRefreshTimer, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int64_t closed = now_ns();
    if (write(fd_, &closed, sizeof closed) != sizeof closed) _exit(4);
    return IDOK;
  }

 private:
  sim::Simulator& machine_;
  int fd_;
};

// As main() runs the program.
int RunProgram(int fd) {
  static int argc = 1;
  static char name[] = "Orrin";
  static char* argv[] = {name, nullptr};
  sim::Simulator machine("standard");
  QApplication app(argc, argv);
  ClosingApp program(machine, fd);
  program.InitInstance();
  return program.ExitInstance();
}

void BM_ProgramEndDuringRefresh(benchmark::State& state) {
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      std::exit(RunProgram(fds[1]));
    }
    close(fds[1]);
    int64_t closed = 0;
    const bool noted = read(fds[0], &closed, sizeof closed) == sizeof closed;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const int64_t ended = now_ns();
    if (!noted || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program did not run to its end");
      break;
    }
    state.SetIterationTime(static_cast<double>(ended - closed) / 1e9);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("HALWICK_DEVICES", "sockets", 1);  // the simulator's devices, never the machine's
  testing_support::TempSysroot root;
  platform::registry::Key key;
  if (platform::registry::Key::create("SOFTWARE\\QYX\\HALWICK", key) !=
      platform::registry::Status::Ok) {
    std::fprintf(stderr, "the installation key cannot be written\n");
    return 1;
  }
  key.set_string("PathName", root.path());
  platform::files::make_dirs(root.file("logs"), 0755);
  benchmark::RegisterBenchmark("BM_ProgramEndDuringRefresh", BM_ProgramEndDuringRefresh)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
