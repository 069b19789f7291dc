/*
 * Decides whether the page may call a shell facility directly. permission_granted splits a
 * "plugin:facility|operation" key and looks the operation up in the fixed grant table.
 * check_facility_call first requires the main window label, then the app origin, then the grant,
 * and returns the first refusal it meets.
 */
#include "lib/shell_permissions.hpp"

#include <algorithm>

#include "lib/config.hpp"

namespace pv {
namespace {

// One row of the grant table: a facility name and the operations granted under it.
struct FacilityGrants {
  std::string_view facility;
  std::initializer_list<std::string_view> operations;
};

// Every granted operation, by facility. Nothing else is granted: not the
// clipboard, not the opener, no window or web-view change beyond the six
// window actions.
const FacilityGrants kGrants[] = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
      "version", "shell_version"}},
    {"dialog", {"message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"fs",
     {"read", "write", "exists", "mkdir", "remove", "copy_file", "create", "ftruncate", "rename", "truncate",
      "write_file", "write_text_file", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
      "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
      "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
      "text"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
      "inner_position", "inner_size", "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
      "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable",
      "is_visible", "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "scale_factor",
      "scene_identifier", "theme", "title", "close", "destroy", "internal_toggle_maximize", "minimize",
      "start_dragging", "toggle_maximize"}},
};

constexpr std::string_view kPrefix = "plugin:";

}  // namespace

// "plugin:window|minimize" splits into facility "window" and operation "minimize", which the table
// grants; a key without the prefix or without a bar is never granted.
bool permission_granted(std::string_view key) {
  if (key.substr(0, kPrefix.size()) != kPrefix) return false;
  key.remove_prefix(kPrefix.size());
  auto bar = key.find('|');
  if (bar == std::string_view::npos) return false;
  // Only the first bar splits, so in "a|b|c" the operation is "b|c", which matches no entry.
  std::string_view facility = key.substr(0, bar), operation = key.substr(bar + 1);
  for (const auto& g : kGrants) {
    // The first row with the facility decides; each facility appears in only one row.
    if (g.facility != facility) continue;
    return std::find(g.operations.begin(), g.operations.end(), operation) != g.operations.end();
  }
  return false;
}

Status check_facility_call(const FacilityCall& call) {
  const std::string key(call.key);
  // The window is checked first, then the origin, then the grant, so a foreign window's refusal
  // names its window even for a granted operation.
  if (call.window_label != config::kMainWindowLabel) {
    return fail(key + " not allowed: window '" + std::string(call.window_label) + "' has no permissions");
  }
  if (call.origin != config::kAppOrigin) {
    return fail(key + " not allowed: origin '" + std::string(call.origin) + "' has no permissions");
  }
  if (!permission_granted(call.key)) return fail(key + " not allowed: the operation is not granted to this page");
  return ok_status();
}

}  // namespace pv
