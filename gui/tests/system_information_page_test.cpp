// The system information page: the versions the library read when it initialised.
#include <fstream>

#include "gui/tests/program_fixture.h"

namespace gui_testing {
namespace {

class SystemInformationPageTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The macro is needed because a fatal assertion inside StartOn returns only from StartOn;
    // without it the tests would go on with no machine started.
    ASSERT_NO_FATAL_FAILURE(StartOn("highend"));
  }
};

TEST_F(SystemInformationPageTest, SystemInformationShowsTheVersionsReadAtStart) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);
  CSystemInformation& page = dlg.m_CSystemInformation;
  EXPECT_EQ(page.get_text(1006) + "|" + page.get_text(1007) + "|" + page.get_text(1008),
            "04.10|02.01|8.2.0310");
  EXPECT_EQ(page.get_text(1005), "04.01");
}

// An SDR text no longer than the "SDR Version " prefix leaves nothing to show.
TEST_F(SystemInformationPageTest, AShortSdrTextShowsEmpty) {
  const std::string dir = root.file("profiles");
  platform::files::make_dirs(dir, 0755);
  std::ifstream in(sim::Simulator::default_profiles_dir() + "/standard.json");
  std::string profile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The quotes make the search match the whole JSON string. If the standard profile stopped
  // holding this text, find would give npos and replace would throw std::out_of_range. The
  // replacement, "SDR 01.12", has 9 characters against the prefix's 12.
  const std::string from = "\"SDR Version 01.12\"";
  profile.replace(profile.find(from), from.size(), "\"SDR 01.12\"");
  platform::files::write_file_atomically(dir + "/sdrtext.json", profile, 0644);
  // Destroys the highend simulator first: assignment alone would construct the new one while the
  // old still existed.
  machine_.reset();
  sim::Simulator::Options options;
  options.profiles_dir = dir;
  machine_ = std::make_unique<sim::Simulator>("sdrtext", options);
  // The versions are read at initialisation, so it is repeated for the new machine before the
  // dialog is created.
  getTargetMachine();
  ASSERT_EQ(initializeBmcConfig(), 0);

  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);
  EXPECT_EQ(dlg.m_CSystemInformation.get_text(1005), "");
}

}  // namespace
}  // namespace gui_testing
