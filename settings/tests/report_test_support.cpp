/*
 * Sets up what the report tests feed in and reduces what they get back to comparable text. The log
 * path and firmware revision go straight into the engine's global state, so a fixture sets them
 * anew for each test.
 */
#include "settings/tests/report_test_support.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/engine_log.h"
#include "engine/machine_info.h"
#include "platform/files.h"
#include "settings/tests/sysinfo_fake.h"

namespace report_test {

void use_engine_log(const std::string& path) { setLogFilePath(path.c_str()); }

std::string engine_log_messages(const std::string& path) {
  std::string text;
  platform::files::read_file(path, text);
  std::istringstream lines(text);
  std::string line;
  std::string messages;
  while (std::getline(lines, line)) {
    // "f(12) : text" gives "text": the mark is four characters long and skipped whole. A line
    // without it is kept as it stands.
    const size_t mark = line.find(") : ");
    messages += mark == std::string::npos ? line : line.substr(mark + 4);
    messages += '\n';
  }
  return messages;
}

void set_firmware_revision(const char* text) {
  char* field = engine::machineInfo().firmwareRevision;
  // Zeroing the field and copying at most its size less one keeps it terminated, however long the
  // text is.
  std::memset(field, 0, sizeof engine::machineInfo().firmwareRevision);
  std::strncpy(field, text, sizeof engine::machineInfo().firmwareRevision - 1);
}

// Both names of the fake must hold a text here, since an empty optional may not be dereferenced.
std::string system_info_text(const std::string& firmware) {
  // The test clock starts at 2026-12-17 00:00:00 UTC; the local time follows TZ.
  return "Date                                         :" + std::string("2026/12/17 00:00:00") +
         "\n"
         "Model Name                                   :" +
         *sysinfo_fake::product_name +
         "\n"
         "Serial Number                                :" +
         *sysinfo_fake::serial_number +
         "\n"
         "BMCFW Revision                               :" +
         firmware + "\n\n";
}

}  // namespace report_test
