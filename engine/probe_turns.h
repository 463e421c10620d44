#pragma once
// Runs of the ECO capability probe take turns, from whichever thread: each step is asked once at
// a time and what it decides is whole before another run reads it. A caller that waited while
// another ran takes that run's verdict instead of asking again when the run stopped on the
// engine's silence, as a process waiting behind a silent exchange is told, or when the run
// started after the caller came and so asked all it would ask. So a caller waits for at most the
// run going on when it came and one more, however many callers come and go (runs cut short
// aside, below). Only the runs of the shared callers (the probe of the record's own state) pass
// verdicts on.
//
// Whatever ends a run ends its turn: its return, an exception, or the cancellation of its
// thread. A run cut short by an exception or a cancellation is no verdict: it did not stop on
// the engine's silence (as a run it ended with -1, not silent), and it did not ask all it would
// ask, so a waiter does not take it even when the run started after the waiter came; the next
// waiter runs the probe itself. A caller cancelled while it waits counts itself out.
//
// A forked child has no thread in a run: its turns start afresh, with no verdict.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/fork_safe_mutex.h"

namespace engine {

class ProbeTurns {
 public:
  // A run of the probe: its result, whether it stopped on the engine's silence, and whether on a
  // "not now" of the BMC or the engine, which a start asks again after a pause.
  struct Run {
    int result;
    bool engineSilent;
    bool notNow;
  };

  // restartInChild runs in a forked child and calls this object's restartInChild() (the lock
  // that runs it takes a plain function).
  explicit ProbeTurns(void (*restartInChild)());

  // Runs `run` in the caller's turn and returns it or, for a shared caller, the verdict of a run
  // it waited for. An exception of the run goes on to the caller.
  Run take(const std::function<Run()>& run, bool shared);

  // Callers waiting for the run going on (tests ask).
  int waiting();

  void restartInChild();

 private:
  class Waiter;
  class RunEnd;

  platform::ForkSafeMutex mutex_;
  std::condition_variable_any ended_signal_;
  bool running_ = false;
  int waiting_ = 0;       // for the run going on
  uint64_t started_ = 0;  // runs begun, and ended, in this process
  uint64_t ended_ = 0;
  std::optional<Run> verdict_;  // of the run that ended last, when it may be taken
};

}  // namespace engine
