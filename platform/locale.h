#pragma once
#include <cstdint>
#include <optional>

#include "platform/export.h"

namespace platform::locale {

inline constexpr uint32_t kJapanese = 1041;
inline constexpr uint32_t kEnglishUs = 1033;

// The user's default locale id: from the first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty; "ja..." gives Japanese, anything else (or nothing) English.
HALWICK_EXPORT uint32_t user_default_locale();

// Tests force the answer; nullopt restores the real one.
HALWICK_EXPORT void force_user_default_locale(std::optional<uint32_t> id);

}  // namespace platform::locale
