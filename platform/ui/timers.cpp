/*
 * Keeps every timer in one process-wide list and drives them all from a single one-shot QTimer.
 * set_timer() replaces or adds an entry and arms the driver for the earliest due time; its timeout
 * calls pump_timers(), which fires what is due and arms the driver again. Nothing here locks, so
 * all calls must come from the GUI thread.
 */
#include "platform/ui/timers.h"

#include <QTimer>
#include <algorithm>
#include <list>
#include <memory>
#include <vector>

#include "platform/clock.h"

namespace platform::ui {
namespace {

struct Entry {
  const void* owner;
  uint32_t id;
  uint32_t interval;
  int64_t due;
  // Shared so that pump_timers() can keep the callable alive while it runs, even if that call
  // erases this entry.
  std::shared_ptr<std::function<void()>> fire;
};

// Real time between checks when nothing is due sooner: timers of a test clock only move
// when the test advances it, so the driver just looks in now and then.
constexpr int kMaxIdleMs = 250;

struct Service {
  std::list<Entry> entries;
  QTimer* driver = nullptr;

  std::list<Entry>::iterator find(const void* owner, uint32_t id) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const Entry& e) { return e.owner == owner && e.id == id; });
  }

  void reschedule() {
    if (entries.empty()) {
      if (driver != nullptr) driver->stop();
      return;
    }
    if (driver == nullptr) {
      driver = new QTimer();
      driver->setSingleShot(true);
      QObject::connect(driver, &QTimer::timeout, [] { pump_timers(); });
    }
    int64_t next = entries.front().due;
    for (const Entry& e : entries) next = std::min(next, e.due);
    // An entry 40 ms overdue gives -40 and is clamped to 0, so it fires on the next event loop
    // turn; one due in 5000 ms is looked at again after 250.
    const int64_t wait = next - platform::clock::monotonic_ms();
    driver->start(static_cast<int>(std::clamp<int64_t>(wait, 0, kMaxIdleMs)));
  }
};

Service& service() {
  static Service s;
  return s;
}

}  // namespace

void set_timer(const void* owner, uint32_t id, uint32_t interval_ms, std::function<void()> fire) {
  Service& s = service();
  auto it = s.find(owner, id);
  if (it != s.entries.end()) s.entries.erase(it);
  s.entries.push_back(Entry{owner, id, interval_ms, platform::clock::monotonic_ms() + interval_ms,
                            std::make_shared<std::function<void()>>(std::move(fire))});
  s.reschedule();
}

void kill_timer(const void* owner, uint32_t id) {
  Service& s = service();
  auto it = s.find(owner, id);
  if (it != s.entries.end()) s.entries.erase(it);
}

void kill_timers(const void* owner) {
  service().entries.remove_if([&](const Entry& e) { return e.owner == owner; });
}

bool timer_active(const void* owner, uint32_t id) {
  Service& s = service();
  return s.find(owner, id) != s.entries.end();
}

int pump_timers() {
  Service& s = service();
  const int64_t now = platform::clock::monotonic_ms();
  // Keys are collected instead of iterators because a handler may erase any entry, including ones
  // still waiting in this round.
  std::vector<std::pair<const void*, uint32_t>> due;
  for (const Entry& e : s.entries) {
    if (e.due <= now) due.emplace_back(e.owner, e.id);
  }
  int fired = 0;
  for (const auto& [owner, id] : due) {
    auto it = s.find(owner, id);
    if (it == s.entries.end() || it->due > now) continue;  // killed or restarted meanwhile
    // Counted from now, so missed intervals are dropped: interval 100, due at 1000 and pumped at
    // 1350, fires once and is next due at 1450. Set before the call, so that a restart by the
    // handler stands.
    it->due = now + it->interval;
    auto fire = it->fire;  // the handler may kill or restart its own timer
    (*fire)();
    ++fired;
  }
  s.reschedule();
  return fired;
}

}  // namespace platform::ui
