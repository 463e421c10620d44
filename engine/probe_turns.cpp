#include "engine/probe_turns.h"

#include <memory>
#include <mutex>

namespace engine {

// A caller counted in as waiting for the run going on, under the lock. The run's end counts its
// waiters out; a waiter cancelled before that (the wait is a cancellation point, and takes the
// lock again before the thread unwinds) counts itself out.
class ProbeTurns::Waiter {
 public:
  explicit Waiter(ProbeTurns& turns) : turns_(turns), endedBefore_(turns.ended_) {
    ++turns_.waiting_;
  }
  ~Waiter() {
    if (!runEnded()) --turns_.waiting_;
  }
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  bool runEnded() const { return turns_.ended_ != endedBefore_; }

 private:
  ProbeTurns& turns_;
  const uint64_t endedBefore_;
};

// Ends the turn of a run however the run ends, and wakes its waiters. Only a run that returned
// leaves a verdict (and only for shared callers): one cut short leaves none.
class ProbeTurns::RunEnd {
 public:
  explicit RunEnd(ProbeTurns& turns) : turns_(turns) {}
  ~RunEnd() {
    {
      std::lock_guard lock(turns_.mutex_);
      turns_.running_ = false;
      ++turns_.ended_;
      turns_.waiting_ = 0;
      turns_.verdict_ = verdict;
    }
    turns_.ended_signal_.notify_all();
  }
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;

  std::optional<Run> verdict;

 private:
  ProbeTurns& turns_;
};

ProbeTurns::ProbeTurns(void (*restartInChild)())
    : mutex_(platform::ForkSafeMutex::Held::Briefly, restartInChild) {}

ProbeTurns::Run ProbeTurns::take(const std::function<Run()>& run, bool shared) {
  std::unique_lock lock(mutex_);
  const uint64_t startedBefore = started_;
  while (running_) {
    const Waiter waiter(*this);
    ended_signal_.wait(lock, [&] { return waiter.runEnded(); });
    const bool startedSinceCame = ended_ - 1 >= startedBefore;
    if (shared && verdict_ && (verdict_->engineSilent || startedSinceCame)) {
      return *verdict_;
    }
  }
  running_ = true;
  ++started_;
  lock.unlock();
  RunEnd end(*this);
  const Run ran = run();
  if (shared) end.verdict = ran;
  return ran;
}

int ProbeTurns::waiting() {
  std::lock_guard lock(mutex_);
  return waiting_;
}

void ProbeTurns::restartInChild() {
  running_ = false;
  waiting_ = 0;
  started_ = 0;
  ended_ = 0;
  verdict_.reset();
  // Its own lock may have been held by a parent's thread at the fork.
  std::construct_at(&ended_signal_);
}

}  // namespace engine
