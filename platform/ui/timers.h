#pragma once
// Timers on the platform clock. A timer is due when platform::clock::monotonic_ms() reaches
// its time; pump_timers() fires what is due, each timer once however late it is, and sets it
// due again one interval later. The GUI thread's event loop pumps by itself; tests with a
// TestClock advance the clock and pump.
#include <cstdint>
#include <functional>

namespace platform::ui {

// GUI thread only. Setting an (owner, id) pair again restarts it with the new interval.
void set_timer(const void* owner, uint32_t id, uint32_t interval_ms, std::function<void()> fire);
void kill_timer(const void* owner, uint32_t id);
void kill_timers(const void* owner);
bool timer_active(const void* owner, uint32_t id);

// Fires every due timer; returns how many fired.
int pump_timers();

}  // namespace platform::ui
