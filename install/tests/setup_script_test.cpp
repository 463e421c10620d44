// The install script on folders that are awkward to find or to fill: it writes the values of the
// folder it lies in, whatever the folder's name, the link it is started through, the caller's
// CDPATH and previous folder or what already lies in the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/monitoring_registry.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing/temp_sysroot.h"

namespace {

namespace fs = std::filesystem;
using platform::registry::Key;
using platform::registry::Status;

class SetupScriptTest : public ::testing::Test {
 protected:
  // A folder holding the script and the registry tool, as an installation holds them.
  std::string Installation(const std::string& name) {
    const std::string folder = root.file(name);
    EXPECT_TRUE(platform::files::make_dirs(folder, 0755));
    fs::copy_file(HALWICK_SETUP, folder + "/halwick-setup");
    fs::permissions(folder + "/halwick-setup", fs::perms::owner_all, fs::perm_options::add);
    fs::create_symlink(HALWICK_REG, folder + "/halwick-reg");
    return folder;
  }
  // A folder whose registry tool only leaves a mark: the script must never run it.
  std::string Decoy(const std::string& name) {
    const std::string folder = root.file(name);
    EXPECT_TRUE(platform::files::make_dirs(folder, 0755));
    EXPECT_TRUE(platform::files::write_file_atomically(
        folder + "/halwick-reg", "#!/bin/sh\ntouch '" + root.file("decoy-ran") + "'\n", 0755));
    return folder;
  }
  // Runs "sh -- SCRIPT" in the folder cwd, come to from the folder previous, with CDPATH set to
  // cdpath.
  static int Run(const std::string& cwd, const std::string& script, const std::string& cdpath,
                 const std::string& previous) {
    const auto result = platform::process::run(
        "/bin/sh", {"-c", "cd \"$4\" && cd \"$1\" && CDPATH=\"$2\" exec sh -- \"$3\"", "sh", cwd,
                    cdpath, script, previous});
    EXPECT_EQ(result.status, platform::process::Status::Ok);
    return result.exit_code;
  }
  static std::string PathName() {
    Key key;
    std::string path = "(none)";
    if (Key::open("SOFTWARE\\QYX\\HALWICK", key) == Status::Ok) key.get_string("PathName", path);
    return path;
  }
  // How many of the 14 monitoring values the store holds.
  static size_t MonitoringValues() {
    size_t count = 0;
    for (const char* path : {kMonitoringParametersKey, kMonitoringLimitsKey}) {
      Key key;
      std::vector<std::string> names;
      if (Key::open(path, key) == Status::Ok && key.value_names(names) == Status::Ok) {
        count += names.size();
      }
    }
    return count;
  }
  bool DecoyRan() const { return fs::exists(root.file("decoy-ran")); }

  testing_support::TempSysroot root;
};

TEST_F(SetupScriptTest, TheFolderItLiesInIsWrittenWhateverItsNameOrHowItIsStarted) {
  struct Case {
    const char* label;
    std::string folder;  // the installation, below the sysroot
    std::string decoy;   // a folder the script might take for it, the caller's previous folder
    std::string cdpath;  // below the sysroot; empty: none
    std::string link;    // a link to the script, below the sysroot, run instead; empty: none
  };
  const Case cases[] = {
      {"a name ending in a line feed", "inst\n", "inst", "", ""},
      {"two line feeds and a blank", "in st\n\n", "in st", "", ""},
      {"a relative path that CDPATH also names", "inst", "elsewhere/inst", "elsewhere", ""},
      {"a folder named -, started from the folder above it", "-", "previous", "", ""},
      {"through a link in another folder", "inst", "sbin", "", "sbin/halwick-setup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(root.path());
    fs::create_directory(root.path());
    const std::string folder = Installation(c.folder);
    const std::string decoy = Decoy(c.decoy);
    std::string script = c.folder + "/halwick-setup";
    if (!c.link.empty()) {
      fs::create_symlink("../" + script, root.file(c.link));
      script = c.link;
    }
    const std::string cdpath = c.cdpath.empty() ? "" : root.file(c.cdpath);
    EXPECT_EQ(Run(root.path(), script, cdpath, decoy), 0);
    EXPECT_EQ(PathName(), folder);
    EXPECT_EQ(MonitoringValues(), 14u);
    EXPECT_FALSE(DecoyRan());
  }
}

TEST_F(SetupScriptTest, AFolderThatRefusesItsFilesStillGetsItsValues) {
  struct Case {
    const char* label;
    std::function<void(const std::string& folder)> prepare;
    int exit_code;
  };
  const Case cases[] = {
      {"logs is a file",
       [](const std::string& folder) {
         ASSERT_TRUE(platform::files::write_file_atomically(folder + "/logs", "", 0644));
       },
       1},
      {"Q.DAT is a dangling link",
       [&](const std::string& folder) {
         fs::create_symlink(root.file("planted"), folder + "/Q.DAT");
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(root.path());
    fs::create_directory(root.path());
    const std::string folder = Installation("inst");
    c.prepare(folder);
    EXPECT_EQ(Run(root.path(), "inst/halwick-setup", "", root.path()), c.exit_code);
    EXPECT_EQ(PathName(), folder);
    EXPECT_EQ(MonitoringValues(), 14u);
    EXPECT_FALSE(fs::exists(root.file("planted"))) << "a link is never followed";
  }
}

}  // namespace
