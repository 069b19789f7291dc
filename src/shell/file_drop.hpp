#pragma once
// Files dragged onto the web view from outside the program become
// "window://drag-drop" events with absolute paths; every other drag (text,
// links, drags inside the page) still reaches the page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/events.hpp"

namespace pv::shell {

inline constexpr const char* kDragDropEvent = "window://drag-drop";

void watch_file_drops(WebKitWebView* view, EventSink& events);

}  // namespace pv::shell
