#pragma once
#include <optional>

#include "platform/export.h"

namespace platform {

// Membership of the Administrators group: running with effective uid 0.
HALWICK_EXPORT bool is_admin();

// Tests force the answer; nullopt restores the real one.
HALWICK_EXPORT void force_admin(std::optional<bool> admin);

}  // namespace platform
