#pragma once
// Answers of the system-information library while a test runs: a text, or none for a failed
// read.
#include <optional>
#include <string>

namespace sysinfo_fake {

extern std::optional<std::string> product_name;
extern std::optional<std::string> serial_number;

// Both names readable again, as a case finds them.
void reset();

}  // namespace sysinfo_fake
