// The program's language, read from the environment by the first question of the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/module.h"

namespace {

using platform::resources::Language;

TEST(UiLanguage, ProcessLanguageIsReadOnceFromTheEnvironment) {
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(platform::ui_language(), Language::Japanese);
  setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(platform::ui_language(), Language::Japanese);
  platform::force_ui_language(Language::English);
  EXPECT_EQ(platform::ui_language(), Language::English);
  platform::force_ui_language(std::nullopt);
  EXPECT_EQ(platform::ui_language(), Language::Japanese);
}

}  // namespace
