#pragma once
// The file-system facility of the page: read, write, exists, mkdir and
// remove, limited to the application's folders and to files the user picked
// in a dialog during this run. No GTK here, so it is tested without a window.
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"

namespace pv {

// The five application folders (on Linux local data is the data folder).
struct AppFolders {
  std::filesystem::path config, data, local_data, cache, log;
};

// From GLib's user folders and the identifier; `data_dir` is the program's data folder.
AppFolders resolve_app_folders(const std::filesystem::path& data_dir);

// Absolute path of a folder named as the page names it ("AppData", …).
Result<std::filesystem::path> app_folder(const AppFolders& folders, std::string_view name);

class FsScope {
 public:
  enum class Access { Read, Write, Create, Remove };  // Create: mkdir

  // `denied` (the web view's profile) is never reachable, even inside a root.
  FsScope(std::vector<std::filesystem::path> roots, std::filesystem::path denied);

  // A file the user picked: readable, and writable when picked in a save dialog.
  void allow_picked(const std::filesystem::path& path, bool writable);

  // The path with links resolved when it is inside the scope for `access`;
  // otherwise the refusal, naming `op` and the path.
  Result<std::filesystem::path> check(std::string_view op, std::string_view path, Access access) const;

  const std::filesystem::path& denied() const { return denied_; }

 private:
  std::vector<std::filesystem::path> roots_;
  std::filesystem::path denied_;
  mutable std::mutex mutex_;
  std::map<std::filesystem::path, bool> picked_;  // resolved path -> writable
};

// Runs one operation ("read_file", "read_text_file", "write_file",
// "write_text_file", "exists", "mkdir", "remove") with its JSON arguments.
// Argument errors throw ArgumentError like command arguments do.
Result<Json> run_fs_operation(const FsScope& scope, std::string_view op, const Json& args);

}  // namespace pv
