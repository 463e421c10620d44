/*
 * Checks two facts noted about the desktop, whether a known shell is running and whether the
 * user's locale is Japanese, and two small page helpers. The process list and the locale are
 * forced, so the results do not depend on the machine that runs the tests.
 */
#include "gui/desktop_facts.h"

#include <gtest/gtest.h>

#include "gui/page_helpers.h"
#include "platform/locale.h"
#include "platform/process_list.h"

namespace {

TEST(DesktopFacts, TheShellIsFoundByItsExactNameAndTheLocaleOnce) {
  struct Case {
    std::vector<std::string> processes;
    uint32_t locale;
    int noExplorer;
    int japanese;
  };
  // Near misses come first: a capital letter, a longer name that begins with a shell's name, and a
  // foreign shell all count as no shell.
  std::vector<Case> cases = {
      {{"init", "Gnome-shell"}, platform::locale::kEnglishUs, 1, 0},
      {{"init", "gnome-shell-calendar-server", "explorer.exe"}, platform::locale::kEnglishUs, 1, 0},
      {{"init"}, platform::locale::kJapanese, 1, 1},
  };
  for (std::string_view shell : kDesktopShells) {
    cases.push_back({{"init", std::string(shell)}, platform::locale::kJapanese, 0, 1});
  }
  for (const Case& c : cases) {
    platform::process_list::force_process_names(c.processes);
    platform::locale::force_user_default_locale(c.locale);
    NoteDesktopFacts();
    // Noted once: what runs later changes nothing.
    platform::process_list::force_process_names(std::vector<std::string>{"gnome-shell"});
    // If the facts were read again now, a shell would be found and the locale would be English, so
    // the Japanese cases without a shell would fail.
    platform::locale::force_user_default_locale(platform::locale::kEnglishUs);
    EXPECT_EQ(IsNoExplorer(), c.noExplorer) << c.processes.back();
    EXPECT_EQ(IsJapaneseUi(), c.japanese) << c.processes.back();
  }
  // The forced values outlive this test unless they are taken back here.
  platform::process_list::force_process_names(std::nullopt);
  platform::locale::force_user_default_locale(std::nullopt);
}

TEST(PageHelpers, HasNonDigitFindsAnyCharacterOutsideTheDigits) {
  // Empty text passes, so a caller that needs a number has to check for emptiness itself.
  EXPECT_EQ(HasNonDigit(""), 0);
  EXPECT_EQ(HasNonDigit("5120"), 0);
  EXPECT_EQ(HasNonDigit("51a0"), 1);
  EXPECT_EQ(HasNonDigit(" 5120"), 1);
  EXPECT_EQ(HasNonDigit("-1"), 1);
}

TEST(PageHelpers, LabelColoursByType) {
  platform::ui::ColorContext caption, required, other;
  SetLabelTextColor(caption, LABEL_CAPTION);
  SetLabelTextColor(required, LABEL_REQUIRED);
  // A type that is neither caption nor required leaves the colour unset.
  SetLabelTextColor(other, 2);
  EXPECT_EQ(caption.blue(), 192);
  EXPECT_EQ(caption.red(), 0);
  EXPECT_EQ(required.red(), 224);
  EXPECT_EQ(required.blue(), 0);
  EXPECT_FALSE(other.is_set());
}

}  // namespace
