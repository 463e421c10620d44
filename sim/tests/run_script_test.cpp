// scripts/run picks the simulated machine by HALWICK_PROFILE: a name that is none of the
// simulator's profiles is refused before anything is installed, built or started. The script runs
// from a copy of the tree whose install step only leaves a mark and stops the run, so nothing is
// ever built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/testing/temp_sysroot.h"

namespace {

namespace fs = std::filesystem;

class RunScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string scripts = root.file("tree/scripts");
    ASSERT_TRUE(platform::files::make_dirs(scripts, 0755));
    fs::copy_file(HALWICK_RUN_SCRIPT, scripts + "/run");
    ASSERT_TRUE(platform::files::write_file_atomically(
        scripts + "/install-deps", "#!/bin/sh\ntouch \"$0.ran\"\nexit 7\n", 0755));
    for (const char* profiles : {"tree/sim/profiles", "other"}) {
      ASSERT_TRUE(platform::files::make_dirs(root.file(profiles), 0755));
    }
    for (const char* profile :
         {"tree/sim/profiles/standard.json", "tree/sim/profiles/blade.json", "other/spare.json"}) {
      ASSERT_TRUE(platform::files::write_file_atomically(root.file(profile), "{}"));
    }
  }
  // Runs the copy with HALWICK_PROFILE (unset when null) and BMCSIM_PROFILES (unset when empty);
  // its exit status, with what it wrote in output.
  int Run(const char* profile, const std::string& profiles, std::string& output) {
    const std::string log = root.file("run.log");
    const auto result = platform::process::run(
        "/bin/sh",
        {"-c",
         "unset HALWICK_PROFILE BMCSIM_PROFILES; [ -n \"$1\" ] && export HALWICK_PROFILE=\"$2\"; "
         "[ -n \"$3\" ] && export BMCSIM_PROFILES=\"$3\"; exec bash \"$4\" >\"$5\" 2>&1",
         "sh", profile ? "set" : "", profile ? profile : "", profiles,
         root.file("tree/scripts/run"), log});
    EXPECT_EQ(result.status, platform::process::Status::Ok);
    output.clear();
    platform::files::read_file(log, output);
    return result.exit_code;
  }
  bool InstallRan() {
    const std::string mark = root.file("tree/scripts/install-deps.ran");
    const bool ran = fs::exists(mark);
    fs::remove(mark);
    return ran;
  }

  testing_support::TempSysroot root;
};

TEST_F(RunScriptTest, AProfileThatIsNoneOfTheSimulatorsIsRefusedBeforeAnythingRuns) {
  struct Case {
    const char* profile;   // null: HALWICK_PROFILE unset
    const char* profiles;  // BMCSIM_PROFILES below the test's folder; "" unset
    bool known;
  } cases[] = {
      {nullptr, "", true},  // the default, standard
      {"blade", "", true},       {"nosuch", "", false}, {"../profiles/blade", "", false},
      {"blad", "", false},       {"spare", "", false},  {"spare", "other", true},
      {"blade", "other", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile ? c.profile : "(unset)") + " in " +
                 (*c.profiles ? c.profiles : "the tree"));
    const std::string profiles = *c.profiles ? root.file(c.profiles) : "";
    std::string output;
    const int status = Run(c.profile, profiles, output);
    if (c.known) {
      EXPECT_EQ(status, 7) << output;  // the stand-in install step ran and stopped the run
      EXPECT_TRUE(InstallRan());
    } else {
      EXPECT_EQ(status, 2) << output;
      EXPECT_FALSE(InstallRan());
      const std::string folder = profiles.empty() ? root.file("tree/sim/profiles") : profiles;
      EXPECT_EQ(output,
                "scripts/run: there is no profile \"" + std::string(c.profile) + "\" in " + folder +
                    "; there are: " + (profiles.empty() ? "blade standard" : "spare") + "\n");
    }
  }
}

}  // namespace
