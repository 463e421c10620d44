#pragma once
// What the configuration report's section writers share: the word tables and a writer of one
// section's text.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/report_text.h"
#include "settings/report_stream.h"
#include "settings/report_system_info.h"
#include "settings/engine_calls.h"

namespace report_sections {

// Record switches are stored inverted: 0 = enabled.
inline constexpr const char* kSwitchWords[] = {"Enable", "Disable"};
inline constexpr const char* kPrivilegeWords[] = {"Administrator", "Operator", "User", ""};

// The word of value in table; an empty text for a value the table does not hold.
template <size_t N>
const char* word(const char* const (&table)[N], int64_t value) {
  return value >= 0 && static_cast<uint64_t>(value) < N ? table[value] : "";
}

inline const char* switch_word(int64_t value) { return word(kSwitchWords, value); }

// A record text, which need not be terminated within its field.
template <size_t N>
std::string field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

// A label with a running number in it: "%d" or "%2d" in the format.
inline std::string numbered(const char* format, int number) {
  char text[128];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

class SectionWriter {
 public:
  SectionWriter(FILE* out, std::string_view title) : out_(out) {
    put_Data(report_text::banner(title).c_str(), out_);
  }

  void heading(std::string_view name) {
    put_Data(report_text::sub_heading(name, first_heading_).c_str(), out_);
    first_heading_ = false;
  }

  void line(std::string_view label, std::string_view value) {
    put_Data(report_text::labelled_line(label, value).c_str(), out_);
  }

  // The failure line and the closing empty line; the error is logged under the writer's name.
  int fail(const char* writer, const char* error) {
    put_Data("Get BMC information was failed.\n", out_);
    settings::put_log(writer, __LINE__, error);
    return finish(kReportSectionFailed);
  }

  int finish(int result = 0) {
    put_Data("\n", out_);
    return result;
  }

 private:
  FILE* out_;
  bool first_heading_ = true;
};

}  // namespace report_sections
