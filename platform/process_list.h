#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::process_list {

// File names of the running programs, one per process, from /proc: the name of the program
// file where it can be read, else the kernel's short name of the process.
HALWICK_EXPORT std::vector<std::string> running_process_names();

// Whether a process of that program file name runs; names compare without case.
HALWICK_EXPORT bool is_running(const std::string& name);

// Tests force the list; nullopt restores the real one.
HALWICK_EXPORT void force_process_names(std::optional<std::vector<std::string>> names);

}  // namespace platform::process_list
