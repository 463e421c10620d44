// The program as built, started where it cannot run (no BMC at all, a machine that is not a
// target, an instance lock that cannot be made), on a desktop with a real window manager: its box
// stays until the user answers it, and the program then ends with the status of that failure. The
// box's staying is checked by round trips through the program's event loop after the status
// dialog has gone, not by waiting. Started with no display to show a box on, it says so in one
// line.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/halwick_app.h"
#include "gui/tests/x_desktop.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_sysroot.h"
#include "platform/testing/unprivileged.h"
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

// How a program is started.
struct Launch {
  std::string errors;         // a file that takes its standard error; empty: the test's own
  bool unprivileged = false;  // without root's rights (a test running as root drops them)
  std::vector<std::string> arguments;
};

pid_t Spawn(const std::string& binary, const Launch& launch) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (!launch.errors.empty()) {
    const int fd = ::open(launch.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::dup2(fd, 2) != 2) ::_exit(127);
  }
  if (launch.unprivileged && !testing_support::drop_root()) ::_exit(127);
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& argument : launch.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  ::execv(binary.c_str(), argv.data());
  ::_exit(127);
}

// The lines a file holds.
std::vector<std::string> Lines(const std::string& path) {
  std::string text;
  platform::files::read_file(path, text);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A started program and a descriptor that becomes readable when it ends.
class Program {
 public:
  explicit Program(const std::string& binary, const Launch& launch = {})
      : pid_(Spawn(binary, launch)),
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

// The program's box: its window that the user may close (the status dialog offers no close box),
// once no other window of it is left (the status dialog has gone). Nothing when none came.
std::optional<ManagedWindow> WaitForBox(XDesktop& desktop, Program& program) {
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
  if (!shown) return std::nullopt;
  return box;
}

// The box answers round trips through its event loop and stays shown.
bool Stays(XDesktop& desktop, Program& program, const ManagedWindow& box) {
  bool stayed = true;
  for (int i = 0; i < kRoundTrips && stayed; ++i) {
    stayed = desktop.ping(box.id, kPingTimeoutMs, program.ended());
    const auto now = desktop.window(box.id);
    stayed = stayed && now && now->viewable;
  }
  return stayed;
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

    const std::optional<ManagedWindow> box = WaitForBox(desktop, program);
    ASSERT_TRUE(box) << "no box; the program ended with status " << program.status().value_or(-1)
                     << "; its windows: " << Describe(desktop.windows(), program.pid());
    EXPECT_EQ(box->caption, "Halwick");

    const bool stayed = Stays(desktop, program, *box);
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

// A user who may not use the state folder (root's, as after an installation with sudo) is told
// where and why, in a box until OK and in a line on standard error; the program's status is not
// that of a second copy. A test running as root starts the program without root's rights.
TEST(StartFailureBoxTest, ALockThatCannotBeMadeIsExplainedUntilOk) {
  XDesktop desktop;
  ASSERT_TRUE(desktop.ready()) << desktop.error();
  struct Case {
    const char* language;
    std::string before;  // the line up to the folder
    std::string after;   // and after it
  };
  const Case cases[] = {
      {"en_US.UTF-8", "Orrin cannot start: in the folder ",
       " it cannot make the lock that keeps a second copy from running. Permission denied: this "
       "user may not use that folder. Start Orrin as root (for example with sudo)."},
      {"ja_JP.UTF-8", "Orrin を起動できません。フォルダ ",
       " に、二重起動を防ぐためのロックを作成できません。アクセスが拒否されました。このユーザはこの"
       "フォルダを使用できません。Orrin は root 権限で起動してください(例: sudo)。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    testing_support::TempSysroot root;
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(root.file("locks").c_str(), 0), 0);
    testing_support::ScopedEnvironment environment;
    environment.set("DISPLAY", desktop.display());
    environment.set("QT_QPA_PLATFORM", "xcb");
    environment.set("LANG", c.language);
    environment.set("LC_ALL", c.language);
    const std::string errors = root.file("errors.txt");
    Program program(ORRIN_BINARY, {errors, true, {}});
    ASSERT_GT(program.pid(), 0);
    ASSERT_GE(program.ended(), 0);

    const std::optional<ManagedWindow> box = WaitForBox(desktop, program);
    ASSERT_TRUE(box) << "no box; the program ended with status " << program.status().value_or(-1);
    EXPECT_EQ(box->caption, "Halwick");
    EXPECT_TRUE(Stays(desktop, program, *box));
    desktop.press_return(box->id);
    EXPECT_EQ(program.wait(kProgramTimeoutMs), kExitLockUnavailable);
    const std::string line = c.before + root.file("locks") + c.after;
    EXPECT_THAT(Lines(errors), ::testing::Contains(line));
  }
}

// Without a display to show a box on, the program says so in one line, naming the display and
// where its name came from, and ends with a status of its own instead of the toolkit's abort.
// The toolkit's platforms are a list tried in order; one that needs no display is left to it.
TEST(StartFailureBoxTest, WithoutADisplayOneLineSaysWhy) {
  XDesktop desktop;
  ASSERT_TRUE(desktop.ready()) << desktop.error();
  // The test's display has one screen; a second one cannot be opened.
  const std::string missingScreen = desktop.display() + ".1";
  const std::string noDisplay =
      "Orrin cannot start: no display is named (DISPLAY is not set), so its windows cannot be "
      "shown. Start it on the server's desktop, or over ssh with X forwarding (ssh -X).";
  const auto unreachable = [&](const std::string& namedBy) {
    return "Orrin cannot start: the display \"" + missingScreen + "\" (" + namedBy +
           ") cannot be opened, so its windows cannot be shown.";
  };
  struct Case {
    std::optional<std::string> display;
    std::optional<std::string> platform;
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, {}, kExitNoDisplay, {noDisplay}},
      {missingScreen, "xcb", {}, kExitNoDisplay, {unreachable("DISPLAY")}},
      {desktop.display(),
       "xcb",
       {"-display", missingScreen},
       kExitNoDisplay,
       {unreachable("-display")}},
      {missingScreen, "XCB", {}, kExitNoDisplay, {unreachable("DISPLAY")}},
      {std::nullopt, "wayland;xcb", {}, kExitNoDisplay, {noDisplay}},
      {std::nullopt, "offscreen", {"-platform", "wayland;xcb"}, kExitNoDisplay, {noDisplay}},
      // Past the check, another copy that runs ends it before any window.
      {std::nullopt, "offscreen", {}, kExitAlreadyRunning, {}},
      {std::nullopt, "xcb;offscreen", {}, kExitAlreadyRunning, {}},
      {desktop.display(), "xcb", {"-display", ""}, kExitAlreadyRunning, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display.value_or("no DISPLAY") + ", " + c.platform.value_or("no platform") +
                 ", " + ::testing::PrintToString(c.arguments));
    testing_support::TempSysroot root;
    platform::NamedMutex other;
    ASSERT_EQ(other.create("Orrin.exe"), platform::NamedMutex::Status::Ok);
    testing_support::ScopedEnvironment environment;
    environment.set("LANG", "en_US.UTF-8");
    environment.set("LC_ALL", "en_US.UTF-8");
    // No Wayland display either: its runtime folder is the test's own, empty.
    environment.set("XDG_RUNTIME_DIR", root.path());
    for (const char* name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE"}) {
      environment.unset(name);
    }
    environment.put("DISPLAY", c.display);
    environment.put("QT_QPA_PLATFORM", c.platform);
    const std::string errors = root.file("errors.txt");
    Program program(ORRIN_BINARY, {errors, false, c.arguments});
    ASSERT_GT(program.pid(), 0);
    EXPECT_EQ(program.wait(kProgramTimeoutMs), c.status);
    std::vector<std::string> lines = Lines(errors);
    // The toolkit's own notes (on its runtime folder, on a platform of its list that did not
    // start) are not the program's.
    std::erase_if(lines, [](const std::string& l) {
      return l.starts_with("QStandardPaths:") || l.starts_with("qt.qpa.");
    });
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
}  // namespace gui_testing
