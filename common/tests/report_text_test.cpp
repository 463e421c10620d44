/*
 * Checks the fixed layout of report text: section banners, sub-headings and labelled lines,
 * compared character by character.
 */
#include "common/report_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReportTextTest, EverySectionBannerHasItsFixedAsterisks) {
  struct Case {
    const char* title;
    size_t left;
    size_t right;
  };
  // With its title and two blanks each banner is 69 columns wide, and an odd asterisk goes to the
  // right: User leaves 69 - 6 = 63, split into 31 and 32.
  const Case cases[] = {
      {"User", 31, 32},
      {"Network", 30, 30},
      {"Alert", 31, 31},
      {"ECO", 32, 32},
      {"System Operation", 25, 26},
      {"Control", 30, 30},
      {"Miscellaneous", 27, 27},
      {"Battery Controller Configuration", 17, 18},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(report_text::banner(c.title),
              std::string(c.left, '*') + " " + c.title + " " + std::string(c.right, '*') + "\n");
  }
  const std::string stars(30, '*');
  // The monitoring banner is wider: 30 + 12 + 30 = 72 columns.
  EXPECT_EQ(report_text::banner("Monitoring", report_text::kMonitoringBannerWidth),
            stars + " Monitoring " + stars + "\n");
}

// Labels are padded to 45 columns and longer ones are not cut. The flag of a sub-heading marks the
// first one, which gets no blank line before it.
TEST(ReportTextTest, LinesAndSubHeadings) {
  EXPECT_EQ(
      report_text::sub_heading("Network", true) + report_text::labelled_line("DHCP", "Enable") +
          report_text::sub_heading("Service", false) +
          report_text::labelled_line("Timeout of Domain Controller Server (seconds)", "") +
          report_text::labelled_line("A label longer than the forty-five columns of a line", "x"),
      "[Network]\n"
      "DHCP                                         :Enable\n"
      "\n[Service]\n"
      "Timeout of Domain Controller Server (seconds):\n"
      "A label longer than the forty-five columns of a line:x\n");
}

}  // namespace
