/*
 * Intercepts drags of files from other programs over the web view and turns them into enter, over,
 * leave and drop events on one event name, with positions and paths. One heap DropState per view
 * is shared by the four signal handlers and freed with the view. A drop takes two steps: drag-drop
 * marks dropping and asks for the URI list, then drag-data-received converts the list to paths,
 * emits drop and finishes the drag.
 */
#include "shell/file_drop.hpp"

#include <string>

#include "lib/shell_uri_list.hpp"

namespace pv::shell {
namespace {

struct DropState {
  EventSink* events = nullptr;
  bool inside = false;      // a file drag is over the view
  bool dropping = false;    // data was asked for by our drop
  guint pending_leave = 0;  // GTK sends "leave" before "drop": wait a turn
  // This is the last reported position. "over" is emitted only when it changes, and "drop" reports
  // the one stored by on_drop.
  int x = 0, y = 0;
};

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag of files from another program: it offers a URI list and has no
// source widget in this process.
bool is_outside_file_drag(GdkDragContext* ctx) {
  // A drag that starts inside this process has a source widget, so it is left to the page.
  if (gtk_drag_get_source_widget(ctx)) return false;
  for (GList* l = gdk_drag_context_list_targets(ctx); l; l = l->next) {
    if (GDK_POINTER_TO_ATOM(l->data) == uri_list_atom()) return true;
  }
  return false;
}

Json position(int x, int y) { return Json{{"x", x}, {"y", y}}; }

// Fields of extra are merged after type: enter with a position gives
// {"type":"enter","position":{"x":..,"y":..}}.
void emit(DropState* s, const char* type, Json extra = Json::object()) {
  Json payload = Json{{"type", type}};
  for (auto& [k, v] : extra.items()) payload[k] = v;
  s->events->emit(kDragDropEvent, std::move(payload));
}

gboolean on_motion(GtkWidget*, GdkDragContext* ctx, gint x, gint y, guint time, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!is_outside_file_drag(ctx)) return FALSE;
  // A motion after a leave cancels the pending leave, so briefly leaving and returning emits
  // nothing.
  if (s->pending_leave) {
    g_source_remove(s->pending_leave);
    s->pending_leave = 0;
  }
  const int sx = x, sy = y;
  if (!s->inside) {
    s->inside = true;
    emit(s, "enter", Json{{"position", position(sx, sy)}});
  } else if (sx != s->x || sy != s->y) {
    emit(s, "over", Json{{"position", position(sx, sy)}});
  }
  s->x = sx;
  s->y = sy;
  // Offering copy and returning TRUE keeps the view's own handler from acting on this drag.
  gdk_drag_status(ctx, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean emit_leave(gpointer data) {
  auto* s = static_cast<DropState*>(data);
  s->pending_leave = 0;
  // When a drop has started before this idle runs, no leave is emitted; on_data emits drop
  // instead.
  if (s->inside && !s->dropping) {
    s->inside = false;
    emit(s, "leave");
  }
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* widget, GdkDragContext* ctx, guint, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!s->inside) return;
  if (!s->pending_leave) s->pending_leave = g_idle_add(emit_leave, s);
  // While a file drag is tracked, later drag-leave handlers are skipped.
  g_signal_stop_emission_by_name(widget, "drag-leave");
  (void)ctx;
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* ctx, gint x, gint y, guint time, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!is_outside_file_drag(ctx)) return FALSE;
  if (s->pending_leave) {
    g_source_remove(s->pending_leave);
    s->pending_leave = 0;
  }
  s->dropping = true;
  s->x = x;
  s->y = y;
  gtk_drag_get_data(widget, ctx, uri_list_atom(), time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* ctx, gint, gint, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
  auto* s = static_cast<DropState*>(data);
  // Data not requested by on_drop returns early and goes on to the other handlers.
  if (!s->dropping) return;
  s->dropping = false;
  s->inside = false;
  Json paths = Json::array();
  const guchar* raw = gtk_selection_data_get_data(selection);
  const gint length = gtk_selection_data_get_length(selection);
  if (raw && length > 0) {
    for (auto& p : paths_from_uri_list(std::string(reinterpret_cast<const char*>(raw), static_cast<size_t>(length)))) {
      paths.push_back(std::move(p));
    }
  }
  emit(s, "drop", Json{{"paths", std::move(paths)}, {"position", position(s->x, s->y)}});
  // Reports the drop as successful without asking the source to delete its data.
  gtk_drag_finish(ctx, TRUE, FALSE, time);
  g_signal_stop_emission_by_name(widget, "drag-data-received");
}

}  // namespace

void watch_file_drops(WebKitWebView* view, EventSink& events) {
  auto* state = new DropState{};
  state->events = &events;
  // Connected before WebKit's own class handlers run, so file drags stop here.
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
  // The state lives as long as the view. The destroy notify also removes a pending leave, so
  // emit_leave never runs on freed state.
  g_object_set_data_full(G_OBJECT(view), "pv-file-drop", state, [](gpointer p) {
    auto* s = static_cast<DropState*>(p);
    if (s->pending_leave) g_source_remove(s->pending_leave);
    delete s;
  });
}

}  // namespace pv::shell
