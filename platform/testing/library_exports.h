#pragma once
#include <set>
#include <string>

namespace testing_support {

// The global symbols a shared library defines, as `nm -D --defined-only` lists them.
std::set<std::string> defined_exports(const std::string& library);

// The names a linker version script makes global (its `global:` entries).
std::set<std::string> version_script_names(const std::string& map);

}  // namespace testing_support
