// The kernel test's guard against a guest that hangs (scripts/watch-guest), with stand-in guests
// and bounds of a few seconds on a clock of the test's own: a guest that keeps writing is stopped
// by the overall bound, one that goes silent by the progress bound, and the output says which. And
// its settings, refused before anything runs when they are not whole numbers of seconds
// (scripts/test-kernel --check).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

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

// Runs `command` with `args`, its output into a file of `root`.
Ran RunScript(const testing_support::TempSysroot& root, const std::string& command,
              const std::vector<std::string>& args) {
  const std::string log = root.file("output.txt");
  std::vector<std::string> shell{"-c", "log=$1; shift; exec \"$@\" >\"$log\" 2>&1", "sh", log,
                                 command};
  shell.insert(shell.end(), args.begin(), args.end());
  const auto result = platform::process::run("/bin/sh", shell);
  EXPECT_EQ(result.status, platform::process::Status::Ok);
  Ran ran;
  ran.status = result.exit_code;
  platform::files::read_file(log, ran.output);
  return ran;
}

// The script's clock for a test: `date +%s` reads the seconds kept in a file and `sleep N` moves
// them on by N at once, so its bounds pass without the test waiting for them.
void PutTestClock(const testing_support::TempSysroot& root,
                  testing_support::ScopedEnvironment& environment) {
  const std::string bin = root.file("bin");
  const std::string clock = root.file("clock");
  ASSERT_TRUE(platform::files::make_dirs(bin, 0755));
  ASSERT_TRUE(platform::files::write_file_atomically(clock, "1000\n", 0644));
  ASSERT_TRUE(platform::files::write_file_atomically(bin + "/date",
                                                     "#!/bin/sh\ncat \"" + clock + "\"\n", 0755));
  ASSERT_TRUE(platform::files::write_file_atomically(
      bin + "/sleep",
      "#!/bin/sh\nexec 9>>\"" + clock + ".lock\"\nflock 9\nnow=$(cat \"" + clock +
          "\")\necho $((now + ${1%%.*})) >\"" + clock + "\"\n",
      0755));
  environment.put("PATH", bin + ":" + std::getenv("PATH"));
}

TEST(WatchGuestTest, AGuestIsStoppedByTheBoundItMeetsAndTheOutputSaysWhich) {
  struct Case {
    const char* guest;  // a shell script; $1 is the watched file, which it makes
    int progress_s;
    int overall_s;
    int status;
    std::string said;  // what the last line says
    bool ended;        // the guest ended by itself
  };
  const Case cases[] = {
      // A kernel that repeats a lockup report: never silent for long, never done.
      {"while :; do echo lockup >>\"$1\"; sleep 1; done", 5, 8, 124,
       "watch-guest: the guest was stopped by its overall bound: still running after 8 s", false},
      {"echo booted >>\"$1\"; exec tail -f /dev/null", 2, 60, 124,
       "watch-guest: the guest was stopped by its progress bound: nothing changed for 2 s", false},
      {"echo done >>\"$1\"; exit 3", 60, 60, 3, "its longest spell without progress", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guest);
    testing_support::TempSysroot root;
    testing_support::ScopedEnvironment environment;
    ASSERT_NO_FATAL_FAILURE(PutTestClock(root, environment));
    const std::string guest = root.file("guest.sh");
    ASSERT_TRUE(platform::files::write_file_atomically(
        guest, std::string("echo $$ >\"$1.pid\"\n") + c.guest + "\n", 0755));
    const std::string console = root.file("guest");
    const Ran ran = RunScript(root, HALWICK_WATCH_GUEST,
                              {std::to_string(c.progress_s), std::to_string(c.overall_s), console,
                               root.file("results"), "--", "/bin/sh", guest, console});
    EXPECT_EQ(ran.status, c.status) << ran.output;
    EXPECT_THAT(ran.output, HasSubstr(c.said));
    if (!c.ended) {
      EXPECT_THAT(ran.output, HasSubstr("watch-guest: the guest ran "));
      std::string text;
      ASSERT_TRUE(platform::files::read_file(console + ".pid", text));
      const int signalled = ::kill(std::stoi(text), 0);
      const int error = errno;
      EXPECT_TRUE(signalled == -1 && error == ESRCH) << "the guest still runs";
    } else {
      EXPECT_THAT(ran.output, Not(HasSubstr("stopped")));
    }
  }
}

TEST(TestKernelScriptTest, ItsBoundsAreRefusedUnlessWholeNumbersOfSeconds) {
  struct Case {
    std::optional<std::string> progress;  // HALWICK_KERNEL_TIMEOUT
    std::optional<std::string> overall;   // HALWICK_KERNEL_OVERALL_TIMEOUT
    int status;
    std::string said;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 0, ""},
      {"60", "900", 0, ""},
      {std::nullopt, "abc", 1,
       "test-kernel: HALWICK_KERNEL_OVERALL_TIMEOUT is 'abc', not a positive whole number of "
       "seconds\n"},
      {"600", "0", 1,
       "test-kernel: HALWICK_KERNEL_OVERALL_TIMEOUT is '0', not a positive whole number of "
       "seconds\n"},
      {"-5", "900", 1,
       "test-kernel: HALWICK_KERNEL_TIMEOUT is '-5', not a positive whole number of seconds\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress.value_or("(unset)") + ", " + c.overall.value_or("(unset)"));
    testing_support::TempSysroot root;
    testing_support::ScopedEnvironment environment;
    environment.put("HALWICK_KERNEL_TIMEOUT", c.progress);
    environment.put("HALWICK_KERNEL_OVERALL_TIMEOUT", c.overall);
    const Ran ran = RunScript(root, "/bin/bash", {HALWICK_TEST_KERNEL, "--check"});
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.output, c.said);
  }
}

}  // namespace
