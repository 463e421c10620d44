#include "platform/clock.h"

#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>

#include "platform/fork_safe_mutex.h"

namespace platform::clock {
namespace {

std::atomic<TestClock*> g_process_clock{nullptr};
thread_local TestClock* t_thread_clock = nullptr;

// The C library keeps a lock of its own around the time zone, which a child forked while
// another thread is inside localtime_r would find taken for good; fork waits for this one.
ForkSafeMutex g_converting;

TestClock* active() {
  if (t_thread_clock != nullptr) return t_thread_clock;
  return g_process_clock.load(std::memory_order_acquire);
}

}  // namespace

struct TestClock::State {
  std::atomic<int64_t> elapsed{0};
  std::atomic<uint64_t> sleeps{0};
  std::atomic<uint64_t> slept{0};
  std::time_t wall_start;
};
// Shared between processes, the counters must work without a lock of this process.
static_assert(std::atomic<int64_t>::is_always_lock_free &&
              std::atomic<uint64_t>::is_always_lock_free);

TestClock::TestClock(Scope scope, std::time_t wall_start) : scope_(scope) {
  if (scope_ == Scope::Shared) {
    void* memory =
        ::mmap(nullptr, sizeof(State), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    state_ = new (memory) State;
  } else {
    state_ = new State;
  }
  state_->wall_start = wall_start;
  if (scope_ == Scope::Thread) {
    previous_ = t_thread_clock;
    t_thread_clock = this;
  } else {
    previous_ = g_process_clock.exchange(this, std::memory_order_acq_rel);
  }
}

TestClock::~TestClock() {
  if (scope_ == Scope::Thread) {
    t_thread_clock = previous_;
  } else {
    g_process_clock.store(previous_, std::memory_order_release);
  }
  if (scope_ == Scope::Shared) {
    state_->~State();
    ::munmap(state_, sizeof(State));
  } else {
    delete state_;
  }
}

void TestClock::advance_ms(int64_t ms) { state_->elapsed.fetch_add(ms); }
int64_t TestClock::elapsed_ms() const { return state_->elapsed.load(); }
uint64_t TestClock::sleep_count() const { return state_->sleeps.load(); }
uint64_t TestClock::slept_ms_total() const { return state_->slept.load(); }

void TestClock::on_sleep(uint32_t ms) {
  if (sleep_hook_) sleep_hook_(ms);
  state_->sleeps.fetch_add(1);
  state_->slept.fetch_add(ms);
  state_->elapsed.fetch_add(ms);
  // Let other threads run, as a real sleep would.
  std::this_thread::yield();
}

int64_t TestClock::now_ms() const { return state_->elapsed.load(); }
std::time_t TestClock::now_wall() const {
  return state_->wall_start + state_->elapsed.load() / 1000;
}

void sleep_ms(uint32_t ms) {
  if (TestClock* c = active()) {
    c->on_sleep(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t monotonic_ms() {
  if (TestClock* c = active()) return c->now_ms();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::time_t wall_time() {
  if (TestClock* c = active()) return c->now_wall();
  return std::time(nullptr);
}

std::tm local_time(std::time_t t) {
  std::lock_guard lock(g_converting);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

}  // namespace platform::clock
