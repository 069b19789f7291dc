/*
 * Serializes each event to JSON text, queues it under a mutex, and keeps at most one idle flush
 * scheduled. A flush drains the queue into a single call of the page's event entry point. That
 * call is guarded, so nothing happens before the shim has installed it.
 */
#include "shell/event_emitter.hpp"

namespace pv::shell {
namespace {
// This caps one batch script at 4 MiB.
constexpr std::size_t kMaxBatchBytes = 4 << 20;
}

void EventEmitter::emit(const std::string& event, Json payload) {
  std::string item = "{\"event\":";
  append_json_string(item, event);
  item += ",\"payload\":";
  append_json_text(item, payload);
  item += "}";
  std::lock_guard<std::mutex> g(mutex_);
  queue_.push_back(std::move(item));
  // scheduled_ stays true until a flush empties the queue, so a burst of emits from any thread
  // adds only one idle source.
  if (!scheduled_) {
    scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &EventEmitter::flush_cb, this, nullptr);
  }
}

gboolean EventEmitter::flush_cb(gpointer self) {
  static_cast<EventEmitter*>(self)->flush();
  return G_SOURCE_REMOVE;
}

void EventEmitter::flush() {
  std::string script = "window.__PLUMVALE_EVENTS__&&window.__PLUMVALE_EVENTS__([";
  {
    std::lock_guard<std::mutex> g(mutex_);
    bool first = true;
    // The first item is always taken, so each flush makes progress even when one item alone
    // exceeds the cap.
    while (!queue_.empty() && (first || script.size() + queue_.front().size() < kMaxBatchBytes)) {
      if (!first) script.push_back(',');
      first = false;
      script += queue_.front();
      queue_.pop_front();
    }
    // A batch too large for one evaluation leaves the rest for the next idle turn.
    if (queue_.empty()) {
      scheduled_ = false;
    } else {
      g_idle_add_full(G_PRIORITY_DEFAULT, &EventEmitter::flush_cb, this, nullptr);
    }
  }
  script += "]);";
  // Evaluation happens outside the lock, so emits from worker threads are not blocked while the
  // script is handed to the view.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace pv::shell
