#pragma once
// The options of the page's open and save dialogs.
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"

namespace pv {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct FileDialogOptions {
  std::optional<std::string> title;
  bool directory = false;
  bool multiple = false;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
};

// Decodes the page's `options` object; throws ArgumentError naming the key.
FileDialogOptions read_file_dialog_options(const Json& args, const std::string& key);

// A file pattern matching `ext` in any letter case ("png" -> "*.[pP][nN][gG]").
std::string case_free_pattern(const std::string& ext);

}  // namespace pv
