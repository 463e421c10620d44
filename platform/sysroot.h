#pragma once
#include <string>

#include "platform/export.h"

namespace platform {

// The root of every file the platform layer keeps: registry, locks, device sockets.
// $HALWICK_SYSROOT, or /var/lib/halwick.
HALWICK_EXPORT std::string sysroot();

// sysroot() joined with a relative path ("registry", "locks/NAME").
HALWICK_EXPORT std::string sysroot_path(const std::string& relative);

}  // namespace platform
