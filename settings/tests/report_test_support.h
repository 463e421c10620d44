#pragma once
// What the report and monitoring tests share: the engine log in the test's sysroot, the text a
// writer sends to a stream, and the firmware revision the engine read.
#include <cstdio>
#include <functional>
#include <string>

#include "settings/tests/capture_stream.h"

namespace report_test {

// Points the engine log at a file of the current sysroot.
void use_engine_log(const std::string& path);
// The engine log's messages (the text after "function(line) : "), one per line.
std::string engine_log_messages(const std::string& path);

using settings_test::capture;

// Sets the firmware revision text the engine read from the BMC.
void set_firmware_revision(const char* text);

// The system-information section at the test clock's start with the fake's texts.
std::string system_info_text(const std::string& firmware);

}  // namespace report_test
