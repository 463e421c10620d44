/*
 * Writes labelled lines and a closing empty line to the stream, and logs the texts it reads but
 * not the date. The model name and serial number go through one helper that takes the library's
 * reader as a function pointer, so both follow the same buffer, failure and logging rules. A
 * failed read drops its own line and the section carries on.
 */
#include "settings/report_system_info.h"

#include <ctime>

#include "common/report_text.h"
#include "engine/engine_log.h"
#include "engine/machine_info.h"
#include "platform/clock.h"
#include "settings/report_stream.h"
#include "device/sysinfo/quillon.h"

namespace {

constexpr int kSysInfoBuffer = 300;
constexpr int kFwVersionBuffer = 6;
// The section's lines are logged under the writer's name.
constexpr const char* kWriter = "get_bmcOutputDataSystemInfo";

void put_line(FILE* out, const char* label, const char* value) {
  put_Data(report_text::labelled_line(label, value).c_str(), out);
}

// Reads one text of the system-information library and writes its line; a text that cannot
// be read leaves out the line. 0, or kReportSectionFailed.
int put_read_line(FILE* out, int (*read)(char*, int), const char* label, const char* failure) {
  char text[kSysInfoBuffer] = {};
  if (read(text, sizeof text) != 0) {
    engine::putLogf(kWriter, __LINE__, "%s", failure);
    return kReportSectionFailed;
  }
  // Bounds the text to 299 characters in case the reader filled the buffer without a terminator.
  text[sizeof text - 1] = '\0';
  put_line(out, label, text);
  engine::putLogf(kWriter, __LINE__, "%s[%s]", label, text);
  return 0;
}

}  // namespace

extern "C" int get_bmcOutputDataSystemInfo(FILE* out) {
  int result = 0;

  const std::tm now = platform::clock::local_time(platform::clock::wall_time());
  char date[32];
  std::strftime(date, sizeof date, "%Y/%m/%d %H:%M:%S", &now);
  put_line(out, "Date", date);

  // The helper returns 0 or 10, so OR-ing keeps 10 whether one read fails or both, and the second
  // read runs either way.
  result |= put_read_line(out, getProductName, "Model Name", "getProductName() error..");
  result |= put_read_line(out, getSerialNumber, "Serial Number", "getSerialNumber() error.");

  char firmware[kFwVersionBuffer] = {};
  char auxiliary[kFwVersionBuffer] = {};
  str_FwVersion(firmware, auxiliary);
  // Leaves at most 5 characters of revision text.
  firmware[sizeof firmware - 1] = '\0';
  put_line(out, "BMCFW Revision", firmware);
  ENGINE_LOG("BMCFW Revision[%s]", firmware);

  put_Data("\n", out);
  return result;
}
