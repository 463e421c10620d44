#pragma once
// The daemon bmcsim run as a child process, for tests and benchmarks that talk to its sockets.
#include <sys/types.h>

#include <string>
#include <vector>

namespace simtest {

// Starts args[0] with args; with stdout_fd, its standard output is a pipe read from there.
pid_t spawn(const std::vector<std::string>& args, int* stdout_fd);

// The exit code of a child, 128 + the signal that ended it, or -1.
int exit_status(pid_t pid);

// A running bmcsim; ready once it has printed its ready line (all sockets listen by then).
// profiles: a folder of profiles instead of the shipped ones (empty: the shipped ones).
class Daemon {
 public:
  Daemon(const std::string& binary, const std::string& sysroot, const std::string& profile,
         const std::string& profiles = {});
  ~Daemon();
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }
  // SIGTERM, then its exit status.
  int stop();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool ready_ = false;
};

}  // namespace simtest
