/*
 * Checks three questions asked of the running system: the user's locale, whether a named program
 * is running, and whether the process is an administrator. The expected answers come from the
 * environment variables, /proc/self/exe and the effective user id. Each query also has a forced
 * answer that stays in place until it is cleared with nullopt, so the tests clear it before they
 * end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/admin.h"
#include "platform/locale.h"
#include "platform/process_list.h"

namespace {

TEST(LocaleTest, FirstSetVariableDecides) {
  // An empty variable counts as unset: in the second row LC_ALL is "", so LC_MESSAGES decides and
  // gives Japanese. Languages other than Japanese, such as de_DE, come out as US English.
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    uint32_t expected;
  } cases[] = {
      {"ja_JP.UTF-8", "C", "en_US.UTF-8", platform::locale::kJapanese},
      {"", "ja_JP.eucJP", "C", platform::locale::kJapanese},
      {nullptr, "en_GB.UTF-8", "ja_JP.UTF-8", platform::locale::kEnglishUs},
      {nullptr, nullptr, "ja", platform::locale::kJapanese},
      {nullptr, nullptr, "de_DE.UTF-8", platform::locale::kEnglishUs},
      {nullptr, nullptr, nullptr, platform::locale::kEnglishUs},
  };
  for (const Case& c : cases) {
    const std::pair<const char*, const char*> vars[] = {
        {"LC_ALL", c.lc_all}, {"LC_MESSAGES", c.lc_messages}, {"LANG", c.lang}};
    for (const auto& [name, value] : vars) {
      // Null removes the variable, so a value from an earlier row or from the caller's shell
      // cannot decide this one.
      if (value == nullptr) {
        unsetenv(name);
      } else {
        setenv(name, value, 1);
      }
    }
    EXPECT_EQ(platform::locale::user_default_locale(), c.expected)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
  platform::locale::force_user_default_locale(platform::locale::kJapanese);
  EXPECT_EQ(platform::locale::user_default_locale(), platform::locale::kJapanese);
  platform::locale::force_user_default_locale(std::nullopt);
  // The last row left all three variables unset, so the real answer is US English again.
  EXPECT_EQ(platform::locale::user_default_locale(), platform::locale::kEnglishUs);
}

TEST(ProcessListTest, FindsThisProgramAndCanBeForced) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  EXPECT_TRUE(platform::process_list::is_running(self));
  EXPECT_FALSE(platform::process_list::is_running("no-such-program.exe"));

  platform::process_list::force_process_names(std::vector<std::string>{"Explorer.EXE"});
  EXPECT_TRUE(platform::process_list::is_running("explorer.exe"));
  // The forced list replaces the real one, and names match without regard to case.
  EXPECT_FALSE(platform::process_list::is_running(self));
  platform::process_list::force_process_names(std::nullopt);
  EXPECT_TRUE(platform::process_list::is_running(self));
}

TEST(AdminTest, EffectiveRootIsAdministrator) {
  EXPECT_EQ(platform::is_admin(), geteuid() == 0);
  // Forces the opposite of the truth, so the check means something for root and for an ordinary
  // user alike.
  platform::force_admin(geteuid() != 0);
  EXPECT_EQ(platform::is_admin(), geteuid() != 0);
  platform::force_admin(std::nullopt);
  EXPECT_EQ(platform::is_admin(), geteuid() == 0);
}

}  // namespace
