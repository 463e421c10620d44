#pragma once
// The guest tests run at steps of scripts/test-kernel's virtual machine (HALWICK_KERNEL_GUEST,
// set by guest/run-in-guest.sh); anywhere else, and at other steps, their cases are skipped.
#include <cstdlib>
#include <optional>
#include <string>

namespace guest_testing {

// Why a case of `step` does not run here; nothing when it does.
inline std::optional<std::string> NotAtStep(const std::string& step) {
  const char* at = std::getenv("HALWICK_KERNEL_GUEST");
  if (at == nullptr) return "runs only inside the virtual machine of scripts/test-kernel";
  if (step != at) return "belongs to the guest step " + step;
  return std::nullopt;
}

}  // namespace guest_testing
