/*
 * Maps operation keys to handlers that act on the main window. Each page call goes through the
 * permission check, then the handler lookup, then the handler. Window, dialog and path handlers
 * answer directly or from a dialog's completion, while file-system handlers move their work to the
 * window's blocking pool and answer from there. Paths picked in a dialog are passed to the
 * window's fs scope through allow_picked before the page gets its answer.
 */
#include "shell/facilities.hpp"

#include <exception>

#include "lib/args.hpp"
#include "lib/shell_fs.hpp"
#include "lib/shell_permissions.hpp"
#include "shell/dialogs.hpp"
#include "shell/main_window.hpp"

namespace pv::shell {
namespace {

// Answer text is JSON, so a success with no value is the literal null.
const CallAnswer kNull{true, "null"};

CallAnswer value_answer(const Result<Json>& r) {
  if (!r.ok()) return {false, r.error()};
  return {true, to_json_text(r.value())};
}

void add_window_facilities(Facilities& f, MainWindow& w) {
  f.add("plugin:window|minimize", [&w](const Json&, AnswerFn answer) {
    w.minimize();
    answer(kNull);
  });
  // The same handler serves both maximize keys.
  auto toggle = [&w](const Json&, AnswerFn answer) {
    w.toggle_maximize();
    answer(kNull);
  };
  f.add("plugin:window|toggle_maximize", toggle);
  f.add("plugin:window|internal_toggle_maximize", toggle);
  f.add("plugin:window|is_maximized",
        [&w](const Json&, AnswerFn answer) { answer({true, w.is_maximized() ? "true" : "false"}); });
  f.add("plugin:window|close", [&w](const Json&, AnswerFn answer) {
    w.request_close();
    answer(kNull);
  });
  f.add("plugin:window|destroy", [&w](const Json&, AnswerFn answer) {
    // Answering first lets the reply go out while the window and its view still exist.
    answer(kNull);
    w.destroy();
  });
  f.add("plugin:window|start_dragging", [&w](const Json&, AnswerFn answer) {
    Status s = w.start_dragging();
    answer(s.ok() ? kNull : CallAnswer{false, "plugin:window|start_dragging failed: " + s.error()});
  });
}

// A cancel gives null. Single mode returns the first path as a string; multiple mode returns a
// list, e.g. /a and /b give ["/a","/b"].
Json paths_answer(const std::vector<std::string>& paths, bool multiple) {
  if (paths.empty()) return nullptr;
  if (!multiple) return paths.front();
  Json list = Json::array();
  for (const auto& p : paths) list.push_back(p);
  return list;
}

void add_dialog_facilities(Facilities& f, MainWindow& w) {
  f.add("plugin:dialog|open", [&w](const Json& args, AnswerFn answer) {
    FileDialogOptions o = read_file_dialog_options(args, "plugin:dialog|open");
    // This completion runs after the handler has returned, so it holds its own copy of answer and
    // the multiple flag.
    w.dialogs().open(o, [&w, multiple = o.multiple, answer](std::vector<std::string> paths) {
      for (const auto& p : paths) w.fs_scope().allow_picked(p, false);
      answer({true, to_json_text(paths_answer(paths, multiple))});
    });
  });
  f.add("plugin:dialog|save", [&w](const Json& args, AnswerFn answer) {
    FileDialogOptions o = read_file_dialog_options(args, "plugin:dialog|save");
    // Save never picks a folder or several files, whatever the page asked. Saved paths reach
    // allow_picked with true, and opened paths with false.
    o.directory = false;
    o.multiple = false;
    w.dialogs().save(o, [&w, answer](std::vector<std::string> paths) {
      for (const auto& p : paths) w.fs_scope().allow_picked(p, true);
      answer({true, to_json_text(paths_answer(paths, false))});
    });
  });
  f.add("plugin:dialog|message", [&w](const Json& args, AnswerFn answer) {
    Args a(args, "plugin:dialog|message");
    const std::string message = a.str("message");
    auto title = a.opt_str("title");
    auto kind = a.opt_str("kind");
    w.dialogs().message(message, title, kind, [answer] { answer(kNull); });
  });
}

void add_path_facilities(Facilities& f, MainWindow& w) {
  f.add("plugin:path|resolve_directory", [&w](const Json& args, AnswerFn answer) {
    Args a(args, "plugin:path|resolve_directory");
    const std::string name = a.str("directory");
    auto dir = app_folder(w.folders(), name);
    answer(dir.ok() ? CallAnswer{true, to_json_text(Json(dir->string()))}
                    : CallAnswer{false, "plugin:path|resolve_directory: " + dir.error()});
  });
}

void add_fs_facilities(Facilities& f, MainWindow& w) {
  for (const char* op : {"read_file", "read_text_file", "write_file", "write_text_file", "exists", "mkdir", "remove"}) {
    // File work runs on the blocking pool; the answer finds its way back.
    f.add(std::string("plugin:fs|") + op, [&w, op = std::string(op)](const Json& args, AnswerFn answer) {
      // op, args and answer are copies that outlive the scheduling call. An exception becomes a
      // failed answer, so the page still gets a reply.
      w.run_blocking([&w, op, args, answer] {
        try {
          answer(value_answer(run_fs_operation(w.fs_scope(), op, args)));
        } catch (const std::exception& e) {
          answer({false, e.what()});
        }
      });
    });
  }
}

}  // namespace

// A later add with the same key replaces the earlier handler.
void Facilities::add(std::string key, FacilityHandler handler) { handlers_.insert_or_assign(std::move(key), std::move(handler)); }

void Facilities::call(const std::string& key, const Json& args, const FacilityCaller& caller, AnswerFn answer) const {
  // The permission check comes before the lookup, so a key that isn't permitted is refused even
  // when no handler exists.
  Status allowed = check_facility_call({key, caller.window_label, caller.origin});
  if (!allowed.ok()) return answer({false, allowed.error()});
  auto it = handlers_.find(key);
  // Granted operations with no meaning here (tray, menus, …) do nothing.
  if (it == handlers_.end()) return answer({false, key + " is not supported on this platform"});
  // A throw from the handler, for example while reading its arguments, becomes a failed answer.
  try {
    it->second(args, answer);
  } catch (const std::exception& e) {
    answer({false, e.what()});
  }
}

void register_facilities(Facilities& facilities, MainWindow& window) {
  add_window_facilities(facilities, window);
  add_dialog_facilities(facilities, window);
  add_path_facilities(facilities, window);
  add_fs_facilities(facilities, window);
}

}  // namespace pv::shell
