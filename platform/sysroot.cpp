/*
 * Finds the root folder anew from the environment on each call and builds paths under it.
 */
#include "platform/sysroot.h"

#include <cstdlib>

namespace platform {

std::string sysroot() {
  const char* env = std::getenv("HALWICK_SYSROOT");
  if (env != nullptr && env[0] != '\0') return env;
  return "/var/lib/halwick";
}

std::string sysroot_path(const std::string& relative) {
  std::string root = sysroot();
  // Avoids a double slash; a root of "/" becomes empty and gives "/registry".
  if (!root.empty() && root.back() == '/') root.pop_back();
  return root + "/" + relative;
}

}  // namespace platform
