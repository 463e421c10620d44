#pragma once
// Calls from worker threads into the GUI thread, synchronous as the program's window messages
// are: the caller blocks until the GUI thread has run the call and gets its result. The GUI
// thread serves such calls from its event loop, from every modal loop, and while it waits for
// a worker to end, so a worker that calls in while its dialog ends never deadlocks.
#include <cstdint>
#include <functional>

namespace platform::ui {

bool on_gui_thread();

// Runs `fn` on the GUI thread and returns its result. On the GUI thread it runs at once.
// Without an application object it returns 0 and runs nothing.
intptr_t call_on_gui_thread(const std::function<intptr_t()>& fn);

// Runs `fn` on the GUI thread later, without waiting.
void post_to_gui_thread(std::function<void()> fn);

// GUI thread: runs the calls other threads are waiting on.
void serve_pending_calls();

// GUI thread: waits until `done()` holds, serving other threads' calls meanwhile. Whoever
// makes `done()` true calls wake_gui_waiters() afterwards.
void wait_serving_calls(const std::function<bool()>& done);
void wake_gui_waiters();

}  // namespace platform::ui
