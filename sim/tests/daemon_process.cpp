/*
 * Starts a child process, optionally with its output on a pipe, and turns its wait status into one
 * number. Daemon builds on both: its constructor blocks until the child prints a line or closes
 * its output, and stop() ends and reaps it.
 */
#include "sim/tests/daemon_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace simtest {

pid_t spawn(const std::vector<std::string>& args, int* stdout_fd) {
  std::vector<char*> argv;
  // The pointers borrow from args, which outlives the spawn call.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int fds[2] = {-1, -1};
  if (stdout_fd != nullptr) {
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or reads would never see the end of the child's output.
  if (stdout_fd != nullptr) {
    ::close(fds[1]);
    *stdout_fd = fds[0];
  }
  return pid;
}

int exit_status(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by SIGTERM (15) gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Daemon::Daemon(const std::string& binary, const std::string& sysroot, const std::string& profile,
               const std::string& profiles) {
  std::vector<std::string> args = {binary, "--sysroot", sysroot, "--profile", profile};
  if (!profiles.empty()) args.insert(args.end(), {"--profiles", profiles});
  pid_ = spawn(args, &out_);
  std::string line;
  char c;
  while (::read(out_, &c, 1) == 1 && c != '\n') line += c;
  ready_ = line.rfind("bmcsim: ready", 0) == 0;
}

Daemon::~Daemon() {
  // After stop() pid_ is -1, and kill(-1) would signal every process it may reach.
  if (pid_ > 0) stop();
  ::close(out_);
}

int Daemon::stop() {
  ::kill(pid_, SIGTERM);
  const int status = exit_status(pid_);
  pid_ = -1;
  return status;
}

}  // namespace simtest
