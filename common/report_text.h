#pragma once
// The text form of the configuration report and of the monitoring backup text: banners,
// sub-headings and labelled lines. Only the text is built here (header only, so the program's
// and the library's writers share it without a link dependency); the writers send it through
// put_Data.
#include <cstddef>
#include <string>
#include <string_view>

namespace report_text {

// Width of a section banner: 69 characters, 72 for Monitoring.
inline constexpr size_t kBannerWidth = 69;
inline constexpr size_t kMonitoringBannerWidth = 72;
// The colon of a labelled line stands after the label padded to this width (column 46); the
// monitoring text uses a width of its own (column 38).
inline constexpr size_t kLabelWidth = 45;
inline constexpr size_t kMonitoringLabelWidth = 37;

// "**** Title ****\n": the title between blanks and asterisks, width characters in all, the
// odd asterisk on the right.
inline std::string banner(std::string_view title, size_t width = kBannerWidth) {
  const size_t stars = width > title.size() + 2 ? width - title.size() - 2 : 0;
  const size_t left = stars / 2;
  std::string text(left, '*');
  text += ' ';
  text += title;
  text += ' ';
  text.append(stars - left, '*');
  text += '\n';
  return text;
}

// "[Name]\n", after an empty line unless it is the section's first sub-heading.
inline std::string sub_heading(std::string_view name, bool first) {
  std::string text = first ? "[" : "\n[";
  text += name;
  text += "]\n";
  return text;
}

// The label padded with blanks to width, ":", the value and a line feed. A longer label keeps
// its length.
inline std::string labelled_line(std::string_view label, std::string_view value,
                                 size_t width = kLabelWidth) {
  std::string text(label);
  if (text.size() < width) text.append(width - text.size(), ' ');
  text += ':';
  text += value;
  text += '\n';
  return text;
}

}  // namespace report_text
