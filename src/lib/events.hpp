#pragma once
// Native -> page events. The shell delivers them on the window thread in the
// order they were emitted; emit() may be called from any thread.
#include <string>

#include "common/json.hpp"

namespace pv {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(const std::string& event, Json payload) = 0;
};

// Drops every event (tools and tests without a page).
class NullEventSink final : public EventSink {
 public:
  void emit(const std::string&, Json) override {}
};

}  // namespace pv
