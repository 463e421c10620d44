// The kernel test's guard against a guest that hangs (scripts/watch-guest), with stand-in guests
// and bounds of a few seconds on a clock of the test's own: a guest that keeps writing is stopped
// by the overall bound, one that goes silent by the progress bound, and the output says which;
// whatever ends the watcher (a bound, the guest's own end, a signal) ends the guest and what it
// started; a time of day set forward or back moves no bound. And the bounds, refused before
// anything runs when they are not whole numbers of seconds, too large for the watcher to hold,
// or the overall one is below the progress one (scripts/test-kernel --check, and the watcher's
// own arguments).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_sysroot.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Ran {
  int status = -1;
  std::string output;  // standard output and error
};

// Runs `command` with `args`, its output into a file of `root`; a command ended by signal N
// gives 128+N.
Ran RunScript(const testing_support::TempSysroot& root, const std::string& command,
              const std::vector<std::string>& args) {
  const std::string log = root.file("output.txt");
  std::vector<std::string> shell{"-c", "log=$1; shift; \"$@\" >\"$log\" 2>&1; exit $?", "sh", log,
                                 command};
  shell.insert(shell.end(), args.begin(), args.end());
  const auto result = platform::process::run("/bin/sh", shell);
  EXPECT_EQ(result.status, platform::process::Status::Ok);
  Ran ran;
  ran.status = result.exit_code;
  platform::files::read_file(log, ran.output);
  return ran;
}

// The script's clocks for a test. The file `clock` holds the seconds of the clock that does not
// step, which the script reads as it reads /proc/uptime (HALWICK_GUEST_CLOCK), and `sleep N`
// moves them on by N at once, so its bounds pass without the test waiting for them. `date +%s`,
// the time of day, reads the same until its first reading, and `date_step` seconds away from it
// afterwards: a clock set forward or back while the guest runs.
void PutTestClock(const testing_support::TempSysroot& root,
                  testing_support::ScopedEnvironment& environment, int date_step = 0) {
  const std::string bin = root.file("bin");
  const std::string clock = root.file("clock");
  ASSERT_TRUE(platform::files::make_dirs(bin, 0755));
  ASSERT_TRUE(platform::files::write_file_atomically(clock, "1000\n", 0644));
  ASSERT_TRUE(platform::files::write_file_atomically(
      bin + "/date",
      "#!/bin/sh\nread -r now <\"" + clock + "\"\n[ ! -e \"" + clock +
          ".read\" ] || now=$((now + " + std::to_string(date_step) + "))\n: >\"" + clock +
          ".read\"\necho \"$now\"\n",
      0755));
  // The clock is replaced, never written over, so a reader never sees it half written.
  ASSERT_TRUE(platform::files::write_file_atomically(
      bin + "/sleep",
      "#!/bin/sh\nexec 9>>\"" + clock + ".lock\"\nflock 9\nread -r now <\"" + clock +
          "\"\necho $((now + ${1%%.*})) >\"" + clock + ".new\"\nmv \"" + clock + ".new\" \"" +
          clock + "\"\n",
      0755));
  environment.put("PATH", bin + ":" + std::getenv("PATH"));
  environment.put("HALWICK_GUEST_CLOCK", clock);
}

// Whether process `pid` has ended, or ends within a few seconds (a process sent SIGKILL ends as
// it is next scheduled); one not yet reaped by whoever adopted it has ended. It is killed when it
// has not, so a failed case leaves nothing running.
bool Ends(const std::string& text) {
  const int pid = std::stoi(text);
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (handle < 0) return errno == ESRCH;
  pollfd ended{handle, POLLIN, 0};
  const bool ends = ::poll(&ended, 1, 5000) == 1;
  ::close(handle);
  if (!ends) ::kill(pid, SIGKILL);
  return ends;
}

