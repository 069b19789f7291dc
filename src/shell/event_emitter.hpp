#pragma once
// Native -> page events: queued from any thread, flushed in order on the main
// loop in batches, one script evaluation per batch.
#include <webkit2/webkit2.h>

#include <deque>
#include <mutex>
#include <string>

#include "lib/events.hpp"

namespace pv::shell {

class EventEmitter final : public EventSink {
 public:
  explicit EventEmitter(WebKitWebView* view) : view_(view) {}
  void emit(const std::string& event, Json payload) override;

 private:
  static gboolean flush_cb(gpointer self);
  void flush();

  WebKitWebView* view_;  // borrowed: lives as long as the window
  std::mutex mutex_;
  std::deque<std::string> queue_;  // each a JSON object {"event":…,"payload":…}
  bool scheduled_ = false;
};

}  // namespace pv::shell
