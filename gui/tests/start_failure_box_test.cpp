// The program as built, started where it cannot run (no BMC at all, or a machine that is not a
// target), on a desktop with a real window manager: its box stays until the user answers it, and
// the program then ends with the status of that failure. The box's staying is checked by round
// trips through the program's event loop after the status dialog has gone, not by waiting.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <optional>
#include <string>

#include "gui/halwick_app.h"
#include "gui/tests/x_desktop.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/tests/daemon_process.h"

namespace gui_testing {
namespace {

// Bounds for the program's own start and end (a sanitizer build on a busy machine is slow);
// they only end a test that would otherwise hang, and decide nothing.
constexpr int kProgramTimeoutMs = 120000;
constexpr int kPingTimeoutMs = 20000;
// Round trips through the box's event loop after it showed: a quit or a close already on its
// way has ended the loop long before the last of them.
constexpr int kRoundTrips = 20;

// A started program and a descriptor that becomes readable when it ends.
class Program {
 public:
  explicit Program(const std::string& binary)
      : pid_(simtest::spawn({binary}, nullptr)),
        ended_(pid_ > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)) : -1) {}
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      simtest::exit_status(pid_);
    }
    if (ended_ >= 0) ::close(ended_);
  }
  pid_t pid() const { return pid_; }
  int ended() const { return ended_; }
  // The exit status once it has ended, waiting at most `timeout_ms`; nothing when it runs on.
  std::optional<int> wait(int timeout_ms) {
    pollfd end{ended_, POLLIN, 0};
    ::poll(&end, 1, timeout_ms);
    return status();
  }
  // The exit status (128 + signal), once it has ended; nothing when it runs on.
  std::optional<int> status() {
    if (pid_ <= 0) return status_;
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) != pid_) return std::nullopt;
    pid_ = -1;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
  }

 private:
  pid_t pid_;
  int ended_;
  std::optional<int> status_;
};

struct Start {
  const char* machine;   // a simulator profile, or nullptr for no BMC at all
  const char* language;  // LANG
  int status;            // the exit status after OK
};

void PrintTo(const Start& s, std::ostream* os) {
  *os << (s.machine != nullptr ? s.machine : "no BMC") << ", " << s.language;
}

std::string Describe(const std::vector<ManagedWindow>& windows, pid_t pid) {
  std::string out;
  for (const ManagedWindow& w : windows) {
    if (w.pid != pid) continue;
    out += "\"" + w.caption + "\"" + (w.viewable ? " viewable" : " not viewable") +
           (w.closable ? " closable" : "") + "; ";
  }
  return out.empty() ? "none" : out;
}

// The starts follow each other on one desktop, as a user's would (the report that this test
// answers lost the box mostly on the later starts of a display).
const Start kStarts[] = {
    {nullptr, "en_US.UTF-8", kExitNoInformation}, {nullptr, "ja_JP.UTF-8", kExitNoInformation},
    {"nontarget", "en_US.UTF-8", kExitNotTarget}, {nullptr, "en_US.UTF-8", kExitNoInformation},
    {nullptr, "ja_JP.UTF-8", kExitNoInformation}, {"nontarget", "ja_JP.UTF-8", kExitNotTarget},
};

TEST(StartFailureBoxTest, TheBoxStaysUntilOkAndTheProgramEndsWithItsFailure) {
  XDesktop desktop;
  ASSERT_TRUE(desktop.ready()) << desktop.error();
  int kept = 0;
  for (const Start& start : kStarts) {
    SCOPED_TRACE(::testing::PrintToString(start));
    testing_support::TempSysroot root;
    std::optional<simtest::Daemon> machine;
    if (start.machine != nullptr) {
      machine.emplace(BMCSIM_BINARY, root.path(), start.machine);
      ASSERT_TRUE(machine->ready());
    }
    testing_support::ScopedEnvironment environment;
    environment.set("DISPLAY", desktop.display());
    environment.set("QT_QPA_PLATFORM", "xcb");
    environment.set("HALWICK_DEVICES", "sockets");
    environment.set("LANG", start.language);
    environment.set("LC_ALL", start.language);
    Program program(ORRIN_BINARY);
    ASSERT_GT(program.pid(), 0);
    ASSERT_GE(program.ended(), 0);

    // The box: the program's window that the user may close (the status dialog offers no close
    // box), once no other window of it is left (the status dialog has gone).
    std::optional<ManagedWindow> box;
    const bool shown = desktop.wait_until(
        [&] {
          box.reset();
          bool others = false;
          for (const ManagedWindow& w : desktop.windows()) {
            if (w.pid != program.pid()) continue;
            if (w.closable && w.viewable && !box) {
              box = w;
            } else {
              others = true;
            }
          }
          return box && !others;
        },
        kProgramTimeoutMs, program.ended());
    ASSERT_TRUE(shown) << "no box; the program ended with status " << program.status().value_or(-1)
                       << "; its windows: " << Describe(desktop.windows(), program.pid());
    EXPECT_EQ(box->caption, "Halwick");

    bool stayed = true;
    for (int i = 0; i < kRoundTrips && stayed; ++i) {
      stayed = desktop.ping(box->id, kPingTimeoutMs, program.ended());
      const auto now = desktop.window(box->id);
      stayed = stayed && now && now->viewable;
    }
    EXPECT_TRUE(stayed) << "the box went by itself; the program ended with status "
                        << program.status().value_or(-1);
    if (!stayed) continue;

    // Another start meanwhile ends at once and says why by its status; the box stays.
    Program second(ORRIN_BINARY);
    EXPECT_EQ(second.wait(kProgramTimeoutMs), kExitAlreadyRunning);
    const auto after = desktop.window(box->id);
    if (after && after->viewable) ++kept;

    desktop.press_return(box->id);
    const std::optional<int> status = program.wait(kProgramTimeoutMs);
    ASSERT_TRUE(status) << "the program did not end after OK";
    EXPECT_EQ(*status, start.status);
  }
  EXPECT_EQ(kept, static_cast<int>(std::size(kStarts)));
}

}  // namespace
}  // namespace gui_testing
