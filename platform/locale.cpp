/*
 * Works out the user's locale id from the environment on each call, unless one is forced.
 */
#include "platform/locale.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform::locale {
namespace {
// Outside the range of uint32_t, so any id can be forced, even 0.
constexpr int64_t kNotForced = -1;
std::atomic<int64_t> g_forced{kNotForced};
}  // namespace

uint32_t user_default_locale() {
  const int64_t forced = g_forced.load();
  if (forced != kNotForced) return static_cast<uint32_t>(forced);
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    // An empty variable counts as unset and the next decides.
    if (value == nullptr || value[0] == '\0') continue;
    return std::strncmp(value, "ja", 2) == 0 ? kJapanese : kEnglishUs;
  }
  return kEnglishUs;
}

void force_user_default_locale(std::optional<uint32_t> id) {
  g_forced.store(id ? int64_t{*id} : kNotForced);
}

}  // namespace platform::locale
