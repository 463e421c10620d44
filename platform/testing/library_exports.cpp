/*
 * Collects two sets of symbol names that a test can compare: what a built library exports, from
 * the output of nm, and what a linker version script lists as global. Trouble reading either
 * source is recorded as a test failure, and the set comes back empty.
 */
#include "platform/testing/library_exports.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <sstream>

extern char** environ;

namespace testing_support {

std::set<std::string> defined_exports(const std::string& library) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string nm = "nm", dyn = "-D", defined = "--defined-only", posix = "--format=posix";
  std::string path = library;
  char* argv[] = {nm.data(), dyn.data(), defined.data(), posix.data(), path.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "nm", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go before the reading starts: while it is open, read would never
  // report the end of the output.
  close(fds[1]);
  std::string text;
  char buf[4096];
  // Read to the end before waitpid: nm would block on a full pipe and never exit if nobody emptied
  // it.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // After a failed spawn there is no child, so the first test keeps waitpid from being called.
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "nm failed on " << library;
    return {};
  }
  std::set<std::string> names;
  std::istringstream lines(text);
  // A line holds name, type, then value and size; getline swallows the remainder so that the next
  // round starts at a name.
  for (std::string name, type, rest; lines >> name >> type && std::getline(lines, rest);) {
    // Upper-case types are global; lower-case ones are local to the library.
    if (type.size() == 1 && std::isupper(static_cast<unsigned char>(type[0]))) names.insert(name);
  }
  return names;
}

std::set<std::string> version_script_names(const std::string& map) {
  std::ifstream in(map);
  if (!in) ADD_FAILURE() << "cannot read " << map;
  std::set<std::string> names;
  // Lives across lines, since a section's names usually follow its label on lines of their own. A
  // name counts with its semicolon attached: "foo;" gives "foo".
  bool global = false;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      if (word == "global:")
        global = true;
      else if (word == "local:")
        global = false;
      else if (global && word.size() > 1 && word.back() == ';')
        names.insert(word.substr(0, word.size() - 1));
    }
  }
  return names;
}

}  // namespace testing_support
