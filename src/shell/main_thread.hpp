#pragma once
// Work that must run on the GTK main thread.
#include <functional>

namespace pv::shell {

// Records the calling thread as the main thread; call once at start-up.
void mark_main_thread();
bool on_main_thread();
// Runs `fn` on the main loop, in posting order.
void post_to_main(std::function<void()> fn);
// Runs `fn` on the main loop and waits for it (never call from the main thread).
void run_on_main_sync(const std::function<void()>& fn);

}  // namespace pv::shell
