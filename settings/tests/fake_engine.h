#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "settings/engine_calls.h"

namespace settings_test {

enum class MachineClass { Standard, Blade, Highend, ManyCore };

// Stands in for the engine while it lives: records the log, answers the machine predicates as
// the engine would for a machine class, and keeps the configuration blocks in a map.
class FakeEngine {
 public:
  FakeEngine();
  ~FakeEngine();
  FakeEngine(const FakeEngine&) = delete;
  FakeEngine& operator=(const FakeEngine&) = delete;

  static FakeEngine& current();

  struct Line {
    std::string function;
    std::string message;
  };
  std::vector<Line> log;
  bool logged(const std::string& message) const;
  // Every logged message, one line each.
  std::string log_text() const;

  MachineClass machine = MachineClass::Standard;
  int network_kind = 2;

  std::map<int, std::string> blocks;  // what the transfer reads and writes
  int get_result = 0;                 // a failing transfer's result
  int set_result = 0;
  int get_calls = 0;
  int set_calls = 0;
  std::vector<int> kinds_read;
  std::vector<int> kinds_written;

 private:
  settings::EngineCalls previous_;
};

}  // namespace settings_test
