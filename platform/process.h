#pragma once
// Starting programs: always with an argument vector, never through a command line that a
// shell would split, so paths and arguments reach the program exactly as given.
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::process {

enum class Status { Ok, StartFailed, WaitFailed, NoExitCode };

struct Result {
  Status status = Status::StartFailed;
  int exit_code = 0;  // with Ok
  int error = 0;      // errno of a start or wait failure
};

struct Options {
  std::string work_folder;  // empty: the caller's current folder
  bool hidden = false;      // no window to hide here; kept for callers that ask
};

// Runs program (an exact path, not searched in PATH) with args as its arguments after its own
// name, in the caller's environment, and waits for its end. A batch file (".bat", any case)
// runs through /bin/sh with the same separate arguments. Descriptors other than the standard
// three are not passed on. A program ended by a signal gives NoExitCode.
HALWICK_EXPORT Result run(const std::string& program, const std::vector<std::string>& args,
                          const Options& options = {});

}  // namespace platform::process
