#include "platform/admin.h"

#include <unistd.h>

#include <atomic>

namespace platform {
namespace {
// -1: ask the system; 0 or 1: forced.
std::atomic<int> g_forced{-1};
}  // namespace

bool is_admin() {
  const int forced = g_forced.load();
  if (forced >= 0) return forced == 1;
  return ::geteuid() == 0;
}

void force_admin(std::optional<bool> admin) { g_forced.store(admin ? (*admin ? 1 : 0) : -1); }

}  // namespace platform