TEST(WatchGuestTest, AGuestIsStoppedByTheBoundItMeetsAndTheOutputSaysWhich) {
  // `at T` tells whether the test's clock has reached T: a guest that is not stopped in time ends
  // by itself with status 3.
  const std::string start =
      "echo $$ >\"$1.pid\"\n"
      "at() { read -r now <\"$HALWICK_GUEST_CLOCK\"; [ \"$now\" -ge \"$1\" ]; }\n";
  const std::string child = "tail -f /dev/null &\necho $! >\"$1.child\"\n";
  const std::string silent_until_1005 = "echo booted >>\"$1\"; until at 1005; do :; done; exit 3";
  struct Case {
    std::string guest;  // a shell script; $1 is the watched file, which it makes
    std::string progress_s;
    std::string overall_s;
    int date_step;  // seconds the time of day is set forward or back after its first reading
    int status;
    std::string said;        // what the output says
    bool ended;              // the guest ended by itself
    bool with_child = true;  // it starts a child of its own, which must end with it
  };
  const Case cases[] = {
      // A kernel that repeats a lockup report: never silent for long, never done. The bounds have
      // a leading zero, and are still decimal.
      {"until at 1030; do echo lockup >>\"$1\"; sleep 1; done; exit 3", "08", "09", 0, 124,
       "watch-guest: the guest was stopped by its overall bound: still running after 9 s", false},
      {"echo booted >>\"$1\"; until at 1030; do :; done; exit 3", "09", "60", 0, 124,
       "watch-guest: the guest was stopped by its progress bound: nothing changed for 9 s", false},
      {"echo booted >>\"$1\"; exec tail -f /dev/null", "2", "60", 0, 124,
       "watch-guest: the guest was stopped by its progress bound: nothing changed for 2 s", false},
      {"echo done >>\"$1\"; exit 3", "60", "60", 0, 3, "its longest spell without progress", true},
      // The watcher itself ended, as a cancelled CI job ends it.
      {"kill -TERM $PPID; exec tail -f /dev/null", "60", "60", 0, 128 + SIGTERM,
       "watch-guest: the guest was stopped by a SIGTERM to watch-guest", false},
      {"kill -INT $PPID; exec tail -f /dev/null", "60", "60", 0, 128 + SIGINT,
       "watch-guest: the guest was stopped by a SIGINT to watch-guest", false},
      {"kill -HUP $PPID; exec tail -f /dev/null", "60", "60", 0, 128 + SIGHUP,
       "watch-guest: the guest was stopped by a SIGHUP to watch-guest", false},
      // No trap sees a SIGKILL: the guest itself ends with the watcher, its children cannot.
      {"kill -KILL $PPID; exec tail -f /dev/null", "60", "60", 0, 128 + SIGKILL, "", false, false},
      // The time of day set a day forward fires no bound, an hour back delays none.
      {silent_until_1005, "60", "60", 86400, 3, "its longest spell without progress", true},
      {silent_until_1005, "2", "60", -3600, 124,
       "watch-guest: the guest was stopped by its progress bound: nothing changed for 2 s", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guest + " (" + c.progress_s + ", " + c.overall_s + ")");
    testing_support::TempSysroot root;
    testing_support::ScopedEnvironment environment;
    ASSERT_NO_FATAL_FAILURE(PutTestClock(root, environment, c.date_step));
    const std::string guest = root.file("guest.sh");
    ASSERT_TRUE(platform::files::write_file_atomically(
        guest, start + (c.with_child ? child : "") + c.guest + "\n", 0755));
    const std::string console = root.file("guest");
    const Ran ran = RunScript(root, HALWICK_WATCH_GUEST,
                              {c.progress_s, c.overall_s, console, root.file("results"), "--",
                               "/bin/sh", guest, console});
    EXPECT_EQ(ran.status, c.status) << ran.output;
    EXPECT_THAT(ran.output, HasSubstr(c.said));
    if (c.status != 128 + SIGKILL) {
      EXPECT_THAT(ran.output, HasSubstr("watch-guest: the guest ran "));
    }
    if (c.ended) {
      EXPECT_THAT(ran.output, Not(HasSubstr("stopped")));
    }
    std::vector<std::string> pid_files{".pid"};
    if (c.with_child) pid_files.push_back(".child");
    for (const std::string& pid_file : pid_files) {
      std::string pid;
      ASSERT_TRUE(platform::files::read_file(console + pid_file, pid)) << pid_file;
      EXPECT_TRUE(Ends(pid)) << "the guest's " << pid_file << " still runs";
    }
  }
}

