/*
 * Creates a uniquely named temporary folder and points HALWICK_SYSROOT at it, then undoes both.
 * The variable belongs to the whole process, so nested objects must end in reverse order.
 */
#include "platform/testing/temp_sysroot.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testing_support {

TempSysroot::TempSysroot() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "halwick-test-XXXXXX").string();
  // Replaces the X's in place, so tmpl then holds the real name.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  if (const char* old = std::getenv("HALWICK_SYSROOT")) {
    previous_ = old;
    had_previous_ = true;
  }
  setenv("HALWICK_SYSROOT", path_.c_str(), 1);
}

TempSysroot::~TempSysroot() {
  if (had_previous_) {
    setenv("HALWICK_SYSROOT", previous_.c_str(), 1);
  } else {
    unsetenv("HALWICK_SYSROOT");
  }
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace testing_support
