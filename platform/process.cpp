/*
 * Starts a program with posix_spawn, waits for it and turns the outcome into a Result. run builds
 * the argument vector, putting the shell in front of a batch file, and run_argv does the spawn and
 * the wait. Failures come back as a status with an errno value: a failed setup step or spawn ends
 * in StartFailed, a failed wait in WaitFailed. The call blocks until the child has ended.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "platform/ascii.h"

extern char** environ;

namespace platform::process {
namespace {

bool is_batch_file(const std::string& program) { return ascii::lower(program).ends_with(".bat"); }

// Spawn file actions and attributes, released on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  SpawnSetup() { posix_spawn_file_actions_init(&actions); }
  ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions); }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

Result run_argv(const std::string& path, const std::vector<std::string>& argv_strings,
                const Options& options) {
  Result result;
  std::vector<char*> argv;
  argv.reserve(argv_strings.size() + 1);
  // The pointers lead into argv_strings, which must stay unchanged until the spawn has returned.
  for (const std::string& a : argv_strings) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  // rc carries the first failure through the setup: once it is non-zero the later steps are
  // skipped and no child is started.
  int rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  if (rc == 0 && !options.work_folder.empty()) {
    rc = posix_spawn_file_actions_addchdir_np(&setup.actions, options.work_folder.c_str());
  }
  pid_t pid = -1;
  if (rc == 0) rc = posix_spawn(&pid, path.c_str(), &setup.actions, nullptr, argv.data(), environ);
  if (rc != 0) {
    result.status = Status::StartFailed;
    result.error = rc;
    return result;
  }

  int wstatus = 0;
  pid_t waited;
  // A signal can interrupt the wait with EINTR; without the retry the child would stay unreaped
  // and count as WaitFailed.
  while ((waited = ::waitpid(pid, &wstatus, 0)) < 0 && errno == EINTR) {
  }
  if (waited < 0) {
    result.status = Status::WaitFailed;
    result.error = errno;
    return result;
  }
  if (!WIFEXITED(wstatus)) {
    result.status = Status::NoExitCode;
    return result;
  }
  result.status = Status::Ok;
  result.exit_code = WEXITSTATUS(wstatus);
  return result;
}

}  // namespace

Result run(const std::string& program, const std::vector<std::string>& args,
           const Options& options) {
  try {
    std::vector<std::string> argv;
    std::string path = program;
    if (is_batch_file(program)) {
      path = "/bin/sh";
      argv.push_back("sh");
      argv.push_back("--");  // a file name starting with '-' is not an option
    }
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    return run_argv(path, argv, options);
  } catch (const std::exception&) {
    Result result;
    result.error = ENOMEM;
    return result;
  }
}

}  // namespace platform::process