// The same bounds given to scripts/test-kernel --check and to the watcher: both refuse them, or
// both take them.
TEST(GuestBoundsTest, AreRefusedUnlessWholeNumbersOfSecondsWithTheOverallNotBelowTheProgress) {
  const std::string too_large =
      "', above the largest bound the watcher holds (9223372036854775807 s)";
  struct Case {
    std::optional<std::string> progress;  // HALWICK_KERNEL_TIMEOUT
    std::optional<std::string> overall;   // HALWICK_KERNEL_OVERALL_TIMEOUT
    int status;
    std::string said;
    std::string watcher_said{};  // a line of the watcher's refusal, when it is checked
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 0, ""},
      {"60", "900", 0, ""},
      {"60", "60", 0, ""},
      {std::nullopt, "abc", 1,
       "test-kernel: HALWICK_KERNEL_OVERALL_TIMEOUT is 'abc', not a positive whole number of "
       "seconds\n"},
      {"600", "0", 1,
       "test-kernel: HALWICK_KERNEL_OVERALL_TIMEOUT is '0', not a positive whole number of "
       "seconds\n"},
      {"-5", "900", 1,
       "test-kernel: HALWICK_KERNEL_TIMEOUT is '-5', not a positive whole number of seconds\n"},
      {"60", "30", 1,
       "test-kernel: HALWICK_KERNEL_OVERALL_TIMEOUT is 30 s, below HALWICK_KERNEL_TIMEOUT (60 s): "
       "the overall bound must be at least the progress bound\n"},
      // Decimal with a leading zero: 09 and 08 are no octal numbers, 010 is 10, not 8.
      {"09", "08", 1,
       "test-kernel: HALWICK_KERNEL_OVERALL_TIMEOUT is 8 s, below HALWICK_KERNEL_TIMEOUT (9 s): "
       "the overall bound must be at least the progress bound\n"},
      {"010", "9", 1,
       "test-kernel: HALWICK_KERNEL_OVERALL_TIMEOUT is 9 s, below HALWICK_KERNEL_TIMEOUT (10 s): "
       "the overall bound must be at least the progress bound\n"},
      // Beyond bash's 64-bit arithmetic, which would read 2^63 (just above the largest bound) as
      // a negative number, 2^64 - 1 as -1, 2^64 as 0 and 10^20 as 7766279631452241920 s; the
      // largest bound itself is taken, also with leading zeros.
      {"9223372036854775808", std::nullopt, 1,
       "test-kernel: HALWICK_KERNEL_TIMEOUT is '9223372036854775808" + too_large + "\n",
       "watch-guest: the progress bound is '9223372036854775808" + too_large + "\n"},
      {"18446744073709551615", "18446744073709551615", 1,
       "test-kernel: HALWICK_KERNEL_TIMEOUT is '18446744073709551615" + too_large + "\n",
       "watch-guest: the progress bound is '18446744073709551615" + too_large + "\n"},
      {"18446744073709551616", "900", 1,
       "test-kernel: HALWICK_KERNEL_TIMEOUT is '18446744073709551616" + too_large + "\n",
       "watch-guest: the progress bound is '18446744073709551616" + too_large + "\n"},
      {"60", "100000000000000000000", 1,
       "test-kernel: HALWICK_KERNEL_OVERALL_TIMEOUT is '100000000000000000000" + too_large + "\n",
       "watch-guest: the overall bound is '100000000000000000000" + too_large + "\n"},
      {"9223372036854775807", "9223372036854775807", 0, ""},
      {"60", "0009223372036854775807", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress.value_or("(unset)") + ", " + c.overall.value_or("(unset)"));
    testing_support::TempSysroot root;
    testing_support::ScopedEnvironment environment;
    environment.put("HALWICK_KERNEL_TIMEOUT", c.progress);
    environment.put("HALWICK_KERNEL_OVERALL_TIMEOUT", c.overall);
    const Ran checked = RunScript(root, "/bin/bash", {HALWICK_TEST_KERNEL, "--check"});
    EXPECT_EQ(checked.status, c.status);
    EXPECT_EQ(checked.output, c.said);

    ASSERT_NO_FATAL_FAILURE(PutTestClock(root, environment));
    const std::string started = root.file("started");
    const Ran watched =
        RunScript(root, HALWICK_WATCH_GUEST,
                  {c.progress.value_or("600"), c.overall.value_or("1800"), root.file("console"),
                   "--", "/bin/sh", "-c", ": >\"$0\"", started});
    const bool refused = c.status != 0;
    EXPECT_EQ(watched.status, refused ? 125 : 0) << watched.output;
    EXPECT_EQ(::access(started.c_str(), F_OK) == 0, !refused)
        << "the guest was started: " << watched.output;
    if (refused) {
      EXPECT_THAT(watched.output, HasSubstr(c.watcher_said + "usage: watch-guest"));
    }
  }
}

// Started through a link to its file in another folder (a folder on PATH, say), or through a
// relative link to such a link, each script finds its sibling scripts by the file's real path.
TEST(GuestBoundsTest, ScriptsStartedThroughALinkFindTheirSiblings) {
  testing_support::TempSysroot root;
  testing_support::ScopedEnvironment environment;
  environment.put("HALWICK_KERNEL_TIMEOUT", std::nullopt);
  environment.put("HALWICK_KERNEL_OVERALL_TIMEOUT", std::nullopt);
  const std::string links = root.file("links");
  ASSERT_TRUE(platform::files::make_dirs(links, 0755));
  ASSERT_EQ(::symlink(HALWICK_TEST_KERNEL, (links + "/test-kernel").c_str()), 0);
  ASSERT_EQ(::symlink(HALWICK_WATCH_GUEST, (links + "/watcher").c_str()), 0);
  ASSERT_EQ(::symlink("watcher", (links + "/watch-guest").c_str()), 0);

  Ran checked = RunScript(root, links + "/test-kernel", {"--check"});
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.output, "");
  environment.put("HALWICK_KERNEL_TIMEOUT", "abc");
  checked = RunScript(root, links + "/test-kernel", {"--check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.output,
            "test-kernel: HALWICK_KERNEL_TIMEOUT is 'abc', not a positive whole number of "
            "seconds\n");

  ASSERT_NO_FATAL_FAILURE(PutTestClock(root, environment));
  const std::string started = root.file("started");
  const Ran watched =
      RunScript(root, links + "/watch-guest",
                {"60", "900", root.file("console"), "--", "/bin/sh", "-c", ": >\"$0\"", started});
  EXPECT_EQ(watched.status, 0) << watched.output;
  EXPECT_EQ(::access(started.c_str(), F_OK), 0) << "the guest was started: " << watched.output;
  EXPECT_EQ(RunScript(root, links + "/watch-guest", {"60", "9x"}).status, 125);
}

}  // namespace
