/*
 * Records which thread is the main one and runs callables there through the default GLib main
 * context, either posted without waiting or waited on until done.
 */
#include "shell/main_thread.hpp"

#include <glib.h>

#include <cassert>
#include <future>
#include <thread>

namespace pv::shell {
namespace {
std::thread::id g_main_thread;

// Each posted callable runs once and is freed after it returns.
gboolean run_posted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  delete fn;
  return G_SOURCE_REMOVE;
}
}  // namespace

void mark_main_thread() { g_main_thread = std::this_thread::get_id(); }
bool on_main_thread() { return std::this_thread::get_id() == g_main_thread; }

void post_to_main(std::function<void()> fn) {
  // g_idle_add on the default context keeps FIFO order at equal priority.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)), nullptr);
}

void run_on_main_sync(const std::function<void()>& fn) {
  // Calling this on the main thread would block the very loop that has to run fn.
  assert(!on_main_thread());
  std::promise<void> done;
  // fn and done are captured by reference; the caller waits below until set_value.
  post_to_main([&] {
    fn();
    done.set_value();
  });
  done.get_future().wait();
}

}  // namespace pv::shell
